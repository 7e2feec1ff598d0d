#pragma once
// One storage interface for both drivers (SQLite and PostgreSQL).
// SQL is written once in a portable subset with numbered parameters ($1, $2, …);
// values always travel as bound parameters, never inside the SQL text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmor::db {

enum class Driver { sqlite, postgres };

class Param {
public:
  Param(std::nullptr_t) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Param(T v) : value_(std::to_string(static_cast<std::int64_t>(v))), integer_(true) {}
  Param(bool v) : Param(v ? 1 : 0) {}
  Param(std::string v) : value_(std::move(v)) {}
  Param(const char* v) : value_(std::string(v)) {}
  Param(std::string_view v) : value_(std::string(v)) {}
  Param(std::optional<std::string> v) : value_(std::move(v)) {}

  const std::optional<std::string>& value() const { return value_; }
  bool is_integer() const { return integer_; }

private:
  std::optional<std::string> value_;
  bool integer_ = false;
};

using Params = std::vector<Param>;

class Row {
public:
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<std::optional<std::string>> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}
  const std::optional<std::string>& get(std::string_view column) const;
  std::string text(std::string_view column) const { return get(column).value_or(""); }
  std::int64_t integer(std::string_view column) const;
  bool is_null(std::string_view column) const { return !get(column).has_value(); }

private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<std::optional<std::string>> values_;
};

using Rows = std::vector<Row>;

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A unique or primary key constraint refused the write.
struct ConstraintError : DatabaseError {
  using DatabaseError::DatabaseError;
};

// Statements inside one transaction.
class Tx {
public:
  virtual ~Tx() = default;
  virtual Rows query(std::string_view sql, const Params& params = {}) = 0;
  // Runs a statement and gives the number of rows it changed.
  virtual std::int64_t exec(std::string_view sql, const Params& params = {}) = 0;
  // Runs a script of several statements without parameters (migrations only).
  virtual void exec_script(std::string_view sql) = 0;
  virtual Driver driver() const = 0;
};

class Database {
public:
  virtual ~Database() = default;
  // Runs fn in one transaction; commits when it returns, rolls back when it throws.
  // Never call the Database from inside fn: use the Tx it gets.
  virtual void transact(const std::function<void(Tx&)>& fn) = 0;
  virtual Driver driver() const = 0;

  Rows query(std::string_view sql, const Params& params = {});
  std::int64_t exec(std::string_view sql, const Params& params = {});
};

// "sqlite:path/to/file.db" or "postgresql://…" / "postgres://…".
std::unique_ptr<Database> open_database(const std::string& url);
std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgres(const std::string& url, int pool_size = 4);

}  // namespace velmor::db
