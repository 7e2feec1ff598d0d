// Two change buses on one PostgreSQL database stand for two server processes:
// each has its own connections and its own origin, exactly as two processes do.
#include "realtime/pg_bus.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace velmor::realtime;
using namespace std::chrono_literals;

namespace {

struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, std::string>> changes;

  void add(const std::string& restaurant, const std::string& area) {
    std::lock_guard lock(mutex);
    changes.emplace_back(restaurant, area);
    arrived.notify_all();
  }
  bool wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 10s, [&] { return changes.size() >= count; });
  }
};

}  // namespace

TEST(RealtimePgBus, ChangeReachesTheOtherProcessOnly) {
  const char* url = std::getenv("VELMOR_TEST_POSTGRES_URL");
  if (!url || !*url) GTEST_SKIP() << "VELMOR_TEST_POSTGRES_URL not set (run through scripts/with-postgres.sh)";
  Inbox first_inbox, second_inbox;
  PgChangeBus first(url, [&](const std::string& r, const std::string& a) { first_inbox.add(r, a); });
  PgChangeBus second(url, [&](const std::string& r, const std::string& a) { second_inbox.add(r, a); });
  ASSERT_TRUE(first.wait_listening(10s));
  ASSERT_TRUE(second.wait_listening(10s));

  first.publish("r1", "tables");
  second.publish("r2", "print");
  ASSERT_TRUE(second_inbox.wait_for_count(1));
  ASSERT_TRUE(first_inbox.wait_for_count(1));
  // A marker from each side proves nothing else (no echo of its own) came first.
  first.publish("end", "packages");
  second.publish("end", "packages");
  ASSERT_TRUE(second_inbox.wait_for_count(2));
  ASSERT_TRUE(first_inbox.wait_for_count(2));
  using Changes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(second_inbox.changes, (Changes{{"r1", "tables"}, {"end", "packages"}}));
  EXPECT_EQ(first_inbox.changes, (Changes{{"r2", "print"}, {"end", "packages"}}));
}
