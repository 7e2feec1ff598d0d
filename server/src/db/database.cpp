/*
 * Holds the driver-neutral parts of the storage layer: column lookup on result rows, one-statement
 * helpers that each run in their own transaction, and choosing a driver from a URL's prefix.
 */
#include "db/database.h"

#include <algorithm>

namespace velmor::db {

const std::optional<std::string>& Row::get(std::string_view column) const {
  // Searches the shared column names in order. An unknown name throws rather than reading as null.
  auto it = std::find(columns_->begin(), columns_->end(), column);
  if (it == columns_->end()) throw DatabaseError("unknown column: " + std::string(column));
  return values_[static_cast<size_t>(it - columns_->begin())];
}

std::int64_t Row::integer(std::string_view column) const {
  const auto& v = get(column);
  // SQL NULL and empty text both read as 0; any other non-numeric text makes stoll throw.
  if (!v || v->empty()) return 0;
  return std::stoll(*v);
}

Rows Database::query(std::string_view sql, const Params& params) {
  Rows rows;
  // Each helper call is a separate transaction, so two calls in a row are not atomic together.
  transact([&](Tx& tx) { rows = tx.query(sql, params); });
  return rows;
}

std::int64_t Database::exec(std::string_view sql, const Params& params) {
  std::int64_t n = 0;
  transact([&](Tx& tx) { n = tx.exec(sql, params); });
  return n;
}

std::unique_ptr<Database> open_database(const std::string& url) {
  // "sqlite:data/app.db" opens the file "data/app.db", while PostgreSQL URLs go to the driver
  // whole.
  if (url.rfind("sqlite:", 0) == 0) return open_sqlite(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return open_postgres(url);
  throw DatabaseError("Desteklenmeyen veritabanı adresi (sqlite:… veya postgresql://… olmalı)");
}

}  // namespace velmor::db
