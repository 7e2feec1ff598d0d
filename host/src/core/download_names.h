#pragma once
// The name a download gets in the user's download folder.

#include <functional>
#include <string>
#include <string_view>

namespace velmor {

// The page's suggested name as one plain file name that Windows and Linux both
// accept: no folders, no control or reserved characters, no device names, no
// dots or spaces at the ends, at most 150 bytes (the extension kept). An empty
// result becomes "indirilen-dosya".
std::string safe_download_name(std::string_view suggested);

// `name` when it is free, else "rapor (1).csv", "rapor (2).csv", …: the first
// that `taken` does not report. An earlier file is never overwritten.
std::string free_download_name(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace velmor
