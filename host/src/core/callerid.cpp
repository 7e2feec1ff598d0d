/*
 * Connects the caller-ID device library to the page. start loads the library once and registers
 * two C trampolines that forward its callbacks to the bridge, and stop unregisters them. Callbacks
 * run on the library's threads and update the shared status, de-duplication table and throttle
 * time under one mutex, while commands read and change the same record on the window thread. Each
 * change is copied out under the lock, then serialised and raised as an event only after the lock
 * is released. Once a locked body throws, the bridge answers with empty_caller_id_status from then
 * on.
 */
#include "core/callerid.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/unicode_text.h"

namespace velmor {
namespace {

constexpr std::size_t kMaxTextUnits = 256;
// A repeat of the same line and number inside this window is dropped by on_call.
constexpr auto kDuplicateWindow = std::chrono::seconds(45);
// Unchanged signal reports raise at most one status event per interval.
constexpr auto kSignalEventInterval = std::chrono::seconds(2);
// The trailing NUL of this array is left out when soft_test writes the marker.
constexpr char kSoftTestContent[] = "CIDSHOW softTest\r\n";

// The library's callbacks carry no context, so the bridge that registered
// them last receives them.
std::atomic<CallerIdBridge*> g_listener{nullptr};

// Forwards a call report to whichever bridge is registered; a report that arrives after g_listener
// was cleared is dropped.
extern "C" void call_trampoline(const char16_t* serial, const char16_t* line,
                                const char16_t* number, const char16_t* date_time,
                                const char16_t* other) {
  if (CallerIdBridge* bridge = g_listener.load()) {
    bridge->on_call(serial, line, number, date_time, other);
  }
}

// Same forwarding for signal reports, and dropped the same way when no bridge is registered.
extern "C" void signal_trampoline(const char16_t* model, const char16_t* serial, std::int32_t s1,
                                  std::int32_t s2, std::int32_t s3, std::int32_t s4) {
  if (CallerIdBridge* bridge = g_listener.load()) {
    bridge->on_signal(model, serial, s1, s2, s3, s4);
  }
}

// Absent values become JSON null, so every key is present in the payload.
nlohmann::ordered_json optional_json(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_json(const std::optional<std::int64_t>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A clock set before 1970 yields 0 rather than a negative timestamp.
std::int64_t system_wall_ms() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return since_epoch.count() < 0 ? 0 : since_epoch.count();
}

}  // namespace

CallerIdClock::CallerIdClock() : wall_ms(system_wall_ms) {}

// ordered_json keeps the keys in insertion order, and the replace handler turns invalid UTF-8 into
// replacement characters instead of making dump throw.
std::string to_json(const CallerIdStatus& status) {
  nlohmann::ordered_json json;
  json["supported"] = status.supported;
  json["loaded"] = status.loaded;
  json["listening"] = status.listening;
  json["arch"] = status.arch;
  json["dllPath"] = optional_json(status.dllPath);
  json["error"] = optional_json(status.error);
  json["connected"] = status.connected;
  json["model"] = status.model;
  json["serial"] = status.serial;
  json["signals"] = status.signals;
  json["softTest"] = status.softTest;
  json["lastSignalAt"] = optional_json(status.lastSignalAt);
  json["lastCallAt"] = optional_json(status.lastCallAt);
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string to_json(const CallerIdCall& call) {
  nlohmann::ordered_json json;
  json["deviceSerial"] = call.deviceSerial;
  json["deviceModel"] = call.deviceModel;
  json["line"] = call.line;
  json["number"] = call.number;
  json["dateTime"] = call.dateTime;
  json["other"] = call.other;
  json["receivedAt"] = call.receivedAt;
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// supported false and an empty arch tell the page that the bridge can no longer report; all other
// fields keep their defaults.
CallerIdStatus empty_caller_id_status() {
  CallerIdStatus status;
  status.supported = false;
  status.arch.clear();
  return status;
}

std::string caller_id_text(const char16_t* text) {
  return trim_whitespace(utf16_to_utf8_lossy(text, kMaxTextUnits));
}

CallerIdBridge::CallerIdBridge(Options options, EventSink sink)
    : options_(std::move(options)), sink_(std::move(sink)) {
  status_.arch = host_architecture();
}

// Unregisters only while this bridge is still the listener; the compare-exchange leaves g_listener
// alone if another bridge stored itself in between.
CallerIdBridge::~CallerIdBridge() {
  CallerIdBridge* self = this;
  if (g_listener.load() == this) {
    if (CidSetEvents set_events = set_events_.load()) set_events(nullptr, nullptr);
    g_listener.compare_exchange_strong(self, nullptr);
  }
}

template <class Body>
bool CallerIdBridge::locked(Body&& body) const {
  std::lock_guard<std::mutex> guard(mutex_);
  // A broken bridge skips the body entirely, so callers fall back to empty_caller_id_status.
  if (broken_) return false;
  try {
    body();
    return true;
  } catch (...) {
    // Half-updated state must not be trusted again.
    broken_ = true;
    return false;
  }
}

void CallerIdBridge::raise(std::string_view event, std::string payload) const noexcept {
  // Events are swallowed until the first start or soft test; a throwing sink is ignored so that
  // the noexcept callbacks stay noexcept.
  if (!can_raise_.load() || !sink_) return;
  try {
    sink_(event, std::move(payload));
  } catch (...) {
  }
}

CallerIdStatus CallerIdBridge::start() {
  can_raise_.store(true);
  std::error_code ignored;
  // The marker file's presence sets softTest, and a filesystem error counts as absent.
  const bool soft_test =
      options_.exe_dir && std::filesystem::exists(*options_.exe_dir / kSoftTestFileName, ignored);

  CidSetEvents set_events = set_events_.load();
  std::optional<std::string> load_error;
  std::optional<std::string> loaded_path;
  // A successful load is cached in set_events_ and reused, leaving dllPath as it was; a failed
  // load is tried again on the next start.
  if (set_events == nullptr) {
    CidLibraryLoad load =
        load_cid_library(cid_library_candidates(options_.resource_dir, options_.exe_dir));
    if (load.set_events != nullptr) {
      set_events = load.set_events;
      set_events_.store(set_events);
      loaded_path = std::move(load.path);
    } else {
      load_error = std::move(load.error);
    }
  }
  // Outside the lock: the library may report from inside SetEvents, or one of
  // its threads may be waiting for the lock inside our callback.
  if (set_events != nullptr) {
    // The listener is stored before registering, so a report delivered from inside SetEvents
    // already finds this bridge.
    g_listener.store(this);
    set_events(&call_trampoline, &signal_trampoline);
  }

  CallerIdStatus copy;
  const bool ok = locked([&] {
    status_.softTest = soft_test;
    // On failure, loaded keeps its earlier value; on success, any earlier error is cleared.
    if (load_error) {
      status_.listening = false;
      status_.error = load_error;
    } else {
      status_.loaded = true;
      status_.listening = true;
      if (loaded_path) status_.dllPath = loaded_path;
      status_.error.reset();
    }
    copy = status_;
  });
  if (!ok) copy = empty_caller_id_status();
  raise(kCallerIdStatusEvent, to_json(copy));
  return copy;
}

CallerIdStatus CallerIdBridge::stop() {
  // Unregistering happens outside the lock for the same reason as in start; connected is reset
  // because no further signal will arrive to update it.
  if (CidSetEvents set_events = set_events_.load()) set_events(nullptr, nullptr);
  CallerIdStatus copy;
  const bool ok = locked([&] {
    status_.listening = false;
    status_.connected = false;
    copy = status_;
  });
  if (!ok) copy = empty_caller_id_status();
  raise(kCallerIdStatusEvent, to_json(copy));
  return copy;
}

CallerIdStatus CallerIdBridge::status() const {
  CallerIdStatus copy;
  if (!locked([&] { copy = status_; })) return empty_caller_id_status();
  return copy;
}

CallerIdBridge::SoftTestResult CallerIdBridge::soft_test(bool enable) {
  // Without an executable folder no marker can be written or removed, so the empty status is
  // returned together with the failure text.
  if (!options_.exe_dir) return {empty_caller_id_status(), "Uygulama klasörü bulunamadı."};
  const std::filesystem::path marker = *options_.exe_dir / kSoftTestFileName;
  if (enable) {
    std::ofstream file(marker, std::ios::binary | std::ios::trunc);
    file.write(kSoftTestContent, sizeof kSoftTestContent - 1);
    file.close();
    // The stream state after close reflects open, write and flush failures alike.
    if (!file) {
      return {status(), "softtest.txt yazılamadı (klasör izni). Yönetici olarak deneyin."};
    }
  } else {
    std::error_code error;
    std::filesystem::remove(marker, error);  // a missing file is no error
    if (error) return {status(), "softtest.txt silinemedi (klasör izni)."};
  }
  // Enabling raising first lets stop's event reach the page even when start never ran; the stop
  // and start pair then reads the marker again into softTest.
  can_raise_.store(true);
  stop();
  return {start(), {}};
}

void CallerIdBridge::on_call(const char16_t* serial, const char16_t* line, const char16_t* number,
                             const char16_t* date_time, const char16_t* other) noexcept {
  try {
    // Texts are converted outside the lock; deviceModel is filled in under the lock and receivedAt
    // after it.
    CallerIdCall call{caller_id_text(serial), {}, caller_id_text(line), caller_id_text(number),
                      caller_id_text(date_time), caller_id_text(other), 0};
    bool accepted = false;
    locked([&] {
      const auto now = options_.clock.monotonic();
      // Expired entries are dropped first, and a duplicate does not refresh its time. A call
      // reported every 10 s from t=0 is raised at t=0, dropped at 10–40 s, and raised again at
      // t=50 once its entry has expired.
      std::erase_if(recent_calls_,
                    [&](const auto& entry) { return now - entry.second >= kDuplicateWindow; });
      // The library repeats a ringing call; the first report wins.
      if (!recent_calls_.try_emplace({call.line, call.number}, now).second) return;
      status_.lastCallAt = options_.clock.wall_ms();
      call.deviceModel = status_.model;
      accepted = true;
    });
    if (!accepted) return;
    call.receivedAt = options_.clock.wall_ms();
    raise(kCallerIdCallEvent, to_json(call));
  } catch (...) {
    // Nothing may escape into the library.
  }
}

void CallerIdBridge::on_signal(const char16_t* model, const char16_t* serial, std::int32_t s1,
                               std::int32_t s2, std::int32_t s3, std::int32_t s4) noexcept {
  try {
    std::string model_text = caller_id_text(model);
    std::string serial_text = caller_id_text(serial);
    std::optional<CallerIdStatus> copy;
    locked([&] {
      // An empty model counts as a disconnected device.
      const bool connected = !model_text.empty();
      const bool changed = connected != status_.connected || model_text != status_.model ||
                           serial_text != status_.serial;
      status_.connected = connected;
      status_.model = std::move(model_text);
      status_.serial = std::move(serial_text);
      status_.signals = {s1, s2, s3, s4};
      status_.lastSignalAt = options_.clock.wall_ms();
      const auto now = options_.clock.monotonic();
      // The status is always updated, but an unchanged report raises only when 2 s have passed
      // since the last raised event. Reports at 0, 1 and 2.5 s with the same model raise at 0 and
      // 2.5 s.
      if (last_signal_event_ && !changed && now - *last_signal_event_ < kSignalEventInterval) {
        return;
      }
      last_signal_event_ = now;
      copy = status_;
    });
    if (copy) raise(kCallerIdStatusEvent, to_json(*copy));
  } catch (...) {
    // Nothing may escape into the library.
  }
}

}  // namespace velmor
