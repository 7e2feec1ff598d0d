// An answer "saved" must survive a power cut: SQLite commits reach the disk first.
#include "support.h"

namespace velmor::test {
namespace {

TEST(SqliteDurability, CommitsWaitForTheDisk) {
  TestDatabase database("sqlite");
  EXPECT_EQ(database.db().query("PRAGMA journal_mode")[0].text("journal_mode"), "wal");
  EXPECT_EQ(database.db().query("PRAGMA synchronous")[0].text("synchronous"), "2");  // FULL
}

}  // namespace
}  // namespace velmor::test
