#pragma once
// Every command the desktop host answers, in one table.

#include "core/command_table.h"

namespace velmor {

// The table must outlive the window: handlers may keep a reference to it
// (for table.emit).
void register_host_commands(CommandTable& table);

}  // namespace velmor
