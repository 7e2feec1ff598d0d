#pragma once
// The overview of the reports ("Genel Rapor") worked out on the server. Each kept sale's
// figures are read from its record once, by the same reading rules as the interface
// (texts trimmed and cut, unreadable amounts 0, lines without a quantity dropped, QR and
// unknown payment classes counted as meal cards, the discount spread over the lines by
// largest remainder), and a period's overview is their sum, grouped by branch id and by
// the set of payment classes a sale has, so the interface applies its branch and
// payment filters to one answer.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::reports {

// Keeps the figures of a sale record that was just kept, in the same transaction.
// sold_at is the record's time as the sales book keeps it. A record the reports do not
// read (no id once trimmed, a time text longer than they read) gets none.
void keep_sale_figures(db::Tx& tx, const std::string& restaurant_id, std::int64_t sold_at,
                       const nlohmann::ordered_json& sale);

// Works out the figures of kept sales that have none (those kept before figures were
// kept); run at start-up. Gives the number of sales read.
std::size_t fill_missing_sale_figures(db::Database& db);

// The summary of the sales between from and to (milliseconds, both included), as JSON
// text: {"groups":[{"branchId", "classes": ["cash", …], "totalMinor", "count", "items",
// "hours": [{"hour", "amountMinor", "count"}], "byClass": {"cash", "card", "online",
// "meal", "cari"}, "products"|"categories"|"tables": [{"name", "qty", "amountMinor"}]}]}.
// Hours are Istanbul's (UTC+3); hours, products, categories and tables are those with
// sales; groups are in order of branch id and classes, lists largest amount first.
std::string summary_answer(db::Database& db, const std::string& restaurant_id, std::int64_t from, std::int64_t to);

}  // namespace velmor::reports
