/*
 * Hands work to the pool's threads, either at once or after a timer delay.
 */
#include "http/work_pool.h"

#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace velmor::http {

void WorkPool::post(std::function<void()> work) { boost::asio::post(pool_, std::move(work)); }

void WorkPool::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
  // A zero or negative delay posts the work immediately.
  if (delay <= std::chrono::milliseconds::zero()) return post(std::move(work));
  auto timer = std::make_shared<boost::asio::steady_timer>(pool_.get_executor(), delay);
  // The timer owns itself through the capture until it fires, and the work runs whatever the wait
  // result.
  timer->async_wait([timer, work = std::move(work)](const boost::system::error_code&) { work(); });
}

}  // namespace velmor::http
