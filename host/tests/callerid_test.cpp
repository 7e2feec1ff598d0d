// The caller-ID bridge against the stand-in device library (libcid.so built
// from tests/fake_cid), with a hand-driven clock for the 45 s and 2 s rules.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/callerid.h"
#include "core/callerid_commands.h"
#include "core/command_table.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// One sink call, with the payload parsed. A payload that is not JSON makes `json::parse` throw
// inside the sink.
struct Event {
  std::string name;
  json payload;
};

// Collects events from any thread under one mutex.
class EventLog {
 public:
  // The lambda captures `this`, so the log must outlive every bridge or table that holds this
  // sink.
  CallerIdBridge::EventSink sink() {
    return [this](std::string_view name, std::string payload) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back({std::string(name), json::parse(payload)});
      changed_.notify_all();
    };
  }
  std::vector<Event> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(events_, {});
  }
  // Consumes all pending events and drops those with other names, so each check sees only events
  // raised since the previous `take` or `named`.
  std::vector<Event> named(const std::string& name) {
    std::vector<Event> out;
    for (auto& e : take()) {
      if (e.name == name) out.push_back(std::move(e));
    }
    return out;
  }
  // Bounded wait for events that come from the library's own thread.
  bool wait_for(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Rechecks on every notify and removes nothing. It gives false after 30 s without a matching
    // event.
    return changed_.wait_for(lock, seconds(30), [&] {
      for (const auto& e : events_) {
        if (e.name == name) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Hand-driven time shared by both clocks. Only `advance` moves it.
class FakeTime {
 public:
  CallerIdClock clock() {
    CallerIdClock clock;
    clock.monotonic = [this] { return std::chrono::steady_clock::time_point(milliseconds(now_.load())); };
    clock.wall_ms = [this] {
      // `exchange` clears the flag, so exactly one wall reading throws.
      if (fail_next_.exchange(false)) throw std::runtime_error("clock broke");
      // Wall time is a fixed offset plus the hand-driven milliseconds, so `wall()` gives the
      // expected `receivedAt`.
      return kEpochOffset + now_.load();
    };
    return clock;
  }
  void advance(milliseconds step) { now_ += step.count(); }
  std::int64_t wall() const { return kEpochOffset + now_.load(); }
  void fail_next_reading() { fail_next_ = true; }

 private:
  static constexpr std::int64_t kEpochOffset = 1'760'000'000'000;
  std::atomic<std::int64_t> now_{0};
  std::atomic<bool> fail_next_{false};
};

// The stand-in's test controls, taken from the copy the bridge loaded.
struct FakeDevice {
  using Call = void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*);
  using Signal = void (*)(const char16_t*, const char16_t*, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t);
  Call call = nullptr;
  Signal signal = nullptr;
  void (*report_on_register)(const char16_t*) = nullptr;
  int (*is_registered)() = nullptr;

  explicit FakeDevice(const fs::path& library) {
    // Opening the same path as the bridge gives the one loaded instance, whichever side opens it
    // first. The controls therefore act on the library the bridge registers with.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    call = reinterpret_cast<Call>(dlsym(handle, "FakeCidEmitCall"));
    signal = reinterpret_cast<Signal>(dlsym(handle, "FakeCidEmitSignal"));
    report_on_register = reinterpret_cast<void (*)(const char16_t*)>(dlsym(handle, "FakeCidReportOnRegister"));
    is_registered = reinterpret_cast<int (*)()>(dlsym(handle, "FakeCidIsRegistered"));
  }
  void ring(const char16_t* line, const char16_t* number) const {
    // Fixed serial and date text with an empty extra field, so only the line and the number vary.
    call(u"SN-1", line, number, u"15.12.2026 12:00:00", u"");
  }
  // `level` becomes `signals[0]`, and the other three values are fixed at 2, 3 and 4.
  void report(const char16_t* model, std::int32_t level = 1) const { signal(model, u"SN-1", level, 2, 3, 4); }
};

class CallerIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the Xs and creates a fresh folder that serves as the executable's folder
    // for this test.
    char name[] = "/tmp/velmor-cid-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    exe_dir_ = name;
  }
  void TearDown() override {
    // The bridge is destroyed before its folder and library copy are removed.
    bridge_.reset();
    fs::remove_all(exe_dir_);
  }

  // Puts the stand-in at `relative` under the executable's folder.
  fs::path install(const fs::path& relative, const char* source = VELMOR_FAKE_CID_PATH) {
    const fs::path target = exe_dir_ / relative;
    fs::create_directories(target.parent_path());
    // Overwrites, so a library can be installed over a broken file.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return target;
  }

  CallerIdBridge& bridge(std::optional<fs::path> resource_dir = std::nullopt) {
    // Each call destroys any previous bridge and builds a new one with the optional resource
    // folder, the temp folder and the hand-driven clock.
    bridge_ = std::make_unique<CallerIdBridge>(
        CallerIdBridge::Options{resource_dir, exe_dir_, time_.clock()}, events_.sink());
    return *bridge_;
  }

  fs::path exe_dir_;
  FakeTime time_;
  EventLog events_;
  // Declared last, so it is destroyed before `time_` and `events_`, whose lambdas it holds.
  std::unique_ptr<CallerIdBridge> bridge_;
};

TEST_F(CallerIdTest, StopBeforeAnyStartAnswersTheInitialStatusWithoutAnEvent) {
  const CallerIdStatus status = bridge().stop();
  EXPECT_EQ(to_json(status),
            R"({"supported":true,"loaded":false,"listening":false,"arch":"x64","dllPath":null,)"
            R"("error":null,"connected":false,"model":"","serial":"","signals":[0,0,0,0],)"
            R"("softTest":false,"lastSignalAt":null,"lastCallAt":null})");
  // A stop with no start before it raises no event.
  EXPECT_TRUE(events_.take().empty());
}

TEST_F(CallerIdTest, LoadFailuresAreReportedInTheStatus) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no file", [](const fs::path&) {}, "libcid.so bulunamadı."},
      {"not a library",
       [](const fs::path& dir) { std::ofstream(dir / "libcid.so") << "MZ this is no library"; },
       "libcid.so yüklenemedi (x64). 32/64-bit uyumunu ve dosyayı kontrol edin."},
      {"no SetEvents",
       [this](const fs::path&) { install("libcid.so", VELMOR_FAKE_CID_WITHOUT_SET_EVENTS_PATH); },
       "libcid.so içinde SetEvents bulunamadı (eski ya da yanlış DLL)."},
  };
  // Each case starts from an empty folder and a fresh bridge, so nothing loaded in one case
  // carries over.
  for (const auto& c : cases) {
    fs::remove_all(exe_dir_);
    fs::create_directories(exe_dir_);
    c.prepare(exe_dir_);
    const CallerIdStatus status = bridge().start();
    EXPECT_EQ(status.error, c.error) << c.what;
    EXPECT_FALSE(status.listening) << c.what;
    EXPECT_FALSE(status.loaded) << c.what;
    EXPECT_EQ(status.dllPath, std::nullopt) << c.what;
    const auto raised = events_.named(kCallerIdStatusEvent);
    // Each failed start raises exactly one status event, whose error matches the returned status.
    ASSERT_EQ(raised.size(), 1u) << c.what;
    EXPECT_EQ(raised[0].payload["error"], c.error) << c.what;
  }
}

TEST_F(CallerIdTest, SearchOrderPrefersTheVendorFolders) {
  // A broken file in a later candidate is never looked at.
  std::ofstream(exe_dir_ / "libcid.so") << "broken";
  const fs::path vendor = install("cidshow/x64/libcid.so");
  // The vendor subfolder is chosen, and the broken file at the folder root raises no error.
  EXPECT_EQ(bridge().start().dllPath, vendor.string());

  const fs::path resource_dir = exe_dir_ / "resources";
  const fs::path preferred = install("resources/cidshow/x64/libcid.so");
  // The resource folder's vendor path is chosen over the executable folder's.
  const CallerIdStatus status = bridge(resource_dir).start();
  EXPECT_EQ(status.dllPath, preferred.string());
  EXPECT_EQ(status.error, std::nullopt);
}

TEST_F(CallerIdTest, StartStopCycleLoadsOnceAndRegistersAndUnregisters) {
  CallerIdBridge& cid = bridge();
  // The first start fails because nothing is installed yet. The same bridge loads the library on a
  // later start.
  EXPECT_EQ(cid.start().error, "libcid.so bulunamadı.");

  const fs::path library = install("libcid.so");
  const FakeDevice device(library);
  const CallerIdStatus started = cid.start();
  EXPECT_TRUE(started.loaded);
  EXPECT_TRUE(started.listening);
  EXPECT_EQ(started.error, std::nullopt);
  EXPECT_EQ(started.dllPath, library.string());
  EXPECT_EQ(device.is_registered(), 1);

  device.report(u"CID-2");
  const CallerIdStatus stopped = cid.stop();
  EXPECT_FALSE(stopped.listening);
  // Stopping clears `connected` even though a model was reported.
  EXPECT_FALSE(stopped.connected);
  EXPECT_TRUE(stopped.loaded);
  EXPECT_EQ(device.is_registered(), 0);

  // The library stays loaded: a file removed now does not matter.
  fs::remove(library);
  const CallerIdStatus again = cid.start();
  EXPECT_TRUE(again.listening);
  EXPECT_EQ(again.dllPath, library.string());
  EXPECT_EQ(device.is_registered(), 1);

  // Every start and stop raised its status event (plus the one signal).
  std::vector<bool> listening;
  for (const auto& e : events_.named(kCallerIdStatusEvent)) listening.push_back(e.payload["listening"]);
  // The order is the failed start, the start, the signal report, the stop and the second start.
  EXPECT_EQ(listening, (std::vector<bool>{false, true, true, false, true}));
}

TEST_F(CallerIdTest, SameLineAndNumberWithin45SecondsIsOneCall) {
  const FakeDevice device(install("libcid.so"));
  CallerIdBridge& cid = bridge();
  cid.start();
  device.report(u"CID-2");
  // Drops the start and signal events, so only the steps' events are counted.
  events_.take();

  struct Step {
    int at_seconds;
    const char16_t* line;
    const char16_t* number;
    bool raised;
  };
  const std::vector<Step> steps = {
      {0, u"1", u"05321234567", true},
      {30, u"1", u"05321234567", false},  // repeat: dropped and not renewed
      {31, u"2", u"05321234567", true},   // same number, another line
      {44, u"1", u"05321234567", false},
      {45, u"1", u"05321234567", true},  // 45 s after the first
      {50, u"1", u"05321234567", false},
  };
  int now = 0;
  for (const auto& step : steps) {
    // Advances by the difference, so each step happens at its absolute second.
    time_.advance(seconds(step.at_seconds - now));
    now = step.at_seconds;
    // Captured to show that a dropped repeat leaves `lastCallAt` unchanged.
    const auto before = cid.status().lastCallAt;
    device.ring(step.line, step.number);
    const auto calls = events_.named(kCallerIdCallEvent);
    // `named` consumes every pending event, not only call events.
    ASSERT_EQ(calls.size(), step.raised ? 1u : 0u) << "at " << step.at_seconds;
    if (step.raised) {
      EXPECT_EQ(cid.status().lastCallAt, time_.wall());
      // `line` is copied from the payload because it varies between steps. `nlohmann::json` sorts
      // object keys, so this compares values, not key order.
      EXPECT_EQ(calls[0].payload.dump(),
                json({{"deviceSerial", "SN-1"}, {"deviceModel", "CID-2"}, {"line", calls[0].payload["line"]},
                      {"number", "05321234567"}, {"dateTime", "15.12.2026 12:00:00"}, {"other", ""},
                      {"receivedAt", time_.wall()}})
                    .dump());
    } else {
      EXPECT_EQ(cid.status().lastCallAt, before);
    }
  }
  // Key order of the record is the documented one.
  device.ring(u"9", u"1");
  // The raw string comparison checks the key order of a `to_json` record.
  const std::string text = to_json(CallerIdCall{"s", "m", "l", "n", "d", "o", 5});
  EXPECT_EQ(text, R"({"deviceSerial":"s","deviceModel":"m","line":"l","number":"n","dateTime":"d","other":"o","receivedAt":5})");
}

TEST_F(CallerIdTest, SignalEventsAreThrottledButTheStatusFollowsEveryReport) {
  const FakeDevice device(install("libcid.so"));
  CallerIdBridge& cid = bridge();
  cid.start();
  events_.take();

  // Model appears: an event at once, connected.
  device.report(u"CID-2", 0);
  auto raised = events_.named(kCallerIdStatusEvent);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].payload["connected"], true);
  EXPECT_EQ(raised[0].payload["model"], "CID-2");

  // Every 500 ms for 5 s, unchanged: events at 2 s and 4 s only.
  std::vector<int> event_times;
  // The steps fall at 500 to 5000 ms. The level changes on every report, yet an unchanged model is
  // throttled, and events come only 2 s after the previous status event.
  for (int step = 1; step <= 10; ++step) {
    time_.advance(milliseconds(500));
    device.report(u"CID-2", step);
    const CallerIdStatus status = cid.status();
    EXPECT_EQ(status.signals[0], step);
    EXPECT_EQ(status.lastSignalAt, time_.wall());
    if (!events_.named(kCallerIdStatusEvent).empty()) event_times.push_back(step * 500);
  }
  EXPECT_EQ(event_times, (std::vector<int>{2000, 4000}));

  // A change (device gone) is not throttled.
  time_.advance(milliseconds(100));
  // At 5100 ms, with the model gone.
  device.report(u"");
  raised = events_.named(kCallerIdStatusEvent);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].payload["connected"], false);

  // Starts and stops raise their events without moving the throttle time.
  time_.advance(milliseconds(1000));
  // At 6100 ms. The throttle still counts from the event at 5100 ms.
  cid.stop();
  cid.start();
  EXPECT_EQ(events_.named(kCallerIdStatusEvent).size(), 2u);
  time_.advance(milliseconds(500));
  device.report(u"");  // 1.5 s after the last signal event
  EXPECT_TRUE(events_.named(kCallerIdStatusEvent).empty());
  time_.advance(milliseconds(500));
  device.report(u"");  // 2 s
  EXPECT_EQ(events_.named(kCallerIdStatusEvent).size(), 1u);
}

TEST_F(CallerIdTest, CallbackTextsAreConvertedTrimmedAndCut) {
  const FakeDevice device(install("libcid.so"));
  CallerIdBridge& cid = bridge();
  cid.start();
  events_.take();

  // 300 units, which the bridge cuts to 256 characters.
  const std::u16string long_text(300, u'7');
  // A lone high surrogate between two letters.
  const char16_t broken[] = {u'A', 0xD800, u'B', 0};
  // A null serial, padded line and number, and an over-long extra field.
  device.call(nullptr, u"  1 ", u"\t 0532 123 45 67  ", broken, long_text.c_str());
  const auto calls = events_.named(kCallerIdCallEvent);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].payload["deviceSerial"], "");
  EXPECT_EQ(calls[0].payload["line"], "1");
  EXPECT_EQ(calls[0].payload["number"], "0532 123 45 67");
  EXPECT_EQ(calls[0].payload["dateTime"], "A\uFFFD" "B");
  EXPECT_EQ(calls[0].payload["other"], std::string(256, '7'));

  // A padded model with non-ASCII letters and a null serial. The extreme `int32` levels must come
  // through unchanged.
  device.signal(u" Cidshow ÇİD ", nullptr, -1, 0, 2147483647, -2147483647 - 1);
  const CallerIdStatus status = cid.status();
  EXPECT_EQ(status.model, "Cidshow ÇİD");
  EXPECT_EQ(status.serial, "");
  EXPECT_EQ(status.signals, (std::array<std::int32_t, 4>{-1, 0, 2147483647, -2147483647 - 1}));
}

TEST_F(CallerIdTest, ConcurrentReportsFromSeveralThreads) {
  const FakeDevice device(install("libcid.so"));
  CallerIdBridge& cid = bridge();
  cid.start();
  events_.take();

  constexpr int kThreads = 8;
  constexpr int kCallsEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        // Unique per call, because `i` stays below 50 and the threads are 1000 apart.
        const std::string number = std::to_string(t * 1000 + i);
        // ASCII digits, widened one character per UTF-16 unit.
        const std::u16string wide(number.begin(), number.end());
        device.ring(u"1", wide.c_str());
        device.ring(u"1", u"shared");  // every thread rings the same number too
        device.report(u"CID-2", i);
      }
    });
  }
  for (auto& t : threads) t.join();
  // 400 unique numbers plus the shared one once, because the clock never moves and every repeat
  // falls within 45 s.
  EXPECT_EQ(events_.named(kCallerIdCallEvent).size(), std::size_t(kThreads * kCallsEach + 1));
  EXPECT_TRUE(cid.status().connected);
}

TEST_F(CallerIdTest, ALibraryThatReportsInsideSetEventsDoesNotDeadlockTheStart) {
  const FakeDevice device(install("libcid.so"));
  // Makes the library report a model from inside its registration call during `start`.
  device.report_on_register(u"CID-4");
  const CallerIdStatus status = bridge().start();
  EXPECT_TRUE(status.listening);
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.model, "CID-4");
  EXPECT_EQ(events_.named(kCallerIdStatusEvent).size(), 2u);  // the signal's, then the start's
}

TEST_F(CallerIdTest, AFailureInsideTheLockLeavesItBrokenAndTheHostRunning) {
  const FakeDevice device(install("libcid.so"));
  CallerIdBridge& cid = bridge();
  cid.start();
  events_.take();

  // The next wall-clock reading throws.
  time_.fail_next_reading();
  device.report(u"CID-2");  // the clock throws under the lock
  const std::string empty = to_json(empty_caller_id_status());
  // After a failure under the lock, `status` gives the empty status.
  EXPECT_EQ(to_json(cid.status()), empty);
  EXPECT_EQ(empty,
            R"({"supported":false,"loaded":false,"listening":false,"arch":"","dllPath":null,)"
            R"("error":null,"connected":false,"model":"","serial":"","signals":[0,0,0,0],)"
            R"("softTest":false,"lastSignalAt":null,"lastCallAt":null})");
  // Later calls and reports raise no events.
  device.ring(u"1", u"0532");
  device.report(u"CID-3");
  EXPECT_TRUE(events_.named(kCallerIdCallEvent).empty());
  EXPECT_EQ(to_json(cid.stop()), empty);
  EXPECT_EQ(to_json(cid.start()), empty);
}

TEST_F(CallerIdTest, SoftTestMarker) {
  install("libcid.so");
  CallerIdBridge& cid = bridge();
  const fs::path marker = exe_dir_ / "softtest.txt";

  // Enabling writes the marker and restarts listening.
  const auto enabled = cid.soft_test(true);
  EXPECT_EQ(enabled.error, "");
  EXPECT_TRUE(enabled.status.softTest);
  EXPECT_TRUE(enabled.status.listening);
  // Opened in binary mode so the CRLF is read as written.
  std::ifstream file(marker, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "CIDSHOW softTest\r\n");
  // 18 bytes confirms the line ending was not translated.
  EXPECT_EQ(content.str().size(), 18u);
  std::vector<bool> listening;
  for (const auto& e : events_.named(kCallerIdStatusEvent)) listening.push_back(e.payload["listening"]);
  EXPECT_EQ(listening, (std::vector<bool>{false, true}));  // the stop's, then the start's

  const auto disabled = cid.soft_test(false);
  EXPECT_EQ(disabled.error, "");
  EXPECT_FALSE(disabled.status.softTest);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(cid.soft_test(false).error, "");  // already gone: no failure

  // A folder with a child at the marker's path cannot be removed as a file.
  fs::create_directories(marker / "busy");  // something that cannot be removed as a file
  EXPECT_EQ(cid.soft_test(false).error, "softtest.txt silinemedi (klasör izni).");
  // Writing fails too, because the path is a folder.
  EXPECT_EQ(cid.soft_test(true).error, "softtest.txt yazılamadı (klasör izni). Yönetici olarak deneyin.");

  // A bridge with no executable folder cannot place the marker.
  CallerIdBridge without_folder({std::nullopt, std::nullopt, time_.clock()}, events_.sink());
  EXPECT_EQ(without_folder.soft_test(true).error, "Uygulama klasörü bulunamadı.");
}

TEST_F(CallerIdTest, ACallFromTheStandInsOwnThreadReachesTheEventSink) {
  install("libcid.so");
  const fs::path control = exe_dir_ / "control.txt";
  // A call command that is present before `start`.
  std::ofstream(control) << "call 9 stale-line-before-start\n";
  // Points the library at the control file. The variable is set only around `start`.
  setenv("VELMOR_FAKE_CID_CONTROL", control.c_str(), 1);
  // Uses a default-constructed clock, not the hand-driven one.
  CallerIdBridge cid({std::nullopt, exe_dir_, CallerIdClock{}}, events_.sink());
  ASSERT_TRUE(cid.start().listening);
  unsetenv("VELMOR_FAKE_CID_CONTROL");

  // Appends a signal that sets the model, serial and levels, then a call.
  std::ofstream(control, std::ios::app) << "signal CID-2 SN-77 5 6 7 8\ncall 1 05321234567\n";
  // Waits, because the call arrives from the library's own thread.
  ASSERT_TRUE(events_.wait_for(kCallerIdCallEvent));
  const auto calls = events_.named(kCallerIdCallEvent);
  // Exactly one call event, so the line written before `start` raised none.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].payload["line"], "1");
  EXPECT_EQ(calls[0].payload["number"], "05321234567");
  EXPECT_EQ(calls[0].payload["deviceSerial"], "SN-77");
  EXPECT_EQ(calls[0].payload["deviceModel"], "CID-2");
  EXPECT_EQ(cid.status().signals, (std::array<std::int32_t, 4>{5, 6, 7, 8}));
  cid.stop();
}

TEST_F(CallerIdTest, CommandsAndEventsThroughTheCommandTable) {
  const FakeDevice device(install("cidshow/x64/libcid.so"));
  std::vector<std::pair<std::string, json>> seen;
  // Guarded because the sink can be called from the library's threads.
  std::mutex seen_mutex;
  {
    CommandTable table;
    table.set_event_sink([&](const std::string& event, const std::string& payload) {
      std::lock_guard<std::mutex> lock(seen_mutex);
      seen.emplace_back(event, json::parse(payload));
    });
    register_callerid_commands(table, {std::nullopt, exe_dir_, time_.clock()});

    // Before any start, the status command returns a default-constructed status.
    EXPECT_EQ(dispatch(table, "callerid_status", "{}").text, to_json(CallerIdStatus{}));
    const CommandResult started = dispatch(table, "callerid_start", "{}");
    ASSERT_TRUE(started.ok);
    EXPECT_EQ(json::parse(started.text)["listening"], true);
    device.report(u"CID-2");
    device.ring(u"1", u"05321234567");

    const CommandResult soft = dispatch(table, "callerid_soft_test", R"({"enable":true})");
    ASSERT_TRUE(soft.ok) << soft.text;
    EXPECT_EQ(json::parse(soft.text)["softTest"], true);
    // An `enable` that is not a boolean is rejected, and so is a missing one.
    EXPECT_FALSE(dispatch(table, "callerid_soft_test", R"({"enable":"evet"})").ok);
    EXPECT_FALSE(dispatch(table, "callerid_soft_test", "{}").ok);

    const CommandResult stopped = dispatch(table, "callerid_stop", "{}");
    EXPECT_EQ(json::parse(stopped.text)["listening"], false);
    // The sink is detached before the table leaves the scope.
    table.set_event_sink(nullptr);
  }
  // Dropping the table unregisters from the library.
  EXPECT_EQ(device.is_registered(), 0);

  std::vector<std::string> names;
  for (const auto& [event, payload] : seen) names.push_back(event);
  // The order is the start, the signal, the call, the soft test's stop and start, and the final
  // stop.
  EXPECT_EQ(names, (std::vector<std::string>{"callerid:status", "callerid:status", "callerid:call",
                                             "callerid:status", "callerid:status", "callerid:status"}));
  EXPECT_EQ(seen[2].second["number"], "05321234567");
  EXPECT_EQ(seen[2].second["deviceModel"], "CID-2");
}

}  // namespace
}  // namespace velmor
