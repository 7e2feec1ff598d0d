#pragma once
// Caps on open connections, in total and per client address. Above the total cap
// a small reserve is kept for connections that are answered once and closed: a
// health check still gets its answer while the server is full, and everything
// else a clear refusal instead of a silent wait.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmor::http {

class ConnectionLimits {
public:
  struct Caps {
    std::size_t total;        // connections served normally
    std::size_t per_address;  // of those, from one address; 0 = no cap
    std::size_t reserve;      // answered once and closed, above the total
  };
  enum class Kind {
    normal,
    over_total,    // served from the reserve: /health, or 503
    over_address,  // served from the reserve: /health, or 429
  };
  // Held as long as the connection lives; letting go frees its place.
  using Lease = std::shared_ptr<void>;
  struct Admission {
    Kind kind;
    Lease lease;
  };

  explicit ConnectionLimits(Caps caps);

  // A place for a new connection from address, or nothing when even the reserve is taken.
  std::optional<Admission> admit(const std::string& address);
  // Whether every place, the reserve included, is taken.
  bool full() const;
  const Caps& caps() const { return caps_; }

private:
  // Shared with the leases, which may outlive the limits (a connection still
  // closing while the server stops).
  struct Counts {
    std::mutex mutex;
    std::size_t normal = 0;
    std::size_t reserve = 0;
    std::map<std::string, std::size_t> per_address;
  };

  Caps caps_;
  std::shared_ptr<Counts> counts_;
};

}  // namespace velmor::http
