/*
 * Parses a command's JSON argument text once and hands out typed values by name, throwing
 * ArgumentError that names the command and the argument on any failure. Empty or whitespace-only
 * text and a JSON null both mean no arguments; any other value that is not an object is refused.
 * require treats a missing key and a null value alike, so has and the typed getters agree on what
 * is present.
 */
#include "core/args.h"

#include <cmath>

namespace velmor {

CommandArgs::CommandArgs(std::string command, std::string_view json_text)
    : command_(std::move(command)) {
  // Exceptions are off, so bad JSON comes back as a discarded value and is refused below instead
  // of throwing.
  auto parsed = nlohmann::ordered_json::parse(json_text, nullptr, false);
  // For example, both "" and "null" become an empty object.
  if (json_text.find_first_not_of(" \t\r\n") == std::string_view::npos || parsed.is_null()) {
    object_ = nlohmann::ordered_json::object();
    return;
  }
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw ArgumentError("“" + command_ + "” komutunun argümanları okunamadı (JSON nesnesi bekleniyordu).");
  }
  object_ = std::move(parsed);
}

bool CommandArgs::has(const char* name) const {
  auto it = object_.find(name);
  return it != object_.end() && !it->is_null();
}

const nlohmann::ordered_json& CommandArgs::require(const char* name) const {
  auto it = object_.find(name);
  if (it == object_.end() || it->is_null()) {
    throw ArgumentError("“" + command_ + "” komutu için “" + name + "” argümanı eksik.");
  }
  return *it;
}

void CommandArgs::fail(const char* name, std::string_view expected) const {
  throw ArgumentError("“" + command_ + "” komutunun “" + name + "” argümanı geçersiz (" +
                      std::string(expected) + " bekleniyordu).");
}

std::string CommandArgs::text(const char* name) const {
  const auto& v = require(name);
  if (!v.is_string()) fail(name, "metin");
  return v.get<std::string>();
}

bool CommandArgs::flag(const char* name) const {
  const auto& v = require(name);
  if (!v.is_boolean()) fail(name, "true veya false");
  return v.get<bool>();
}

static bool whole_value(const nlohmann::ordered_json& v, std::int64_t min, std::int64_t max,
                        std::int64_t& out) {
  // The unsigned value is compared with max before the cast, so a number above the int64 range
  // cannot wrap to a negative one.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(max)) return false;
    out = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
  } else if (v.is_number_float()) {
    // A float counts only when it is finite and whole: 3.0 gives 3 and 3.5 is refused. The range
    // is checked in double before the cast.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(min) ||
        d > static_cast<double>(max)) {
      return false;
    }
    out = static_cast<std::int64_t>(d);
  } else {
    return false;
  }
  // This check covers all three branches; for example -1 with min 0 fails here.
  return out >= min && out <= max;
}

std::int64_t CommandArgs::whole(const char* name, std::int64_t min, std::int64_t max) const {
  std::int64_t out = 0;
  if (!whole_value(require(name), min, max, out)) {
    fail(name, std::to_string(min) + " ile " + std::to_string(max) + " arasında tam sayı");
  }
  return out;
}

int CommandArgs::port(const char* name) const { return static_cast<int>(whole(name, 0, 65535)); }

std::vector<std::uint8_t> CommandArgs::bytes(const char* name) const {
  const auto& v = require(name);
  if (!v.is_array()) fail(name, "0-255 arası bayt dizisi");
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    std::int64_t b = 0;
    // Each element is checked the same way, so 256 or "7" fails with the whole argument named.
    if (!whole_value(item, 0, 255, b)) fail(name, "0-255 arası bayt dizisi");
    out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

}  // namespace velmor
