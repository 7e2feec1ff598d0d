#pragma once
// A few threads for slow CPU work (Argon2 password and PIN hashing) so that it never
// holds a network thread, and at most `threads` hashes run at once; the rest wait their
// turn. Delayed work waits on a timer, not on a thread.
#include <chrono>
#include <functional>

#include <boost/asio/thread_pool.hpp>

namespace velmor::http {

class WorkPool {
public:
  explicit WorkPool(std::size_t threads) : pool_(threads) {}
  ~WorkPool() { pool_.join(); }

  // Waits until the work in hand, and what it posts meanwhile, is done. Call it after the
  // server stopped and before it is destroyed: finished work lets go of its connection
  // there, which must not happen after the connection's I/O context is gone.
  void finish() { pool_.join(); }

  void post(std::function<void()> work);
  void post_after(std::chrono::milliseconds delay, std::function<void()> work);

private:
  boost::asio::thread_pool pool_;
};

}  // namespace velmor::http
