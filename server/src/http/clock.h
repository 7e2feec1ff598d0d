#pragma once
// Time source in milliseconds since the epoch; tests hand in a manual clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace velmor {

using Clock = std::function<std::int64_t()>;

inline std::int64_t system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace velmor
