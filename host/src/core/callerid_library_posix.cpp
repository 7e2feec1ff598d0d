#include <dlfcn.h>

#include "core/callerid_library.h"

namespace velmor {

const char* cid_library_file_name() { return "libcid.so"; }

CidModule open_cid_module(const std::filesystem::path& file) {
  // Never closed: the library's threads may outlive any caller.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {};
  return {true, reinterpret_cast<CidSetEvents>(dlsym(handle, "SetEvents"))};
}

}  // namespace velmor
