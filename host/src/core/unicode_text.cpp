/*
 * Decodes and encodes Unicode text for trimming and for lossy conversion. `decode_utf8` reads one
 * strictly checked UTF-8 sequence at a time and turns any invalid prefix into U+FFFD.
 * `trim_whitespace` and `utf8_lossy` walk their input with it. `append_utf8` encodes code points
 * for `utf8_lossy` and for `utf16_to_utf8_lossy`, which pairs surrogates itself.
 */
#include "core/unicode_text.h"

namespace velmor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_white_space(char32_t c) {
  // The code points with the Unicode White_Space property, so multi-byte spaces count as well as
  // ASCII ones.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Chooses 1 to 4 bytes by range. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3 and
// 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at bytes[pos]; sets `length` to the bytes used.
// Invalid input gives U+FFFD for the longest invalid prefix (at least one byte).
char32_t decode_utf8(std::string_view bytes, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  length = 1;
  // ASCII stands for itself in one byte.
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t c;
  // Allowed range for the first continuation byte only. It is narrowed to reject overlong forms
  // (after E0 or F0), surrogates (after ED) and values above U+10FFFF (after F4), then reset to 80
  // to BF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 only start overlong two-byte forms, so they fall through to the replacement. So do
  // stray continuation bytes (80 to BF) and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    c = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return kReplacement;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // A sequence cut short by the end of the input gives U+FFFD. `length` then covers the valid
    // bytes read so far: E2 82 at the end is consumed as one 2-byte replacement.
    if (pos + i >= bytes.size()) return kReplacement;
    const unsigned char b = byte(pos + i);
    if (b < lo || b > hi) return kReplacement;
    lo = 0x80;
    hi = 0xBF;
    // Shifts in 6 bits per continuation byte. For E2 82 AC this gives 0x02, then 0x82, then
    // (0x82<<6)|0x2C = 0x20AC.
    c = (c << 6) | (b & 0x3F);
    length = i + 1;
  }
  return c;
}

}  // namespace

std::string trim_whitespace(std::string_view text) {
  // Decode once so multi-byte spaces (U+00A0, U+3000 ...) are trimmed too.
  std::size_t begin = 0;
  // Skips leading white space one decoded character at a time.
  while (begin < text.size()) {
    std::size_t len;
    const char32_t c = decode_utf8(text, begin, len);
    if (!is_white_space(c)) break;
    begin += len;
  }
  // Remembers the end of the last non-space character. Input made only of spaces leaves `end ==
  // begin` and gives an empty string. Invalid bytes decode to U+FFFD, which is not a space, so
  // they are kept.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    std::size_t len;
    const char32_t c = decode_utf8(text, pos, len);
    pos += len;
    if (!is_white_space(c)) end = pos;
  }
  // Returns the original bytes between the bounds, not a re-encoding, so invalid sequences inside
  // the text stay as they were.
  return std::string(text.substr(begin, end - begin));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Valid input keeps its size. An invalid prefix of 1 to 3 bytes becomes 3 bytes, so the output
  // can grow past this reserve.
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t len;
    append_utf8(out, decode_utf8(bytes, pos, len));
    pos += len;
  }
  return out;
}

std::string utf16_to_utf8_lossy(const char16_t* text, std::size_t max_units) {
  std::string out;
  if (text == nullptr) return out;
  std::size_t count = 0;
  while (count < max_units && text[count] != 0) ++count;
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t unit = text[i];
    // A high surrogate followed by a low one within the counted units forms one code point. D83D
    // DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace velmor
