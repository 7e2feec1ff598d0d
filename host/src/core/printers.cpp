/*
 * Splits printer command output into trimmed printer names, one per line.
 */
#include "core/printers.h"

#include "core/unicode_text.h"

namespace velmor {

std::vector<std::string> printer_names_from_output(std::string_view output) {
  const std::string text = utf8_lossy(output);
  std::vector<std::string> names;
  std::size_t start = 0;
  // Runs while start <= size, so a last line without a newline is still read; after a trailing
  // "\n" the extra empty line is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string name = trim_whitespace(line);
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

}  // namespace velmor
