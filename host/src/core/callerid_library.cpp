/*
 * Builds the ordered list of places where the caller-ID library may be, and loads the first one
 * that exists. The result holds either its SetEvents export and full path, or a failure text.
 */
#include "core/callerid_library.h"

#include <system_error>

namespace velmor {

const char* host_architecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#else
  return "unknown";
#endif
}

std::vector<std::filesystem::path> cid_library_candidates(
    const std::optional<std::filesystem::path>& resource_dir,
    const std::optional<std::filesystem::path>& exe_dir) {
  const char* file = cid_library_file_name();
  std::vector<std::filesystem::path> candidates;
  // Each candidate is added only when its folder is known, so with only exe_dir set the list has
  // two entries.
  if (resource_dir) candidates.push_back(*resource_dir / "cidshow" / "x64" / file);
  if (exe_dir) {
    candidates.push_back(*exe_dir / "cidshow" / "x64" / file);
    candidates.push_back(*exe_dir / file);
  }
  return candidates;
}

CidLibraryLoad load_cid_library(const std::vector<std::filesystem::path>& candidates) {
  const std::string file = cid_library_file_name();
  // Only a missing file moves the search on. The first existing file decides the result, and a
  // load failure there is returned without trying later candidates.
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) continue;
    std::filesystem::path full = std::filesystem::absolute(candidate, error);
    // If the path cannot be made absolute, the candidate is loaded as given.
    if (error) full = candidate;
    const CidModule module = open_cid_module(full);
    if (!module.loaded) {
      return {nullptr, {},
              file + " yüklenemedi (" + host_architecture() +
                  "). 32/64-bit uyumunu ve dosyayı kontrol edin."};
    }
    if (module.set_events == nullptr) {
      return {nullptr, {}, file + " içinde SetEvents bulunamadı (eski ya da yanlış DLL)."};
    }
    // u8string yields char8_t text, which is copied byte for byte into the std::string path.
    const auto text = full.u8string();
    return {module.set_events, std::string(text.begin(), text.end()), {}};
  }
  return {nullptr, {}, file + " bulunamadı."};
}

}  // namespace velmor
