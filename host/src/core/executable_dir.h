#pragma once
// The folder of the running executable (none when it cannot be determined):
// the caller-ID library is looked for there and the soft-test marker lives there.
#include <filesystem>
#include <optional>

namespace velmor {

std::optional<std::filesystem::path> executable_dir();

}  // namespace velmor
