/*
 * Gets the running executable's full path from GetModuleFileNameW, retrying with a doubled buffer
 * while the name is cut off, and returns its folder.
 */
#include <windows.h>

#include <string>

#include "core/executable_dir.h"

namespace velmor {

std::optional<std::filesystem::path> executable_dir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    // A length equal to the buffer size means the name was truncated.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  const std::filesystem::path exe(buffer);
  if (!exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace velmor
