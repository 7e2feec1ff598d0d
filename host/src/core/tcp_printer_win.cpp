/*
 * Sends raw print data to a TCP printer through Winsock. Every lookup first makes sure Winsock is
 * started once per process. `send_tcp` parses one numeric address, and `connect_within` bounds the
 * connect with `select` on a non-blocking socket and then makes it blocking again. The write
 * timeout is set as `SO_SNDTIMEO` before the data is sent in chunks. The RAII wrappers `Socket`
 * and `AddrInfoPtr` close the handle and free the address list on every return.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/tcp_printer.h"

namespace velmor {
namespace {

// Chunk size for one `send`. It also keeps the length within the `int` that Winsock `send` takes.
constexpr std::size_t kChunk = 64 * 1024;

// Starts Winsock 2.2 exactly once across threads through `call_once` and caches the result. If
// startup fails, every later lookup fails too.
bool winsock_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ready;
}

struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

// Owns one Winsock handle and closes it unless it is `INVALID_SOCKET`. Copying is deleted, so it
// is never closed twice.
class Socket {
 public:
  explicit Socket(SOCKET handle) : handle_(handle) {}
  ~Socket() {
    if (handle_ != INVALID_SOCKET) closesocket(handle_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return handle_; }

 private:
  SOCKET handle_;
};

AddrInfoPtr lookup(const std::string& host, int port, int flags) {
  // `getaddrinfo` needs Winsock started first. An embedded NUL would cut `c_str()` short, so such
  // a host counts as a failed lookup.
  if (!winsock_ready() || host.find('\0') != std::string::npos) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0) return nullptr;
  return AddrInfoPtr(result);
}

bool connect_within(SOCKET handle, const addrinfo& target, std::chrono::milliseconds timeout) {
  u_long non_blocking = 1;
  // Non-blocking mode makes `connect` return at once with `WSAEWOULDBLOCK` while the attempt goes
  // on.
  if (ioctlsocket(handle, FIONBIO, &non_blocking) != 0) return false;
  if (::connect(handle, target.ai_addr, static_cast<int>(target.ai_addrlen)) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    return false;
  }
  // Winsock reports success in the write set and a failed connect in the except set, so both are
  // watched. The first `select` argument is ignored on Winsock.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(handle, &writable);
  FD_SET(handle, &failed);
  timeval wait{};
  // Splits milliseconds into a `timeval`, for example 4000 into 4 s and 0 µs.
  wait.tv_sec = static_cast<long>(timeout.count() / 1000);
  wait.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
  // A result of 0 means the timeout passed and a negative result is an error. A handle in the
  // failed set means the connect was refused or failed.
  if (select(0, nullptr, &writable, &failed, &wait) <= 0 || FD_ISSET(handle, &failed)) {
    return false;
  }
  int error = 0;
  int length = sizeof error;
  // Writability only means the attempt has finished. `SO_ERROR` confirms that it succeeded.
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
      error != 0) {
    return false;
  }
  u_long blocking = 0;
  // Blocking again so `send` waits under `SO_SNDTIMEO`. If the mode cannot be restored, this
  // counts as a failed connect.
  return ioctlsocket(handle, FIONBIO, &blocking) == 0;
}

}  // namespace

Resolution resolve_system(const std::string& host, int port) {
  AddrInfoPtr result = lookup(host, port, 0);
  if (!result) return {.failed = true, .addresses = {}};
  Resolution resolution;
  for (const addrinfo* entry = result.get(); entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    // Each entry is turned into numeric text. Entries that cannot be formatted are skipped, so the
    // list can be empty after a successful lookup.
    if (getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text,
                    nullptr, 0, NI_NUMERICHOST) == 0) {
      resolution.addresses.emplace_back(text);
    }
  }
  return resolution;
}

TcpSendOutcome send_tcp(const std::string& numeric_address, int port,
                        std::span<const std::uint8_t> data, const TcpTimeouts& timeouts) {
  const AddrInfoPtr target = lookup(numeric_address, port, AI_NUMERICHOST);
  if (!target) return TcpSendOutcome::connect_failed;
  // Created blocking. `connect_within` switches it to non-blocking for the connect and back
  // afterwards.
  Socket socket(::socket(target->ai_family, SOCK_STREAM, IPPROTO_TCP));
  if (socket.get() == INVALID_SOCKET) return TcpSendOutcome::connect_failed;
  if (!connect_within(socket.get(), *target, timeouts.connect)) {
    return TcpSendOutcome::connect_failed;
  }
  // On Windows, `SO_SNDTIMEO` takes the milliseconds directly as a `DWORD`, not as a `timeval`. A
  // value of 0 means no timeout.
  const DWORD write_timeout = static_cast<DWORD>(timeouts.write.count());
  setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&write_timeout),
             sizeof write_timeout);

  std::size_t written = 0;
  while (written < data.size()) {
    const int chunk = static_cast<int>(std::min(kChunk, data.size() - written));
    const int sent =
        ::send(socket.get(), reinterpret_cast<const char*>(data.data() + written), chunk, 0);
    // Both 0 and `SOCKET_ERROR` end the write, including a send that timed out.
    if (sent <= 0) return TcpSendOutcome::write_failed;
    written += static_cast<std::size_t>(sent);
  }
  return TcpSendOutcome::sent;
}

}  // namespace velmor
