/*
 * Sends raw print data to a TCP printer through POSIX sockets. `resolve_system` turns a host into
 * numeric address text with `lookup`, and `send_tcp` parses one such address again without DNS.
 * `send_tcp` opens a non-blocking socket so `connect_within` can bound the connect with `poll`. It
 * then makes the socket blocking with `SO_SNDTIMEO` and writes the data in chunks. The RAII
 * wrappers `Socket` and `AddrInfoPtr` release the descriptor and the address list on every return.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/tcp_printer.h"

namespace velmor {
namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a printer that hangs up must not kill the host
#else
// Without `MSG_NOSIGNAL`, `SIGPIPE` is suppressed per socket by `SO_NOSIGPIPE` in `send_tcp`,
// where that option exists.
constexpr int kSendFlags = 0;
#endif

// Upper bound for one `send` call. The loop advances by however many bytes the kernel took, which
// may be fewer.
constexpr std::size_t kChunk = 64 * 1024;

// Lets `unique_ptr` free the whole `getaddrinfo` result list with `freeaddrinfo`.
struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

// Owns one descriptor and closes it only if it is non-negative, so a failed `::socket` (-1) can be
// wrapped directly. Copying is deleted, so the descriptor is never closed twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

AddrInfoPtr lookup(const std::string& host, int port, int flags) {
  // An embedded NUL would make `c_str()` cut the name short, so such a host counts as a failed
  // lookup.
  if (host.find('\0') != std::string::npos) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // `AI_NUMERICSERV` takes the port as decimal text with no service lookup. Callers add
  // `AI_NUMERICHOST` to forbid name resolution.
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0) return nullptr;
  return AddrInfoPtr(result);
}

// The socket is non-blocking, so `connect` usually returns `EINPROGRESS`, and the function then
// waits for writability until the timeout ends.
bool connect_within(int fd, const addrinfo& target, std::chrono::milliseconds timeout) {
  if (::connect(fd, target.ai_addr, target.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;
  // The deadline is fixed once, so a wait restarted after `EINTR` only uses the time left. For
  // example, with 4000 ms and an interrupt after 1500 ms, the next poll waits 2500 ms.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A return of 0 (timed out) or any poll error other than `EINTR` counts as a failed connect.
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only means the attempt has finished. `SO_ERROR` tells whether it succeeded or
    // was, for example, refused.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

}  // namespace

Resolution resolve_system(const std::string& host, int port) {
  AddrInfoPtr result = lookup(host, port, 0);
  if (!result) return {.failed = true, .addresses = {}};
  Resolution resolution;
  // An entry that `getnameinfo` cannot format is skipped. A successful lookup can therefore still
  // give an empty list, which `print_tcp` reports as having no address.
  for (const addrinfo* entry = result.get(); entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) == 0) {
      resolution.addresses.emplace_back(text);
    }
  }
  return resolution;
}

TcpSendOutcome send_tcp(const std::string& numeric_address, int port,
                        std::span<const std::uint8_t> data, const TcpTimeouts& timeouts) {
  // Parses the numeric text without DNS. A host name here fails and is reported as
  // `connect_failed`.
  const AddrInfoPtr target = lookup(numeric_address, port, AI_NUMERICHOST);
  if (!target) return TcpSendOutcome::connect_failed;
  // Non-blocking so the connect can be bounded. `SOCK_CLOEXEC` keeps the descriptor out of child
  // processes.
  Socket socket(::socket(target->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return TcpSendOutcome::connect_failed;
  if (!connect_within(socket.fd(), *target, timeouts.connect)) {
    return TcpSendOutcome::connect_failed;
  }
  // Back to blocking, so `send` waits under `SO_SNDTIMEO` instead of returning `EAGAIN` at once.
  const int flags = fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return TcpSendOutcome::write_failed;
  }
#ifdef SO_NOSIGPIPE
  const int on = 1;
  setsockopt(socket.fd(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  timeval write_timeout{};
  // Splits milliseconds into a `timeval`: 6000 gives 6 s and 0 µs, and 2500 gives 2 s and 500000
  // µs. A value of 0 means sends never time out.
  write_timeout.tv_sec = static_cast<time_t>(timeouts.write.count() / 1000);
  write_timeout.tv_usec = static_cast<suseconds_t>((timeouts.write.count() % 1000) * 1000);
  setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &write_timeout, sizeof write_timeout);

  std::size_t written = 0;
  // Empty data skips the loop and reports `sent` once the connect has succeeded.
  while (written < data.size()) {
    const std::size_t chunk = std::min(kChunk, data.size() - written);
    const ssize_t sent = ::send(socket.fd(), data.data() + written, chunk, kSendFlags);
    if (sent > 0) {
      written += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      // Interrupted before any byte was taken: the same chunk is sent again.
      continue;
    } else {
      return TcpSendOutcome::write_failed;  // time-out (EAGAIN), reset or closed
    }
  }
  return TcpSendOutcome::sent;
}

}  // namespace velmor
