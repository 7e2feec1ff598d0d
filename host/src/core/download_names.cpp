/*
 * Turns a suggested download name into one file name and then finds a free variant of it.
 * safe_download_name drops folders, replaces reserved bytes, trims, shortens the name while
 * keeping the extension, and guards device names. free_download_name probes numbered variants
 * through the caller's taken check.
 */
#include "core/download_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/unicode_text.h"

namespace velmor {
namespace {

constexpr std::size_t kMaxNameBytes = 150;
constexpr std::string_view kFallbackName = "indirilen-dosya";

// The extension starts at the last dot that is not the first character.
std::size_t extension_at(const std::string& name) {
  const auto dot = name.rfind('.');
  // ".bashrc" has its only dot at 0, so it has no extension and the whole name is the stem.
  return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

bool windows_device_name(const std::string& name) {
  // Only the part before the first dot counts, with trailing spaces removed and letters
  // uppercased, so "com1 .log" and "Nul.txt" both match.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  // COM and LPT need exactly one digit from 1 to 9, so "COM0" and "COM10" do not match.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

// Cuts to at most `bytes` bytes without splitting a UTF-8 character.
std::string cut_utf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back over UTF-8 continuation bytes, so the cut lands just before a lead byte.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string trim_ends(std::string name) {
  auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!name.empty() && edge(name.back())) name.pop_back();
  std::size_t start = 0;
  while (start < name.size() && edge(name[start])) ++start;
  return name.substr(start);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::string text = utf8_lossy(suggested);
  // Everything up to the last slash or backslash is dropped, so a path-like suggestion keeps only
  // its final part.
  const auto slash = text.find_last_of("/\\");
  std::string name;
  for (char c : slash == std::string::npos ? text : text.substr(slash + 1)) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, DEL and characters Windows forbids become '_'; bytes of 0x80 and above pass
    // through, which keeps UTF-8 intact.
    const bool reserved = byte < 0x20 || byte == 0x7F || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    name += reserved ? '_' : c;
  }
  name = trim_ends(std::move(name));
  if (name.size() > kMaxNameBytes) {
    const std::size_t at = extension_at(name);
    std::string extension = name.substr(at);
    // An extension over 75 bytes is dropped. Otherwise the stem is cut so that stem plus extension
    // fits in 150 bytes, e.g. a 200-byte stem with ".csv" keeps 146 bytes; the result is trimmed
    // again because the cut may end on a dot or space.
    if (extension.size() > kMaxNameBytes / 2) extension.clear();
    name = trim_ends(cut_utf8(name.substr(0, at), kMaxNameBytes - extension.size()) + extension);
  }
  if (name.empty()) return std::string(kFallbackName);
  // The prefix turns "CON.txt" into "_CON.txt".
  if (windows_device_name(name)) name.insert(0, "_");
  return name;
}

std::string free_download_name(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  // The unchanged name is tried first. Otherwise the number goes between stem and extension:
  // "rapor.csv" tries "rapor (1).csv" and then "rapor (2).csv", while ".env" becomes ".env (1)".
  if (!taken(name)) return name;
  const std::size_t at = extension_at(name);
  const std::string stem = name.substr(0, at);
  const std::string extension = name.substr(at);
  for (unsigned n = 1;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace velmor
