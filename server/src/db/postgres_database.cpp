// PostgreSQL driver: a small pool of connections; each transaction holds one.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>

#include "db/database.h"

namespace velmor::db {
namespace {

// One column-name vector is shared by every row of the result. SQL NULL becomes nullopt, and every
// other value is kept as its text form.
Rows to_rows(const pqxx::result& r) {
  Rows rows;
  auto cols = std::make_shared<std::vector<std::string>>();
  for (pqxx::row::size_type c = 0; c < r.columns(); ++c) cols->emplace_back(r.column_name(c));
  for (const auto& row : r) {
    std::vector<std::optional<std::string>> values;
    for (const auto& f : row) {
      if (f.is_null()) values.emplace_back(std::nullopt);
      else values.emplace_back(std::string(f.c_str(), f.size()));
    }
    rows.emplace_back(cols, std::move(values));
  }
  return rows;
}

[[noreturn]] void rethrow(const std::exception& e) {
  // Only unique violations become ConstraintError, matching what the SQLite driver maps; every
  // other SQL error becomes a DatabaseError.
  if (dynamic_cast<const pqxx::unique_violation*>(&e)) throw ConstraintError(e.what());
  throw DatabaseError(e.what());
}

class PgTx : public Tx {
public:
  explicit PgTx(pqxx::work& w) : w_(w) {}
  Rows query(std::string_view sql, const Params& params) override { return to_rows(run(sql, params)); }
  std::int64_t exec(std::string_view sql, const Params& params) override {
    return static_cast<std::int64_t>(run(sql, params).affected_rows());
  }
  void exec_script(std::string_view sql) override {
    try {
      w_.exec(std::string(sql));
    } catch (const pqxx::sql_error& e) {
      rethrow(e);
    }
  }
  Driver driver() const override { return Driver::postgres; }

private:
  // Parameters are sent as their text or as null; the integer flag is not passed on here.
  pqxx::result run(std::string_view sql, const Params& params) {
    std::vector<std::optional<std::string>> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.value());
    try {
      return w_.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(values));
    } catch (const pqxx::sql_error& e) {
      rethrow(e);
    }
  }
  pqxx::work& w_;
};

class PostgresDatabase : public Database {
public:
  // All connections are opened up front, so an unreachable server fails construction rather than
  // the first request.
  PostgresDatabase(std::string url, int pool_size) : url_(std::move(url)) {
    for (int i = 0; i < pool_size; ++i) free_.push_back(connect());
  }

  // Free connections plus missing ones plus those lent out always add up to pool_size, so at most
  // that many transactions run at once.
  void transact(const std::function<void(Tx&)>& fn) override {
    auto conn = acquire();
    try {
      // If fn throws, leaving the block destroys w uncommitted, which rolls the transaction back
      // before the connection goes back to the pool.
      pqxx::work w(*conn);
      PgTx tx(w);
      fn(tx);
      w.commit();
    } catch (const pqxx::broken_connection&) {
      // The broken connection is dropped and counted as missing, so a later acquire opens a fresh
      // one.
      release(nullptr);
      throw DatabaseError("PostgreSQL bağlantısı koptu");
    } catch (...) {
      release(std::move(conn));
      throw;
    }
    release(std::move(conn));
  }
  Driver driver() const override { return Driver::postgres; }

private:
  std::unique_ptr<pqxx::connection> connect() {
    try {
      return std::make_unique<pqxx::connection>(url_);
    } catch (const std::exception& e) {
      throw DatabaseError(std::string("PostgreSQL bağlantısı kurulamadı: ") + e.what());
    }
  }
  std::unique_ptr<pqxx::connection> acquire() {
    std::unique_lock lock(mu_);
    // Waits while every connection is lent out and none needs replacing.
    cv_.wait(lock, [&] { return !free_.empty() || missing_ > 0; });
    if (!free_.empty()) {
      auto c = std::move(free_.back());
      free_.pop_back();
      return c;
    }
    // The slot is claimed before unlocking, so connecting happens outside the mutex without two
    // threads filling the same gap. A failed connect gives the slot back and wakes one waiter.
    --missing_;
    lock.unlock();
    try {
      return connect();
    } catch (...) {
      std::lock_guard again(mu_);
      ++missing_;
      cv_.notify_one();
      throw;
    }
  }
  // A null connection marks a broken one; it is replaced on the next acquire.
  void release(std::unique_ptr<pqxx::connection> c) {
    std::lock_guard lock(mu_);
    // A connection that is no longer open is counted as missing too.
    if (c && c->is_open()) free_.push_back(std::move(c));
    else ++missing_;
    cv_.notify_one();
  }

  std::string url_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<pqxx::connection>> free_;
  int missing_ = 0;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& url, int pool_size) {
  return std::make_unique<PostgresDatabase>(url, pool_size);
}

}  // namespace velmor::db
