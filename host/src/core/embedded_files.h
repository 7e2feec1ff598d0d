#pragma once
// The interface files built into the executable: each stored brotli-compressed
// under its path (no leading "/"), found with the page fallbacks and
// decompressed per request.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

struct EmbeddedFile {
  std::string_view path;        // "index.html", "assets/index-abc123.js"
  std::string_view compressed;  // brotli stream
  std::size_t size;             // decompressed size
};

// The table generated at build time from ui/dist (host/tools/embed_ui); only
// the desktop program links it.
std::span<const EmbeddedFile> built_in_files();

// The back-end origin the pages were built for (their policy allows it).
std::string_view built_in_api_origin();

// A request path → the file to answer with: the path itself, then path +
// ".html", then path + "/index.html", then "index.html". An empty path (or
// "/") means "index.html". nullptr only when "index.html" itself is absent.
const EmbeddedFile* find_file(std::span<const EmbeddedFile> files, std::string_view request_path);

// The stored bytes, decompressed; none when the stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

// By extension, case-insensitive; modules need exactly "text/javascript".
std::string_view content_type_for(std::string_view path);

}  // namespace velmor
