#pragma once
// The host's command table: name → where it runs and its handler.
//
// A handler receives the arguments (JSON text read through CommandArgs, so key
// order is kept) and returns either a result as JSON text ("null" for none) or
// a Turkish failure message that the interface shows unchanged. Handlers may
// throw ArgumentError (or any std::exception); run_command turns that into a
// failure, so a command never takes the process down.
//
// The window side (host/src/app) looks a command up, runs WindowThread
// commands in place and Worker commands on a worker thread, and replies on
// the window thread.
//
// Registering a feature's commands, e.g. in print_commands.cpp:
//   void register_print_commands(CommandTable& table) {
//     table.add("print_raw", RunsOn::Worker, [](const CommandArgs& args) {
//       auto address = args.text("address");  // reads first: bad input never runs
//       ...
//       return CommandResult::success("null");
//     });
//   }
// Events for the page (e.g. "callerid:call") go through table.emit(); it may
// be called from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"

namespace velmor {

enum class RunsOn { WindowThread, Worker };

struct CommandResult {
  bool ok = true;
  std::string text;  // JSON text when ok, the failure message otherwise

  static CommandResult success(std::string json = "null") { return {true, std::move(json)}; }
  static CommandResult failure(std::string message) { return {false, std::move(message)}; }
};

using CommandHandler = std::function<CommandResult(const CommandArgs&)>;
// Delivers one event (name, payload as JSON text) to the page. Must be safe to
// call from any thread; the window side provides it.
using EventSink = std::function<void(const std::string& event, const std::string& payload_json)>;

struct Command {
  RunsOn runs_on = RunsOn::WindowThread;
  CommandHandler handler;
};

class CommandTable {
 public:
  // Adding a name twice replaces the earlier entry.
  void add(std::string name, RunsOn runs_on, CommandHandler handler);
  // Names are case-sensitive; nullptr when absent.
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

  // The sink may be replaced (or cleared at shutdown) while a device thread emits.
  void set_event_sink(EventSink sink);
  void emit(const std::string& event, const std::string& payload_json) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
  std::unique_ptr<std::mutex> sink_mutex_ = std::make_unique<std::mutex>();  // keeps the table movable
  EventSink sink_;
};

// The failure for a name that is not in the table.
CommandResult unknown_command(std::string_view name);

// Reads the arguments and runs the handler, turning any exception into a
// failure that names the command. Call it on the thread the command asks for.
CommandResult run_command(const Command& command, std::string_view name, std::string_view args_json);

// Looks up and runs in place, whatever the command's thread: for tests and tools.
CommandResult dispatch(const CommandTable& table, std::string_view name, std::string_view args_json);

}  // namespace velmor
