#pragma once
// print_raw and list_printers in the host's command table (both on a worker).

namespace velmor {

class CommandTable;
void register_print_commands(CommandTable& table);

}  // namespace velmor
