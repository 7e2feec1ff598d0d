/*
 * Fills the table with the hostname, printing and caller-ID commands by calling each group's own
 * registration function.
 */
#include "core/host_commands.h"

#include "core/callerid_commands.h"
#include "core/hostname.h"
#include "core/print_commands.h"

namespace velmor {

void register_host_commands(CommandTable& table) {
  register_hostname_command(table);
  register_print_commands(table);
  register_callerid_commands(table);
}

}  // namespace velmor
