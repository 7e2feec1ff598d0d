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
