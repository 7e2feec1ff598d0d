// Status changes racing each other from several computers, and their way to the
// platform: one change among simultaneous requests, one forward per change, sent in
// order and taken once by the platform while the connection drops and two server
// processes share the work. Both databases.
#include <map>
#include <mutex>
#include <thread>

#include "packages/package_store.h"
#include "packages/platform_forwards.h"
#include "packages/platform_stand_in.h"
#include "support.h"

namespace velmor::test {
namespace {

const std::string kPath = "/auth/business/packages";

// Counts "packages" change signals and offers helpers for firing many status PATCHes at one
// package concurrently.
class PackageRaces : public ServerFixture {
protected:
  void before_start(app::App& app) override {
    // Requests are served from many threads at once, so the counter is atomic.
    app.services().signal_change = [this](const std::string&, std::string_view area) {
      if (area == "packages") ++package_signals_;
    };
  }

  std::string restaurant(Client& c) {
    return c.get("/auth/business/session").body_json()["restaurants"][0]["id"];
  }

  Answer patch(Client& c, const std::string& id, const json& body) {
    return c.send(bhttp::verb::patch, kPath + "/" + id + "/status", body.dump());
  }

  // Runs fn(i) on n threads at once and gives their answers.
  std::vector<Answer> together(int n, const std::function<Answer(int)>& fn) {
    // answers is sized before any thread starts, and each thread writes only its own slot, so no
    // thread sees a reallocation.
    std::vector<Answer> answers(n);
    std::vector<std::thread> threads;
    // The capture by reference stays valid only because every thread is joined before answers and
    // fn go out of scope.
    for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { answers[i] = fn(i); });
    for (auto& t : threads) t.join();
    return answers;
  }

  // The SQL must name its count column n and return at least one row.
  std::int64_t count(const std::string& sql) { return db().query(sql).front().integer("n"); }

  std::atomic<int> package_signals_{0};
};

TEST_P(PackageRaces, TwentySimultaneousApprovalsChangeTheOrderOnce) {
  Client c = working_client(demo_.owner.email, port());
  auto id = packages::inject_platform_orders(db(), restaurant(c), 1, now_.load(), 3).front();
  const int signals_before = package_signals_;
  // Each thread copies the logged-in client, so all 20 share its login while each sends through
  // its own Client object.
  auto answers = together(20, [&](int) {
    Client copy = c;
    return patch(copy, id, {{"statusId", 1}});
  });
  // Every caller gets 200 because repeating the same step is answered. The order may come back in
  // either dialect, so statusId or status is read depending on siparisNo.
  for (const auto& a : answers) {
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body_json()["order"].contains("siparisNo") ? a.body_json()["order"]["statusId"]
                                                           : a.body_json()["order"]["status"],
              1);
  }
  // Twenty callers, yet one signal and one forward row.
  EXPECT_EQ(package_signals_ - signals_before, 1);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM package_forwards"), 1);
}

TEST_P(PackageRaces, ApprovalAgainstRejectionEndsInOneOfThemWithItsForwardOnly) {
  Client c = working_client(demo_.owner.email, port());
  auto id = packages::inject_platform_orders(db(), restaurant(c), 1, now_.load(), 4).front();
  // Odd i asks for approval (1), even i for rejection (5), ten callers each.
  auto answers = together(20, [&](int i) {
    Client copy = c;
    return patch(copy, id, {{"statusId", i % 2 ? 1 : 5}});
  });
  auto forwards = db().query("SELECT status FROM package_forwards");
  ASSERT_EQ(forwards.size(), 1u);
  // The single forward row tells which change happened. Each caller who asked for it gets 200, and
  // each one who asked for the other status gets 409.
  const int winner = static_cast<int>(forwards.front().integer("status"));
  for (int i = 0; i < 20; ++i) {
    const int asked = i % 2 ? 1 : 5;
    // The loser is told why: a rejection after approval needs a reason, an approval after
    // rejection is no step at all.
    EXPECT_EQ(answers[i].status, asked == winner ? 200 : 409) << answers[i].body;
  }
}

// ids[0] is approved and then cancelled, while ids[1] is rejected while still waiting.
TEST_P(PackageRaces, AnApprovedPlatformOrderIsCancelledOnlyWithAReason) {
  Client c = working_client(demo_.owner.email, port());
  auto ids = packages::inject_platform_orders(db(), restaurant(c), 2, now_.load(), 5);
  ASSERT_EQ(patch(c, ids[0], {{"statusId", 1}}).status, 200);
  auto bare = patch(c, ids[0], {{"statusId", 5}});
  // The reasonless cancel writes no forward either, which the final comparison confirms.
  EXPECT_EQ(bare.status, 409);
  EXPECT_EQ(bare.body_json()["message"], "Onaylanmış platform siparişi iptal sebebi seçilmeden iptal edilemez.");
  ASSERT_EQ(patch(c, ids[0], {{"statusId", 5}, {"rejectionReason", "out_of_stock"}}).status, 200);
  // Rejecting one that waits for approval needs no reason.
  EXPECT_EQ(patch(c, ids[1], {{"statusId", 5}}).status, 200);

  json manual = {{"id", "el-1"}, {"orderNumber", "1001"}, {"orderDate", now_.load()}, {"status", 2},
                 {"orderSource", {{"type", "manual"}, {"platform", "manual"}}}};
  // A manual order created through the API; its cancellation must produce no forward row.
  ASSERT_EQ(c.post(kPath, {{"order", manual}}).status, 201);
  EXPECT_EQ(patch(c, "el-1", {{"statusId", 5}}).status, 200);

  // Rows are ordered by package_id then status, so expected is sorted to match. A missing
  // rejection_reason reads as empty text, giving entries like "id/1/".
  auto rows = db().query("SELECT package_id, status, rejection_reason FROM package_forwards ORDER BY package_id, status");
  std::vector<std::string> seen;
  for (const auto& r : rows) seen.push_back(r.text("package_id") + "/" + r.text("status") + "/" + r.text("rejection_reason"));
  std::vector<std::string> expected = {ids[0] + "/1/", ids[0] + "/5/out_of_stock", ids[1] + "/5/"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);  // nothing for the manual order
}

// A link that refuses, as a platform may.
struct RefusingPlatform : packages::PlatformLink {
  // Returning text means the platform refused; the next test expects it stored in
  // package_forwards.refusal.
  std::optional<std::string> send(const packages::Forward&) override { return "Sipariş platformda kapanmış."; }
};

TEST_P(PackageRaces, ForwardsReachTheStandInOnceAndInOrderWhileTheConnectionDrops) {
  Client c = working_client(demo_.owner.email, port());
  auto ids = packages::inject_platform_orders(db(), restaurant(c), 6, now_.load(), 6);
  std::map<std::string, std::vector<int>> asked;
  // Step sequences by i mod 3: {5} rejects a waiting order, {1,2,3,4} delivers it, and {1,2,5}
  // cancels after approval. Each sequence is used for two of the six orders.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::vector<int> steps = i % 3 == 0 ? std::vector<int>{5} : i % 3 == 1 ? std::vector<int>{1, 2, 3, 4}
                                                                            : std::vector<int>{1, 2, 5};
    for (int s : steps) {
      json body = {{"statusId", s}};
      // Only a 5 that follows other steps carries a reason, and the end checks that the received
      // 5s match this.
      if (s == 5 && steps.size() > 1) body["rejectionReason"] = "too_busy";
      ASSERT_EQ(patch(c, ids[i], body).status, 200);
    }
    asked[ids[i]] = steps;
  }
  // The platforms and workers read the fixture's time, so advance_ms moves their clocks.
  Clock clock = [this] { return now_.load(); };
  // Two server processes: one whose platform connection drops every second time, one
  // that always loses the answer after the platform took the change.
  packages::StandInPlatform flaky(db(), clock, "alternate"), lossy(db(), clock, "after");
  packages::ForwardWorker first(db(), flaky, clock, "a"), second(db(), lossy, clock, "b");
  // Each round runs both workers at once and then advances 61 s, past the 60 s backoff cap, so
  // every failed forward is due again. The loop stops once nothing is pending or after 60 rounds.
  for (int round = 0; round < 60 && count("SELECT COUNT(*) AS n FROM package_forwards WHERE done_at IS NULL"); ++round) {
    std::thread t([&] { second.run_once(); });
    first.run_once();
    t.join();
    advance_ms(61'000);
  }
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM package_forwards WHERE done_at IS NULL"), 0);

  // took must equal asked for every package: each change arrived exactly once and in the order it
  // was made, despite dropped connections and lost answers.
  std::map<std::string, std::vector<int>> took;
  for (const auto& r : packages::stand_in_received(db())) {
    took[r.package_id].push_back(r.status);
    if (r.status == 5) EXPECT_EQ(r.rejection_reason.has_value(), asked[r.package_id].size() > 1);
  }
  EXPECT_EQ(took, asked);
}

TEST_P(PackageRaces, APlatformRefusalIsRecordedAndTheStatusStands) {
  Client c = working_client(demo_.owner.email, port());
  auto id = packages::inject_platform_orders(db(), restaurant(c), 1, now_.load(), 8).front();
  ASSERT_EQ(patch(c, id, {{"statusId", 1}}).status, 200);
  RefusingPlatform platform;
  packages::ForwardWorker worker(db(), platform, [this] { return now_.load(); }, "a");
  // The first pass handles the one pending forward; the second finds none, so a refused forward is
  // not retried.
  EXPECT_EQ(worker.run_once(), 1);
  EXPECT_EQ(worker.run_once(), 0);
  auto row = db().query("SELECT refusal FROM package_forwards").front();
  EXPECT_EQ(row.text("refusal"), "Sipariş platformda kapanmış.");
  // The local status stays 1 after the refusal.
  auto order = c.get(kPath).body_json()["orders"][0];
  EXPECT_EQ(order.contains("siparisNo") ? order["statusId"] : order["status"], 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, PackageRaces, ::testing::Values("sqlite", "postgres"), db_name);

// Doubles from 1000 ms per attempt: attempt 3 gives 1000·2² = 4000 and attempt 6 gives 32000.
// Attempt 7 would be 64000 and is capped at 60000, as is attempt 20.
TEST(ForwardBackoff, GrowsToAMinute) {
  std::vector<std::int64_t> got;
  for (int a : {1, 2, 3, 6, 7, 20}) got.push_back(packages::forward_backoff_ms(a));
  EXPECT_EQ(got, (std::vector<std::int64_t>{1000, 2000, 4000, 32000, 60000, 60000}));
}

}  // namespace
}  // namespace velmor::test
