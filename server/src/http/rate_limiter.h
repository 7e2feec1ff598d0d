#pragma once
// Counts failures per key in a fixed window (login per account and per address;
// later PIN tries). Kept in memory: each server process counts on its own.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace velmor::http {

class RateLimiter {
public:
  RateLimiter(int max_failures, std::int64_t window_ms) : max_(max_failures), window_(window_ms) {}

  // True when key has used up its failures in the current window.
  bool blocked(const std::string& key, std::int64_t now_ms);
  void record_failure(const std::string& key, std::int64_t now_ms);
  // Checks and counts in one step: false (nothing counted) when key has used up its
  // window, so concurrent callers never get past the limit. An attempt counted before
  // its outcome is known is taken back with forgive() when it succeeds.
  bool try_record(const std::string& key, std::int64_t now_ms);
  void forgive(const std::string& key);
  // Failures of key in the current window.
  int count(const std::string& key, std::int64_t now_ms);
  void reset(const std::string& key);

private:
  struct Entry {
    std::int64_t window_start = 0;
    int failures = 0;
  };
  void prune(std::int64_t now_ms);

  int max_;
  std::int64_t window_;
  std::mutex mu_;
  std::map<std::string, Entry> entries_;
  std::int64_t last_prune_ = 0;
};

}  // namespace velmor::http
