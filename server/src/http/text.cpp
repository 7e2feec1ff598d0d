/*
 * Trims whitespace and counts or cuts UTF-8 text by characters, treating every byte that is not a
 * continuation byte as the start of one character.
 */
#include "http/text.h"

namespace velmor::http {

std::string trimmed(const std::string& text) {
  auto b = text.find_first_not_of(" \t\r\n");
  // Text made only of blanks, or empty text, gives an empty string.
  if (b == std::string::npos) return "";
  auto e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string utf8_cut(const std::string& text, std::size_t max_chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls at the lead byte of character max_chars + 1: for "aşb" with 2, it returns
    // "aş", all three bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == max_chars) return text.substr(0, i);
  }
  return text;
}

}  // namespace velmor::http
