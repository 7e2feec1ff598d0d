// Drives Channel::tick() from the server's executor.
#pragma once

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace velmor::realtime {

class Ticker : public std::enable_shared_from_this<Ticker> {
 public:
  Ticker(boost::asio::any_io_executor executor, std::chrono::milliseconds period, std::function<void()> tick)
      : timer_(executor), period_(period), tick_(std::move(tick)) {}

  void start() { arm(); }
  void stop() { timer_.cancel(); }

 private:
  void arm() {
    timer_.expires_after(period_);
    timer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
      auto self = weak.lock();
      if (error || !self) return;
      self->tick_();
      self->arm();
    });
  }

  boost::asio::steady_timer timer_;
  std::chrono::milliseconds period_;
  std::function<void()> tick_;
};

}  // namespace velmor::realtime
