// SQLite driver: one connection behind a mutex, so there is exactly one writer;
// WAL lets other processes read meanwhile, and the busy timeout waits for them.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "db/database.h"

namespace velmor::db {
namespace {

// "$3" → "?3" outside quoted text, so one SQL text serves both drivers.
std::string to_sqlite_placeholders(std::string_view sql) {
  // Example: "WHERE a = $1 AND b = '$2'" becomes "WHERE a = ?1 AND b = '$2'". Only the dollar sign
  // changes; the digits stay, so ?N keeps its number. A doubled quote inside a string closes and
  // then reopens the quote, which leaves the state right.
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      c = '?';
    }
    out.push_back(c);
  }
  return out;
}

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  // Extended codes separate unique and primary key refusals from other constraints, which stay
  // DatabaseError.
  int code = sqlite3_extended_errcode(db);
  std::string msg = what + ": " + sqlite3_errmsg(db);
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) throw ConstraintError(msg);
  throw DatabaseError(msg);
}

class Statement {
public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    std::string text = to_sqlite_placeholders(sql);
    // Only the first statement in the text is compiled, since the tail pointer is null;
    // exec_script is the path for several statements.
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
      fail(db, "prepare");
  }
  // Finalizes on every exit, including when bind or step throws.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(const Params& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      // Parameter $1 binds at index 1, matching the ?1 placeholders.
      int idx = static_cast<int>(i + 1);
      const auto& p = params[i];
      int rc;
      // Null binds as NULL. Integer params are read back from their decimal text into int64. The
      // rest binds as text that SQLite copies (SQLITE_TRANSIENT), so the Param may go away
      // afterwards.
      if (!p.value()) rc = sqlite3_bind_null(stmt_, idx);
      else if (p.is_integer()) rc = sqlite3_bind_int64(stmt_, idx, std::stoll(*p.value()));
      else rc = sqlite3_bind_text(stmt_, idx, p.value()->data(), static_cast<int>(p.value()->size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) fail(db_, "bind");
    }
  }

  Rows run() {
    Rows rows;
    std::shared_ptr<std::vector<std::string>> cols;
    for (;;) {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(db_, "step");
      // Column names are taken on the first row only, so a query with no rows gives an empty Rows
      // and no names.
      if (!cols) {
        cols = std::make_shared<std::vector<std::string>>();
        for (int c = 0; c < sqlite3_column_count(stmt_); ++c) cols->emplace_back(sqlite3_column_name(stmt_, c));
      }
      std::vector<std::optional<std::string>> values;
      for (int c = 0; c < sqlite3_column_count(stmt_); ++c) {
        if (sqlite3_column_type(stmt_, c) == SQLITE_NULL) {
          values.emplace_back(std::nullopt);
        } else {
          // Numbers are read through SQLite's text conversion, so both drivers hand back text.
          auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
          values.emplace_back(std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, c))));
        }
      }
      rows.emplace_back(cols, std::move(values));
    }
    return rows;
  }

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteTx : public Tx {
public:
  explicit SqliteTx(sqlite3* db) : db_(db) {}
  Rows query(std::string_view sql, const Params& params) override {
    Statement st(db_, sql);
    st.bind(params);
    return st.run();
  }
  std::int64_t exec(std::string_view sql, const Params& params) override {
    Statement st(db_, sql);
    st.bind(params);
    st.run();
    // sqlite3_changes counts only the last statement on this connection; the mutex in transact
    // keeps another statement from running in between.
    return sqlite3_changes(db_);
  }
  void exec_script(std::string_view sql) override {
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "script failed";
      sqlite3_free(err);
      throw DatabaseError(msg);
    }
  }
  Driver driver() const override { return Driver::sqlite; }

private:
  sqlite3* db_;
};

class SqliteDatabase : public Database {
public:
  explicit SqliteDatabase(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    // Creates any missing parent folders, since SQLite creates the file but not its directory.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // sqlite3_open_v2 may hand back a handle even when it fails, so the message is read from it
      // and the handle is closed.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "open failed";
      sqlite3_close(db_);
      throw DatabaseError("SQLite açılamadı: " + msg);
    }
    // Waits up to 5 seconds on another process's lock before reporting busy.
    sqlite3_busy_timeout(db_, 5000);
    SqliteTx tx(db_);
    // FULL: every commit is on disk before we answer; with NORMAL a power cut could
    // take back a ticket or a payment the device was already told was saved.
    tx.exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }
  ~SqliteDatabase() override { sqlite3_close(db_); }

  void transact(const std::function<void(Tx&)>& fn) override {
    // The mutex is held for the whole transaction, so transactions from this process run one after
    // another.
    std::lock_guard lock(mu_);
    SqliteTx tx(db_);
    // IMMEDIATE takes the write lock at the start, so a transaction that reads and then writes
    // cannot fail midway while upgrading its lock.
    tx.exec_script("BEGIN IMMEDIATE");
    try {
      fn(tx);
      tx.exec_script("COMMIT");
    } catch (...) {
      // ROLLBACK's result is ignored, so the original exception is the one that propagates.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  Driver driver() const override { return Driver::sqlite; }

private:
  sqlite3* db_ = nullptr;
  std::mutex mu_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace velmor::db
