/*
 * Converts between the drawer's amount texts and integer kuruş: parse_amount reads what the
 * interface sends, amount_text writes the plain dotted form, and lira_text writes the grouped
 * display form.
 */
#include "cash/amount.h"

#include <cctype>

namespace velmor::cash {

// Traced: "12,5" becomes "12.5", whole "12" gives 1200 and decimals "5" are padded to 50, so the
// result is 1250. "1,234.5" becomes "1.234.5" and fails on three decimals, and a minus sign fails
// the digit test.
std::optional<std::int64_t> parse_amount(const std::string& text) {
  std::string s;
  bool comma_seen = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == ',' && !comma_seen) {
      comma_seen = true;
      c = '.';
    }
    s.push_back(c);
  }
  const auto point = s.find('.');
  const std::string whole = s.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : s.substr(point + 1);
  if (whole.empty() || (point != std::string::npos && (decimals.empty() || decimals.size() > 2))) return std::nullopt;
  std::int64_t minor = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    minor = minor * 10 + (c - '0');
    // Stop before the number can overflow; leading zeros never get here.
    if (minor > kMaxAmountMinor) return std::nullopt;
  }
  minor *= 100;
  for (std::size_t i = 0; i < 2; ++i) {
    char c = i < decimals.size() ? decimals[i] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    minor += (c - '0') * (i == 0 ? 10 : 1);
  }
  if (minor > kMaxAmountMinor) return std::nullopt;
  return minor;
}

std::string amount_text(std::int64_t minor) {
  std::string cents = std::to_string(minor % 100);
  return std::to_string(minor / 100) + "." + (cents.size() == 1 ? "0" : "") + cents;
}

// A dot goes before each group of three digits counted from the right: "1234567" gets dots before
// indexes 1 and 4, giving "1.234.567".
std::string lira_text(std::int64_t minor) {
  if (minor < 0) minor = -minor;
  std::string whole = std::to_string(minor / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back('.');
    grouped.push_back(whole[i]);
  }
  std::string cents = std::to_string(minor % 100);
  return "₺" + grouped + "," + (cents.size() == 1 ? "0" : "") + cents;
}

}  // namespace velmor::cash
