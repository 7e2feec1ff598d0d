#include "core/print_raw.h"

#include <span>

#include "core/spooler.h"
#include "core/tcp_printer.h"
#include "core/unicode_text.h"

namespace velmor {

PrintResult print_raw(const PrintRequest& request) {
  // Checked before anything is opened.
  if (request.data.empty() || request.data.size() > kMaxPrintBytes) {
    return {print_text::kInvalidData};
  }
  const std::string address = trim_whitespace(request.address);
  const std::span<const std::uint8_t> bytes(request.data);
  if (request.connection == "network") return print_tcp(address, request.port, bytes);
  if (address.empty()) return {print_text::kNoPrinterName};
  // A NUL would cut the name short and open another printer.
  if (address.find('\0') != std::string::npos) return {print_text::kCannotOpenPrefix + address};
  return print_spooler(address, bytes);
}

}  // namespace velmor
