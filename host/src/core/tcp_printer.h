#pragma once
// Raw TCP printing (usually port 9100): first resolved address only, bounded
// connect and write, nothing read from the printer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/print_raw.h"

namespace velmor {

struct TcpTimeouts {
  std::chrono::milliseconds connect{4000};
  std::chrono::milliseconds write{6000};
};

// Numeric addresses (as text) for a host name; `failed` when the lookup failed.
struct Resolution {
  bool failed = false;
  std::vector<std::string> addresses;
};
using Resolver = std::function<Resolution(const std::string& host, int port)>;

// The system's name resolution (getaddrinfo); literal addresses pass unchanged.
Resolution resolve_system(const std::string& host, int port);

PrintResult print_tcp(const std::string& address, int port, std::span<const std::uint8_t> data,
                      const TcpTimeouts& timeouts = {}, const Resolver& resolve = resolve_system);

enum class TcpSendOutcome { sent, connect_failed, write_failed };

// Connects to one numeric address and writes every byte; the socket is closed
// on every path.
TcpSendOutcome send_tcp(const std::string& numeric_address, int port,
                        std::span<const std::uint8_t> data, const TcpTimeouts& timeouts);

}  // namespace velmor
