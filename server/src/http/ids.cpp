/*
 * Decodes UTF-8 by hand, one code point at a time, so malformed bytes and control characters are
 * refused by the same check, and is_id adds the non-empty and length rules on top.
 */
#include "http/ids.h"

namespace velmor::http {

namespace {

// The code point starting at text[i], advancing i; -1 for a malformed or overlong sequence.
long next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra;
  long cp;
  if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
  else return -1;
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  static const long kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms, values past U+10FFFF and surrogates all fail here: C0 80 decodes to 0 with one
  // extra byte, below 0x80, so a NUL cannot hide in an overlong form.
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

}  // namespace

bool is_plain_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    long cp = next_code_point(text, i);
    // A malformed sequence comes back as -1, below 0x20, so the same test refuses it.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  }
  return true;
}

bool is_id(std::string_view text, std::size_t max_chars) {
  if (text.empty() || !is_plain_text(text)) return false;
  std::size_t chars = 0;
  // Counts the bytes that are not continuation bytes, i.e. code points: "ş" is two bytes but
  // counts as one character.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return chars <= max_chars;
}

}  // namespace velmor::http
