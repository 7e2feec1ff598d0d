// What waiting for the disk costs a ticket write on SQLite. The same commit (one table
// ticket of about 2 KB replaced, as a ticket change does) is made COMMITS times in WAL mode
// with synchronous=NORMAL (acknowledged before it is on disk: a power cut may take it
// back) and with synchronous=FULL (on disk first), side by side, on a file in the build
// folder's disk; then with FULL through the server's own SQLite driver, which runs the
// statement the way a request does. Prints median, p95 and commits per second.
//
//   cmake --build build --target velmor_commit_bench && build/server/velmor_commit_bench [COMMITS]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/database.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSchema = "CREATE TABLE IF NOT EXISTS tickets (id TEXT PRIMARY KEY, revision INTEGER, body TEXT)";
const char* const kUpsert =
    "INSERT INTO tickets (id, revision, body) VALUES ($1, $2, $3)"
    " ON CONFLICT (id) DO UPDATE SET revision = excluded.revision, body = excluded.body";

std::string ticket_body(int i) {
  std::string lines;
  for (int l = 0; l < 8; ++l)
    lines += std::string(l ? "," : "") + R"({"id":"line-)" + std::to_string(l) +
             R"(","productId":"p1","name":"Adana Kebap","portionId":null,"portionName":"","unitPrice":320,"qty":)" +
             std::to_string(1 + (i + l) % 4) +
             R"(,"removed":[],"sideProductId":null,"sideName":"","addedBy":"Garson","addedAt":"2026-12-15T10:00:00.000Z","note":""})";
  return R"({"openedAt":"2026-12-15T10:00:00.000Z","lines":[)" + lines + "]}";
}

struct Result {
  double median_ms, p95_ms, per_second;
};

Result summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double m : ms) total += m;
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], 1000.0 * ms.size() / total};
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The driver's pragmas and transaction shape, with the chosen synchronous level.
Result raw_commits(const std::filesystem::path& file, const char* synchronous, int commits) {
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  check(sqlite3_open(file.c_str(), &db), db, "open");
  std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + synchronous + "; " + kSchema;
  check(sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr), db, "pragmas");
  std::string upsert = kUpsert;
  for (auto& c : upsert)
    if (c == '$') c = '?';
  std::vector<double> ms;
  for (int i = 0; i < commits; ++i) {
    const auto body = ticket_body(i);
    const auto start = Clock::now();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, upsert.c_str(), -1, &st, nullptr), db, "prepare");
    sqlite3_bind_text(st, 1, "table-1", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, i);
    sqlite3_bind_text(st, 3, body.c_str(), static_cast<int>(body.size()), SQLITE_STATIC);
    check(sqlite3_step(st), db, "step");
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  sqlite3_close(db);
  return summarise(ms);
}

Result driver_commits(const std::filesystem::path& file, int commits) {
  std::filesystem::remove(file);
  auto db = velmor::db::open_sqlite(file.string());
  db->transact([](velmor::db::Tx& tx) { tx.exec(kSchema); });
  std::vector<double> ms;
  for (int i = 0; i < commits; ++i) {
    const auto body = ticket_body(i);
    const auto start = Clock::now();
    db->transact([&](velmor::db::Tx& tx) { tx.exec(kUpsert, {"table-1", i, body}); });
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return summarise(ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int commits = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  const auto dir = std::filesystem::current_path() / "commit-bench";
  std::filesystem::create_directories(dir);
  std::printf("%d commits of a %zu-byte ticket in %s\n", commits, ticket_body(0).size(), dir.c_str());
  std::printf("| commit | median | p95 | commits per second |\n|---|---|---|---|\n");
  auto row = [](const char* label, Result r) {
    std::printf("| %s | %.2f ms | %.2f ms | %.0f |\n", label, r.median_ms, r.p95_ms, r.per_second);
  };
  row("WAL, synchronous=NORMAL (before)", raw_commits(dir / "normal.db", "NORMAL", commits));
  row("WAL, synchronous=FULL", raw_commits(dir / "full.db", "FULL", commits));
  row("server driver (FULL)", driver_commits(dir / "driver.db", commits));
  std::filesystem::remove_all(dir);
  return 0;
}
