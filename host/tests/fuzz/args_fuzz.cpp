// libFuzzer target for the command argument reader: whatever text a page
// sends as arguments, reading them either succeeds within the reader's
// promises or fails with ArgumentError; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/args.h"

namespace {

// Runs one reader; only ArgumentError is an accepted failure.
template <typename Read>
void attempt(Read read) {
  try {
    read();
  } catch (const velmor::ArgumentError&) {
  }
}

void read_everything(const velmor::CommandArgs& args, const char* name) {
  (void)args.has(name);
  attempt([&] { (void)args.text(name); });
  attempt([&] { (void)args.flag(name); });
  attempt([&] {
    const int port = args.port(name);
    if (port < 0 || port > 65535) __builtin_trap();
  });
  attempt([&] {
    const std::int64_t n = args.whole(name, -5, 5);
    if (n < -5 || n > 5) __builtin_trap();
  });
  attempt([&] { (void)args.bytes(name); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const velmor::CommandArgs args("print_raw", text);
    if (!args.object().is_object()) __builtin_trap();
    // The names the commands read, plus every name the input itself uses.
    for (const char* name : {"connection", "address", "port", "data", "enable", ""}) {
      read_everything(args, name);
    }
    for (const auto& [key, value] : args.object().items()) read_everything(args, key.c_str());
  } catch (const velmor::ArgumentError&) {
  }
  return 0;
}
