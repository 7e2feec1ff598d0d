#pragma once
// Caller-ID bridge: turns the device library's reports into a status record
// and call records, and raises "callerid:status" / "callerid:call".
//
// Commands (start, stop, status, soft_test) run on the window thread; the
// library's callbacks arrive on its own threads. One lock guards the status,
// the throttle time and the de-duplication table; no event is raised, and the
// library is never called, while it is held.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/callerid_library.h"

namespace velmor {

struct CallerIdStatus {
  bool supported = true;
  bool loaded = false;
  bool listening = false;
  std::string arch = "x64";
  std::optional<std::string> dllPath;
  std::optional<std::string> error;
  bool connected = false;
  std::string model;
  std::string serial;
  std::array<std::int32_t, 4> signals{0, 0, 0, 0};
  bool softTest = false;
  std::optional<std::int64_t> lastSignalAt;
  std::optional<std::int64_t> lastCallAt;
};

struct CallerIdCall {
  std::string deviceSerial;
  std::string deviceModel;
  std::string line;
  std::string number;
  std::string dateTime;
  std::string other;
  std::int64_t receivedAt = 0;
};

// JSON text with the keys in the documented order.
std::string to_json(const CallerIdStatus& status);
std::string to_json(const CallerIdCall& call);

// Answered while the lock is broken.
CallerIdStatus empty_caller_id_status();

// Each text of a callback: null gives "", at most 256 UTF-16 units, invalid
// sequences replaced, trimmed.
std::string caller_id_text(const char16_t* text);

inline constexpr const char* kCallerIdStatusEvent = "callerid:status";
inline constexpr const char* kCallerIdCallEvent = "callerid:call";
inline constexpr const char* kSoftTestFileName = "softtest.txt";

struct CallerIdClock {
  // Orders the 45 s de-duplication and the 2 s throttle; must not jump.
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] {
    return std::chrono::steady_clock::now();
  };
  // Milliseconds since 1970 for lastSignalAt, lastCallAt and receivedAt.
  std::function<std::int64_t()> wall_ms;
  CallerIdClock();
};

class CallerIdBridge {
 public:
  // Called from the window thread and from the library's threads: it must
  // only queue the event for the window thread, never block.
  using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

  struct Options {
    std::optional<std::filesystem::path> resource_dir;
    std::optional<std::filesystem::path> exe_dir;
    CallerIdClock clock;
  };

  struct SoftTestResult {
    CallerIdStatus status;
    std::string error;  // non-empty: the call fails with this text
  };

  CallerIdBridge(Options options, EventSink sink);
  ~CallerIdBridge();
  CallerIdBridge(const CallerIdBridge&) = delete;
  CallerIdBridge& operator=(const CallerIdBridge&) = delete;

  CallerIdStatus start();
  CallerIdStatus stop();
  CallerIdStatus status() const;
  SoftTestResult soft_test(bool enable);

  // The library's callbacks land here (through process-wide trampolines).
  void on_call(const char16_t* serial, const char16_t* line, const char16_t* number,
               const char16_t* date_time, const char16_t* other) noexcept;
  void on_signal(const char16_t* model, const char16_t* serial, std::int32_t s1, std::int32_t s2,
                 std::int32_t s3, std::int32_t s4) noexcept;

 private:
  // Runs `body` under the lock; false when the lock is (or becomes) broken.
  template <class Body>
  bool locked(Body&& body) const;
  void raise(std::string_view event, std::string payload) const noexcept;

  Options options_;
  EventSink sink_;
  // Stands for the host's application handle: events only after the first
  // start or soft test.
  std::atomic<bool> can_raise_{false};
  std::atomic<CidSetEvents> set_events_{nullptr};

  mutable std::mutex mutex_;
  mutable bool broken_ = false;
  CallerIdStatus status_;
  std::optional<std::chrono::steady_clock::time_point> last_signal_event_;
  std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point>
      recent_calls_;
};

}  // namespace velmor
