/*
 * Holds commands by name and runs them. add and find manage the map, run_command parses the
 * arguments and turns any exception into a failure result, and dispatch combines lookup and run.
 * Events go through emit under the sink mutex, which set_event_sink also takes.
 */
#include "core/command_table.h"

namespace velmor {

void CommandTable::add(std::string name, RunsOn runs_on, CommandHandler handler) {
  commands_.insert_or_assign(std::move(name), Command{runs_on, std::move(handler)});
}

const Command* CommandTable::find(std::string_view name) const {
  // std::less<> lets the string_view be looked up without building a std::string.
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  // Names come out in the map's sorted order.
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

void CommandTable::set_event_sink(EventSink sink) {
  std::lock_guard lock(*sink_mutex_);
  sink_ = std::move(sink);
}

void CommandTable::emit(const std::string& event, const std::string& payload_json) const {
  // Held while delivering so a sink is never cleared under a running call; the
  // window side's sink only queues to the window thread, so this stays short.
  std::lock_guard lock(*sink_mutex_);
  if (sink_) sink_(event, payload_json);
}

CommandResult unknown_command(std::string_view name) {
  return CommandResult::failure("Bilinmeyen komut: “" + std::string(name) + "”.");
}

CommandResult run_command(const Command& command, std::string_view name, std::string_view args_json) {
  try {
    // The arguments are parsed inside the try, so malformed JSON also becomes a failure instead of
    // escaping.
    CommandArgs args{std::string(name), args_json};
    return command.handler(args);
  } catch (const ArgumentError& e) {
    // The ArgumentError text already names the argument and the command, so it is passed
    // unchanged; other exceptions get the command name added in front.
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure("“" + std::string(name) + "” komutu çalışırken hata oluştu: " + e.what());
  } catch (...) {
    return CommandResult::failure("“" + std::string(name) + "” komutu çalışırken beklenmeyen bir hata oluştu.");
  }
}

CommandResult dispatch(const CommandTable& table, std::string_view name, std::string_view args_json) {
  const Command* command = table.find(name);
  if (!command) return unknown_command(name);
  return run_command(*command, name, args_json);
}

}  // namespace velmor
