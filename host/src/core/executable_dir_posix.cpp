/*
 * Reads the /proc/self/exe link to get the running binary's path and returns its folder, or none
 * if the link cannot be read.
 */
#include <system_error>

#include "core/executable_dir.h"

namespace velmor {

std::optional<std::filesystem::path> executable_dir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace velmor
