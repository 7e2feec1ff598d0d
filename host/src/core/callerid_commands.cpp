/*
 * Registers the four caller-ID commands on the window thread. All of them share one bridge, held
 * by a shared_ptr in each handler, so the bridge lives while any of those handlers stays in the
 * table. The bridge's sink forwards events to table.emit and captures the table by reference, so
 * the table must outlive the handlers it stores.
 */
#include "core/callerid_commands.h"

#include <memory>

#include "core/command_table.h"
#include "core/executable_dir.h"

namespace velmor {

void register_callerid_commands(CommandTable& table, CallerIdBridge::Options options) {
  auto bridge = std::make_shared<CallerIdBridge>(
      std::move(options),
      [&table](std::string_view event, std::string payload) { table.emit(std::string(event), payload); });
  table.add("callerid_start", RunsOn::WindowThread,
            [bridge](const CommandArgs&) { return CommandResult::success(to_json(bridge->start())); });
  table.add("callerid_stop", RunsOn::WindowThread,
            [bridge](const CommandArgs&) { return CommandResult::success(to_json(bridge->stop())); });
  table.add("callerid_status", RunsOn::WindowThread,
            [bridge](const CommandArgs&) { return CommandResult::success(to_json(bridge->status())); });
  table.add("callerid_soft_test", RunsOn::WindowThread, [bridge](const CommandArgs& args) {
    // Reading the flag first means a bad argument fails before the marker file is touched.
    const bool enable = args.flag("enable");
    const CallerIdBridge::SoftTestResult result = bridge->soft_test(enable);
    if (!result.error.empty()) return CommandResult::failure(result.error);
    return CommandResult::success(to_json(result.status));
  });
}

void register_callerid_commands(CommandTable& table) {
  CallerIdBridge::Options options;
  // No resource folder is set, so the search starts at the executable's folder.
  options.exe_dir = executable_dir();
  register_callerid_commands(table, std::move(options));
}

}  // namespace velmor
