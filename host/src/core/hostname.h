#pragma once
// device_hostname: the computer name the interface shows and registers.

#include <optional>
#include <string>

namespace velmor {

// COMPUTERNAME, then HOSTNAME: the first that is non-empty after trimming,
// cut to its first 60 characters; otherwise none. nullptr means "unset".
std::optional<std::string> hostname_from(const char* computername, const char* hostname);

// Reads the two variables from this process's environment.
std::optional<std::string> device_hostname();

class CommandTable;
void register_hostname_command(CommandTable& table);

}  // namespace velmor
