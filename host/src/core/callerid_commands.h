#pragma once
// callerid_start / _stop / _status / _soft_test in the host's command table
// (window thread); the bridge's events go out through table.emit().
#include "core/callerid.h"

namespace velmor {

class CommandTable;

// Places default to the executable's folder (no separate resource folder).
// The bridge lives as long as the table's handlers.
void register_callerid_commands(CommandTable& table, CallerIdBridge::Options options);
void register_callerid_commands(CommandTable& table);

}  // namespace velmor
