#include <windows.h>

#include "core/callerid_library.h"

namespace velmor {

const char* cid_library_file_name() { return "cid.dll"; }

CidModule open_cid_module(const std::filesystem::path& file) {
  // The library's own dependencies are looked up in its folder first.
  // Never freed: the library's threads may outlive any caller.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return {};
  return {true, reinterpret_cast<CidSetEvents>(
                    reinterpret_cast<void*>(GetProcAddress(module, "SetEvents")))};
}

}  // namespace velmor
