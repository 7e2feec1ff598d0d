/*
 * Pins the text helpers. Trimming removes Unicode white space, including no-break and ideographic
 * spaces, at both ends only. Invalid UTF-8 and unpaired UTF-16 surrogates become U+FFFD, and
 * UTF-16 input stops at a NUL or at a limit counted in units. Printer output is split on LF or
 * CRLF, each line trimmed and blank lines dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/printers.h"
#include "core/unicode_text.h"

namespace velmor {
namespace {

TEST(UnicodeTextTest, TrimRemovesUnicodeWhiteSpaceOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Kasa  ", "Kasa"},
      {"\t\r\nMutfak Yazıcısı\n", "Mutfak Yazıcısı"},
      {"\u00A0\u3000İç Salon\u2003", "İç Salon"},
      {"a  b", "a  b"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(trim_whitespace(input), expected) << input;
}

TEST(UnicodeTextTest, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8_lossy("Yazıcı"), "Yazıcı");
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\uFFFD" "b");
  EXPECT_EQ(utf8_lossy("\xC3"), "\uFFFD");            // cut sequence
  // A UTF-8-encoded surrogate is refused byte by byte, giving three replacement characters.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

TEST(UnicodeTextTest, Utf16Conversion) {
  EXPECT_EQ(utf16_to_utf8_lossy(nullptr, 256), "");
  EXPECT_EQ(utf16_to_utf8_lossy(u"Şükrü 😀", 256), "Şükrü 😀");
  const char16_t lone_high[] = {u'a', 0xD83D, u'b', 0};
  EXPECT_EQ(utf16_to_utf8_lossy(lone_high, 256), "a\uFFFD" "b");
  const char16_t lone_low[] = {0xDE00, 0};
  EXPECT_EQ(utf16_to_utf8_lossy(lone_low, 256), "\uFFFD");
  // A pair split by the unit limit is not a pair.
  EXPECT_EQ(utf16_to_utf8_lossy(u"x😀", 2), "x\uFFFD");
  // The limit counts UTF-16 units: "12345" limited to 3 gives "123".
  EXPECT_EQ(utf16_to_utf8_lossy(u"12345", 3), "123");
}

TEST(PrinterListTest, OutputRules) {
  EXPECT_EQ(printer_names_from_output("Kasa  \r\n\r\n  Mutfak\nBar\r\n   \n"),
            (std::vector<std::string>{"Kasa", "Mutfak", "Bar"}));
  EXPECT_EQ(printer_names_from_output("Tek Yazıcı"), (std::vector<std::string>{"Tek Yazıcı"}));
  EXPECT_EQ(printer_names_from_output("Bozuk\xFF\n"), (std::vector<std::string>{"Bozuk\uFFFD"}));
  EXPECT_TRUE(printer_names_from_output("").empty());
  EXPECT_TRUE(printer_names_from_output("\r\n\n").empty());
}

}  // namespace
}  // namespace velmor
