/*
 * Keeps one entry per key, holding a window start and a failure count, under one mutex. A window
 * opens at the first counted failure and lasts window_ ms; after that the key starts over. blocked
 * and count read the entry, record_failure and try_record open or extend it, and prune sweeps
 * expired entries at most once per window length.
 */
#include "http/rate_limiter.h"

namespace velmor::http {

bool RateLimiter::blocked(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // An expired entry is dropped on sight, so blocked never reports an old window.
  if (now_ms - it->second.window_start >= window_) {
    entries_.erase(it);
    return false;
  }
  return it->second.failures >= max_;
}

void RateLimiter::record_failure(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  prune(now_ms);
  auto& e = entries_[key];
  // Zero failures covers both an entry just made by operator[] and one fully forgiven; with a
  // 60000 ms window, failures at 0 and 70000 leave one failure in a window starting at 70000.
  if (e.failures == 0 || now_ms - e.window_start >= window_) e = Entry{now_ms, 0};
  ++e.failures;
}

bool RateLimiter::try_record(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  prune(now_ms);
  auto& e = entries_[key];
  if (e.failures == 0 || now_ms - e.window_start >= window_) e = Entry{now_ms, 0};
  // A refused attempt neither counts nor moves the window start.
  if (e.failures >= max_) return false;
  ++e.failures;
  return true;
}

void RateLimiter::forgive(const std::string& key) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  // Only the count drops; the window start stays, and at zero the next failure opens a fresh
  // window.
  if (it != entries_.end() && it->second.failures > 0) --it->second.failures;
}

int RateLimiter::count(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end() || now_ms - it->second.window_start >= window_) return 0;
  return it->second.failures;
}

void RateLimiter::reset(const std::string& key) {
  std::lock_guard lock(mu_);
  entries_.erase(key);
}

void RateLimiter::prune(std::int64_t now_ms) {
  // last_prune_ starts at 0, so the first call with real epoch time sweeps at once.
  if (now_ms - last_prune_ < window_) return;
  last_prune_ = now_ms;
  for (auto it = entries_.begin(); it != entries_.end();)
    it = now_ms - it->second.window_start >= window_ ? entries_.erase(it) : std::next(it);
}

}  // namespace velmor::http
