// Stand-in for the caller-ID device library (built as libcid.so). It exports
// the vendor's interface (SetEvents, CidStart, DeviceSignal, CidData) and
// reports from its own thread what a control file asks for, so a ringing
// phone can be simulated:
//   VELMOR_FAKE_CID_CONTROL=/path/to/file   (read when SetEvents registers)
//   echo "call LINE NUMBER" >> /path/to/file
//   echo "signal MODEL SERIAL a b c d" >> /path/to/file   (repeated every second)
//   echo "nodevice" >> /path/to/file                      (empty model from now on)
// Tests drive it directly through the FakeCid* exports.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#define FAKE_CID_EXPORT extern "C" __attribute__((visibility("default")))

using CallCallback = void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*);
using SignalCallback = void (*)(const char16_t*, const char16_t*, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t);

namespace {

struct Device {
  std::u16string model;
  std::u16string serial = u"FAKE-0001";
  std::int32_t signals[4] = {0, 0, 0, 0};
};

// Held while a callback runs, so that after an unregistration no callback is
// still in flight (what the host relies on).
std::mutex g_dispatch;
CallCallback g_call = nullptr;
SignalCallback g_signal = nullptr;
Device g_device;
std::u16string g_report_on_register_model;
bool g_control_started = false;
std::string g_last_call_text;

std::u16string widen(const std::string& text) {
  // Control lines are ASCII (numbers, models); other bytes pass as Latin-1.
  return std::u16string(text.begin(), text.end());
}

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

void emit_signal_locked() {
  if (g_signal != nullptr) {
    g_signal(g_device.model.c_str(), g_device.serial.c_str(), g_device.signals[0],
             g_device.signals[1], g_device.signals[2], g_device.signals[3]);
  }
}

void emit_call(const std::u16string& line, const std::u16string& number) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
  const std::u16string date_time = widen(stamp);
  std::lock_guard<std::mutex> lock(g_dispatch);
  g_last_call_text = narrow(line) + ";" + narrow(number) + ";" + stamp;
  if (g_call != nullptr) {
    g_call(g_device.serial.c_str(), line.c_str(), number.c_str(), date_time.c_str(), u"");
  }
}

void handle_control_line(const std::string& text) {
  std::istringstream words(text);
  std::string verb;
  words >> verb;
  if (verb == "call") {
    std::string line, number;
    words >> line >> number;
    emit_call(widen(line), widen(number));
  } else if (verb == "signal") {
    std::string model, serial;
    Device device;
    words >> model >> serial >> device.signals[0] >> device.signals[1] >> device.signals[2] >>
        device.signals[3];
    device.model = widen(model);
    device.serial = widen(serial);
    std::lock_guard<std::mutex> lock(g_dispatch);
    g_device = device;
    emit_signal_locked();
  } else if (verb == "nodevice") {
    std::lock_guard<std::mutex> lock(g_dispatch);
    g_device.model.clear();
    emit_signal_locked();
  }
}

// Follows the control file from its size at registration on; lines written
// while nobody listens are read and dropped like a call nobody hears.
std::streamoff file_size(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

void control_loop(std::string path, std::streamoff offset) {
  auto next_signal = std::chrono::steady_clock::now();
  std::string pending;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream file(path, std::ios::binary);
    if (file) {
      file.seekg(0, std::ios::end);
      const std::streamoff size = file.tellg();
      if (size < offset) offset = 0;  // truncated: start over
      if (size > offset) {
        file.seekg(offset);
        std::string chunk(static_cast<std::size_t>(size - offset), '\0');
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        offset = size;
        pending += chunk;
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
          handle_control_line(pending.substr(0, end));
          pending.erase(0, end + 1);
        }
      }
    }
    if (std::chrono::steady_clock::now() >= next_signal) {
      next_signal += std::chrono::seconds(1);
      std::lock_guard<std::mutex> lock(g_dispatch);
      if (!g_device.model.empty()) emit_signal_locked();
    }
  }
}

}  // namespace

FAKE_CID_EXPORT void SetEvents(CallCallback on_call, SignalCallback on_signal) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  g_call = on_call;
  g_signal = on_signal;
  if (on_call == nullptr && on_signal == nullptr) return;
  if (!g_report_on_register_model.empty()) {
    // Some devices report their state from inside the registration.
    g_device.model = g_report_on_register_model;
    emit_signal_locked();
  }
  const char* control = std::getenv("VELMOR_FAKE_CID_CONTROL");
  if (!g_control_started && control != nullptr && *control != '\0') {
    g_control_started = true;
    // The offset is taken now, not when the thread gets going, so lines
    // written right after the registration are not skipped.
    std::thread(control_loop, std::string(control), file_size(control)).detach();
  }
}

FAKE_CID_EXPORT void CidStart() {}

// The vendor returns BSTRs; the stand-in returns text it owns.
FAKE_CID_EXPORT const char* DeviceSignal() {
  static thread_local std::string text;
  std::lock_guard<std::mutex> lock(g_dispatch);
  text = narrow(g_device.model) + ";" + narrow(g_device.serial);
  return text.c_str();
}

FAKE_CID_EXPORT const char* CidData() {
  static thread_local std::string text;
  std::lock_guard<std::mutex> lock(g_dispatch);
  text = std::move(g_last_call_text);
  g_last_call_text.clear();
  return text.c_str();
}

// Test controls: report synchronously from the calling thread.
FAKE_CID_EXPORT void FakeCidEmitCall(const char16_t* serial, const char16_t* line,
                                     const char16_t* number, const char16_t* date_time,
                                     const char16_t* other) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  if (g_call != nullptr) g_call(serial, line, number, date_time, other);
}

FAKE_CID_EXPORT void FakeCidEmitSignal(const char16_t* model, const char16_t* serial,
                                       std::int32_t s1, std::int32_t s2, std::int32_t s3,
                                       std::int32_t s4) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  if (g_signal != nullptr) g_signal(model, serial, s1, s2, s3, s4);
}

FAKE_CID_EXPORT void FakeCidReportOnRegister(const char16_t* model) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  g_report_on_register_model = model != nullptr ? model : u"";
}

FAKE_CID_EXPORT int FakeCidIsRegistered() {
  std::lock_guard<std::mutex> lock(g_dispatch);
  return g_call != nullptr ? 1 : 0;
}
