/*
 * Maps file extensions to Content-Type values and serves files from the built interface's root
 * directory. serve URL-decodes the path, accepts only plain relative segments, tries a short list
 * of candidate files, and reads the first regular file found entirely into an
 * uncached-without-check response. An unknown or refused path falls back to index.html.
 */
#include "http/static_files.h"

#include <fstream>
#include <map>
#include <sstream>

namespace velmor::http {
namespace fs = std::filesystem;

std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},           {".map", "application/json"},
      {".svg", "image/svg+xml"},               {".png", "image/png"},
      {".jpg", "image/jpeg"},                  {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},                 {".gif", "image/gif"},
      {".ico", "image/x-icon"},                {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},                   {".woff", "font/woff"},
      {".woff2", "font/woff2"},                {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},   {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
  };
  // The lookup is by the exact extension string, so ".PNG" or an unlisted extension gets
  // application/octet-stream.
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFiles::StaticFiles(fs::path root) : root_(std::move(root)) {}

Response StaticFiles::serve(std::string_view raw_path) const {
  std::string path = url_decode(raw_path, false);
  // Only plain relative names below the root: no "..", no empty or hidden segments.
  std::string rel;
  // Paths holding a NUL byte or a backslash are refused before segment checks.
  bool safe = path.find('\0') == std::string::npos && path.find('\\') == std::string::npos;
  for (auto seg : fs::path(path)) {
    auto s = seg.string();
    if (s == "/" || s.empty()) continue;
    // A segment starting with a dot marks the whole path as refused, so only index.html is tried.
    if (s == ".." || s == "." || s.front() == '.') safe = false;
    rel += (rel.empty() ? "" : "/") + s;
  }
  std::vector<std::string> candidates;
  // Example: "/menu" tries "menu", "menu.html", then "menu/index.html", and finally "index.html";
  // "/../x" tries only "index.html".
  if (safe && !rel.empty()) candidates = {rel, rel + ".html", rel + "/index.html"};
  candidates.push_back("index.html");

  for (const auto& c : candidates) {
    fs::path file = root_ / c;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream data;
    data << in.rdbuf();
    // Version 11 is HTTP/1.1.
    Response res{Status::ok, 11};
    res.set(bhttp::field::content_type, content_type_for(file));
    res.set("X-Content-Type-Options", "nosniff");
    // Revalidate every time: an updated server must not leave a stale interface behind.
    res.set(bhttp::field::cache_control, "no-cache");
    res.body() = data.str();
    res.prepare_payload();
    return res;
  }
  return error_response(Status::not_found, "Arayüz dosyaları bulunamadı.");
}

}  // namespace velmor::http
