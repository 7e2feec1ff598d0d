#pragma once
// The caller-ID device library: finding and loading it, and its one export
// the host calls, SetEvents. The library is never unloaded.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

extern "C" {
// Texts are NUL-terminated UTF-16, valid only during the call.
using CidCallCallback = void (*)(const char16_t* device_serial, const char16_t* line,
                                 const char16_t* number, const char16_t* date_time,
                                 const char16_t* other);
using CidSignalCallback = void (*)(const char16_t* model, const char16_t* serial,
                                   std::int32_t signal1, std::int32_t signal2,
                                   std::int32_t signal3, std::int32_t signal4);
// Two null pointers unregister.
using CidSetEvents = void (*)(CidCallCallback, CidSignalCallback);
}

// "cid.dll" on Windows, "libcid.so" elsewhere; messages name this file.
const char* cid_library_file_name();

// "x64" for the 64-bit x86 host.
const char* host_architecture();

// Search order: resource/cidshow/x64/FILE, exe/cidshow/x64/FILE, exe/FILE.
std::vector<std::filesystem::path> cid_library_candidates(
    const std::optional<std::filesystem::path>& resource_dir,
    const std::optional<std::filesystem::path>& exe_dir);

struct CidLibraryLoad {
  CidSetEvents set_events = nullptr;  // null on failure
  std::string path;                   // full path of the file loaded
  std::string error;                  // the start's failure text
};

// Loads the first existing candidate and resolves SetEvents.
CidLibraryLoad load_cid_library(const std::vector<std::filesystem::path>& candidates);

// Platform part: loads one file; `loaded` false when it is no loadable
// library, set_events null when the export is missing.
struct CidModule {
  bool loaded = false;
  CidSetEvents set_events = nullptr;
};
CidModule open_cid_module(const std::filesystem::path& file);

}  // namespace velmor
