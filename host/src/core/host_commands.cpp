#include "core/host_commands.h"

#include "core/hostname.h"

namespace velmor {
namespace {

// Printing and caller ID arrive with their own feature; until then the page
// gets a clear answer instead of "unknown command".
void add_not_yet_available(CommandTable& table, const char* name, RunsOn runs_on) {
  table.add(name, runs_on, [name = std::string(name)](const CommandArgs&) {
    return CommandResult::failure("“" + name + "” komutu bu sürümde henüz kullanılamıyor.");
  });
}

}  // namespace

void register_host_commands(CommandTable& table) {
  register_hostname_command(table);
  add_not_yet_available(table, "print_raw", RunsOn::Worker);
  add_not_yet_available(table, "list_printers", RunsOn::Worker);
  for (const char* name : {"callerid_start", "callerid_stop", "callerid_status", "callerid_soft_test"}) {
    add_not_yet_available(table, name, RunsOn::WindowThread);
  }
}

}  // namespace velmor
