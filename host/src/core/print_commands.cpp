/*
 * Registers two worker-thread commands that turn command arguments into calls to the raw printer
 * and printer-list functions and wrap the outcome as a command result.
 */
#include "core/print_commands.h"

#include <nlohmann/json.hpp>

#include "core/command_table.h"
#include "core/print_raw.h"
#include "core/printers.h"

namespace velmor {

void register_print_commands(CommandTable& table) {
  table.add("print_raw", RunsOn::Worker, [](const CommandArgs& args) {
    PrintRequest request;
    request.connection = args.text("connection");
    request.address = args.text("address");
    request.port = args.port("port");
    request.data = args.bytes("data");
    const PrintResult result = print_raw(request);
    // The error text from print_raw reaches the caller unchanged.
    return result.ok() ? CommandResult::success() : CommandResult::failure(result.error);
  });
  table.add("list_printers", RunsOn::Worker, [](const CommandArgs&) {
    const PrinterList list = list_printers();
    if (!list.ok()) return CommandResult::failure(list.error);
    // Names are sent as a JSON array; bytes that are not valid UTF-8 are replaced instead of
    // making dump throw.
    return CommandResult::success(nlohmann::json(list.names).dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
}

}  // namespace velmor
