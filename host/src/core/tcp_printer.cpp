#include "core/tcp_printer.h"

namespace velmor {

PrintResult print_tcp(const std::string& address, int port, std::span<const std::uint8_t> data,
                      const TcpTimeouts& timeouts, const Resolver& resolve) {
  const Resolution resolution = resolve(address, port);
  if (resolution.failed) return {print_text::kUnresolved};
  if (resolution.addresses.empty()) return {print_text::kNoAddress};
  // Only the first address: a printer answers on one of them, and trying the
  // others would multiply the wait for an absent printer.
  switch (send_tcp(resolution.addresses.front(), port, data, timeouts)) {
    case TcpSendOutcome::sent:
      return {};
    case TcpSendOutcome::connect_failed:
      return {print_text::kUnreachablePrefix + address + ":" + std::to_string(port)};
    case TcpSendOutcome::write_failed:
      break;
  }
  return {print_text::kSendFailed};
}

}  // namespace velmor
