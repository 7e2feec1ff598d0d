#pragma once
// Serves the built interface (index.html, garson.html, assets) so browsers and phones
// use the same origin as the API. Lookup: the path, then path + ".html", then
// path + "/index.html", then "index.html" — an unknown page shows the main page.
#include <filesystem>
#include <string>

#include "http/message.h"

namespace velmor::http {

class StaticFiles {
public:
  explicit StaticFiles(std::filesystem::path root);
  Response serve(std::string_view path) const;

private:
  std::filesystem::path root_;
};

std::string content_type_for(const std::filesystem::path& file);

}  // namespace velmor::http
