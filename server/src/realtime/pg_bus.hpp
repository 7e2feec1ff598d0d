// Carries change signals between server processes on one PostgreSQL database
// with LISTEN/NOTIFY: one connection listens on its own thread, another sends
// from a queue so that a request never waits for the database.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velmor::realtime {

class PgChangeBus {
 public:
  using Deliver = std::function<void(const std::string& restaurant_id, const std::string& area)>;

  PgChangeBus(std::string url, Deliver deliver);
  ~PgChangeBus();
  PgChangeBus(const PgChangeBus&) = delete;
  PgChangeBus& operator=(const PgChangeBus&) = delete;

  // Tells the other processes; this process has delivered the change itself.
  void publish(const std::string& restaurant_id, const std::string& area);

  // True once the listener runs (start-up and tests wait for it).
  bool wait_listening(std::chrono::milliseconds timeout);

 private:
  void listen_loop();
  void send_loop();
  bool sleep_unless_stopped(std::chrono::milliseconds duration);

  std::string url_;
  Deliver deliver_;
  std::string origin_;  // this process; its own notifications are skipped

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> outgoing_;
  bool stopping_ = false;
  bool listening_ = false;

  std::thread listener_;
  std::thread sender_;
};

}  // namespace velmor::realtime
