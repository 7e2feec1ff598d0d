/*
 * Supplies the device name command: two environment variables are tried in order, each trimmed and
 * cut to at most 60 UTF-8 characters, and the result goes to the interface as a JSON string or
 * JSON null.
 */
#include "core/hostname.h"

#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/command_table.h"

namespace velmor {
namespace {

constexpr std::size_t kMaxCharacters = 60;

// Returns a view into the input, so it is valid only while the source string lives; all-whitespace
// input gives an empty view.
std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

// Cuts to whole UTF-8 characters, so a Turkish letter is never split.
std::string_view first_characters(std::string_view s, std::size_t count) {
  // Counts lead bytes (any byte not of the form 10xxxxxx) and cuts before the one numbered count:
  // for "çay" with count 2 the cut falls before "y", keeping the two-byte "ç" and "a".
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool starts_character = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (starts_character && seen++ == count) return s.substr(0, i);
  }
  return s;
}

std::optional<std::string> usable(const char* value) {
  if (!value) return std::nullopt;
  auto name = trim(value);
  if (name.empty()) return std::nullopt;
  return std::string(first_characters(name, kMaxCharacters));
}

}  // namespace

std::optional<std::string> hostname_from(const char* computername, const char* hostname) {
  if (auto name = usable(computername)) return name;
  return usable(hostname);
}

std::optional<std::string> device_hostname() {
  return hostname_from(std::getenv("COMPUTERNAME"), std::getenv("HOSTNAME"));
}

void register_hostname_command(CommandTable& table) {
  table.add("device_hostname", RunsOn::WindowThread, [](const CommandArgs&) {
    auto name = device_hostname();
    if (!name) return CommandResult::success("null");
    // An environment value need not be valid UTF-8; never fail over it.
    return CommandResult::success(
        nlohmann::json(*name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
}

}  // namespace velmor
