/*
 * Converts between UTF-8 and UTF-16 for the Windows API. Each function first asks for the needed
 * size, then converts into a buffer of exactly that size. Empty input returns early.
 */
#pragma once
// UTF-8 <-> UTF-16 for the Windows API (Windows builds only).
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

namespace velmor {

inline std::wstring utf8_to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed size query (0) gives an empty result instead of a negative length.
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  }
  return wide;
}

inline std::string wide_to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
  }
  return narrow;
}

}  // namespace velmor
#endif
