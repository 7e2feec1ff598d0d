/*
 * Serves the built-in interface files. find_file maps a request path to a table entry by trying a
 * fixed list of candidate names. decompress expands that entry's brotli stream into a string of
 * its recorded size. content_type_for picks the response type from the file name's extension. The
 * table arrives as a span and is only read, so these functions keep no state and can be called in
 * any order.
 */
#include "core/embedded_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <brotli/decode.h>

namespace velmor {
namespace {

// Linear scan with exact, case-sensitive comparison; the first match wins, so a later entry with
// the same path is never returned.
const EmbeddedFile* exact(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

const EmbeddedFile* find_file(std::span<const EmbeddedFile> files, std::string_view request_path) {
  std::string path(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // Tried in this order, first hit wins: "/about" checks "about", "about.html",
  // "about/index.html", then "index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (const EmbeddedFile* file = exact(files, candidate)) return file;
  }
  return nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  // Sized to the recorded decompressed size; written goes in as that capacity and comes back as
  // the number of bytes produced, so a short stream is caught below.
  std::string out(file.size, '\0');
  std::size_t written = out.size();
  auto result = BrotliDecoderDecompress(file.compressed.size(),
                                        reinterpret_cast<const std::uint8_t*>(file.compressed.data()),
                                        &written, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != file.size) return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
  }};
  // The extension comes from the last path segment only, so "assets/App.JS" gives "js" and
  // text/javascript, while a dot in a folder name such as "v1.2/readme" is ignored.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = lower(name.substr(dot + 1));
    for (const auto& [ext, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace velmor
