#pragma once
// Reading a command's arguments by name from the JSON object the page sent.
// Every reader fails with ArgumentError, whose text names the argument and the
// command, so a handler that reads its arguments first never runs half-way.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandArgs {
 public:
  // Throws ArgumentError when the text is not a JSON object. Empty text and
  // "null" mean "no arguments".
  CommandArgs(std::string command, std::string_view json_text);

  const std::string& command() const { return command_; }
  bool has(const char* name) const;

  std::string text(const char* name) const;
  bool flag(const char* name) const;
  // A whole number in [min, max]; 3.0 counts as whole, 3.5 does not.
  std::int64_t whole(const char* name, std::int64_t min, std::int64_t max) const;
  // A TCP port: a whole number 0..65535.
  int port(const char* name) const;
  // An array of byte values 0..255.
  std::vector<std::uint8_t> bytes(const char* name) const;

  // The raw object (key order as sent) for commands with richer arguments.
  const nlohmann::ordered_json& object() const { return object_; }

 private:
  const nlohmann::ordered_json& require(const char* name) const;
  [[noreturn]] void fail(const char* name, std::string_view expected) const;

  std::string command_;
  nlohmann::ordered_json object_;
};

}  // namespace velmor
