/*
 * Finds the migration folder and applies its SQL files. The files are sorted by name, and the
 * bookkeeping table is created first. Each file is then checked, run and recorded in one
 * transaction. A failing file therefore leaves no record, and its exception stops the files after
 * it.
 */
#include "db/migrations.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmor::db {

std::string default_migrations_dir() {
  if (const char* env = std::getenv("VELMOR_MIGRATIONS_DIR"); env && *env) return env;
  // The macro is fixed at build time, and an empty environment variable is ignored.
  return VELMOR_MIGRATIONS_DIR;
}

std::vector<std::string> apply_migrations(Database& db, const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) throw DatabaseError("Göç klasörü bulunamadı: " + dir);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".sql") files.push_back(e.path());
  // Sorting is by plain text, so "0010_x.sql" follows "0009_y.sql" only because the numbers are
  // zero-padded.
  std::sort(files.begin(), files.end());

  db.transact([](Tx& tx) {
    tx.exec_script("CREATE TABLE IF NOT EXISTS schema_migrations (version TEXT PRIMARY KEY, applied_at BIGINT NOT NULL)");
  });

  std::vector<std::string> applied;
  for (const auto& file : files) {
    std::string version = file.filename().string();
    std::ifstream in(file);
    std::stringstream sql;
    sql << in.rdbuf();
    db.transact([&](Tx& tx) {
      // Several servers may start at once on one PostgreSQL database.
      if (tx.driver() == Driver::postgres) tx.exec_script("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
      // This check runs after the lock, so a server that waited sees the version another server
      // just recorded and skips it.
      if (!tx.query("SELECT version FROM schema_migrations WHERE version = $1", {version}).empty()) return;
      tx.exec_script(sql.str());
      // applied_at is stored as milliseconds since the Unix epoch.
      auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
      tx.exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
              {version, static_cast<std::int64_t>(now)});
      applied.push_back(version);
    });
  }
  return applied;
}

}  // namespace velmor::db
