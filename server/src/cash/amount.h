#pragma once
// Money of the cash drawer: amount texts as the interface sends them, integer kuruş inside.
#include <cstdint>
#include <optional>
#include <string>

namespace velmor::cash {

// The interface's offline model cannot hold more than this many kuruş in one amount.
constexpr std::int64_t kMaxAmountMinor = 2'147'483'647;

// "12,5" / " 1 250.00 " → kuruş: white space removed, the first comma read as the point,
// then digits with an optional point and one or two decimals, at most kMaxAmountMinor.
std::optional<std::int64_t> parse_amount(const std::string& text);

// 1250 → "12.50" (the form amount texts travel in).
std::string amount_text(std::int64_t minor);

// 123456 → "₺1.234,56", as the interface shows lira (tr-TR); the sign is left to the caller.
std::string lira_text(std::int64_t minor);

}  // namespace velmor::cash
