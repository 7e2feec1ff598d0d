// Claims under pressure, on both databases: many claims at once (windows of one computer
// and other computers, over HTTP and straight on the store) never hand one job twice and
// lose none; a claim without a result hands the job out again after the time-out.
#include <functional>
#include <set>
#include <thread>

#include "print/print_store.h"
#include "print_support.h"

namespace velmor::test {
namespace {

class PrintClaims : public PrintFixture {
protected:
  // dev-a drives three printers, dev-b one; every table order prints on all four.
  // Gives the ids of all jobs made, by device.
  std::map<std::string, std::set<std::string>> queue_jobs(Client& c, int submissions) {
    EXPECT_EQ(announce(c, "dev-a", "Mutfak", {printer("a1", "Sıcak", "kitchen"), printer("a2", "Soğuk", "kitchen"),
                                             printer("a3", "Bar", "receipt")}).status, 200);
    EXPECT_EQ(announce(c, "dev-b", "Kasa", {printer("b1", "Kasa", "receipt")}).status, 200);
    json targets = json::array({target("dev-a", "a1"), target("dev-a", "a2"), target("dev-a", "a3"), target("dev-b", "b1")});
    EXPECT_EQ(put_routing(c, 0, {{"tableOrder", targets}}).status, 200);
    for (int i = 0; i < submissions; ++i) {
      EXPECT_EQ(submit_job(c, "tableOrder", "key-" + std::to_string(i)).body_json()["targets"], 4);
    }
    std::map<std::string, std::set<std::string>> out;
    const json jobs = c.get(kJobs).body_json()["jobs"];
    for (const auto& j : jobs) out[j["deviceId"].get<std::string>()].insert(j["id"].get<std::string>());
    return out;
  }

  // Runs one claimer per entry of devices at once, each claiming until it gets nothing,
  // and checks that every job went to exactly one claimer of its own device.
  void expect_each_job_handed_out_once(const std::vector<std::string>& devices,
                                       const std::function<std::vector<std::pair<std::string, std::string>>(std::size_t)>& claim_once,
                                       const std::map<std::string, std::set<std::string>>& expected) {
    std::vector<std::vector<std::pair<std::string, std::string>>> got(devices.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < devices.size(); ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 200; ++round) {
          auto jobs = claim_once(t);
          if (jobs.empty()) break;
          got[t].insert(got[t].end(), jobs.begin(), jobs.end());
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // Whatever a claimer skipped because another held it is gone by now.
    for (std::size_t t = 0; t < devices.size(); ++t) {
      auto rest = claim_once(t);
      got[t].insert(got[t].end(), rest.begin(), rest.end());
    }

    std::map<std::string, std::set<std::string>> handed;
    std::size_t total = 0;
    for (std::size_t t = 0; t < devices.size(); ++t) {
      for (const auto& [id, device] : got[t]) {
        EXPECT_EQ(device, devices[t]) << id;
        EXPECT_TRUE(handed[device].insert(id).second) << "handed out twice: " << id;
        ++total;
      }
    }
    EXPECT_EQ(handed, expected);
    std::size_t expected_total = 0;
    for (const auto& [device, ids] : expected) expected_total += ids.size();
    EXPECT_EQ(total, expected_total);
  }
};

// Three windows of the kitchen computer and the cash desk claim at the same moment.
const std::vector<std::string> kClaimers = {"dev-a", "dev-a", "dev-a", "dev-b"};

TEST_P(PrintClaims, ConcurrentClaimsOverHttpNeverHandOneJobTwice) {
  Client setup = working_client(demo_.owner.email, port());
  auto expected = queue_jobs(setup, 20);
  ASSERT_EQ(expected["dev-a"].size(), 60u);
  std::vector<Client> windows;
  for (std::size_t t = 0; t < kClaimers.size(); ++t) windows.push_back(working_client(demo_.owner.email, port()));

  expect_each_job_handed_out_once(kClaimers, [&](std::size_t t) {
    std::vector<std::pair<std::string, std::string>> out;
    auto answer = claim_jobs(windows[t], kClaimers[t]);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const json jobs = answer.body_json()["jobs"];
    for (const auto& j : jobs) {
      EXPECT_EQ(j["status"], "printing");
      EXPECT_EQ(j["attempts"], 1);
      out.emplace_back(j["id"].get<std::string>(), j["deviceId"].get<std::string>());
    }
    return out;
  }, expected);
}

TEST_P(PrintClaims, ConcurrentClaimsOnTheStoreNeverHandOneJobTwice) {
  Client setup = working_client(demo_.owner.email, port());
  auto expected = queue_jobs(setup, 25);
  const std::string restaurant = restaurant_of(setup);
  // More claimers than the PostgreSQL pool has connections, so claims really wait on each other.
  std::vector<std::string> devices;
  for (int i = 0; i < 3; ++i) devices.insert(devices.end(), kClaimers.begin(), kClaimers.end());

  expect_each_job_handed_out_once(devices, [&](std::size_t t) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& job : print::claim(db(), restaurant, devices[t], now_.load()))
      out.emplace_back(job.id, job.device_id);
    return out;
  }, expected);
}

TEST_P(PrintClaims, AClaimWithoutResultIsHandedOutAgainAfterTheTimeOut) {
  Client c = working_client(demo_.owner.email, port());
  ASSERT_EQ(announce(c, "dev-a", "Mutfak", {printer("a1", "Sıcak", "kitchen")}).status, 200);
  ASSERT_EQ(put_routing(c, 0, {{"bill", json::array({target("dev-a", "a1")})}}).status, 200);
  ASSERT_EQ(submit_job(c, "bill", "k1").body_json()["targets"], 1);

  auto first = claim_jobs(c, "dev-a").body_json()["jobs"];
  ASSERT_EQ(first.size(), 1u);
  const std::string id = first[0]["id"];

  // Until the time-out the job stays with the computer that took it.
  advance_ms(print::kClaimTimeoutMs - 1);
  EXPECT_EQ(claim_jobs(c, "dev-a").body_json()["jobs"].size(), 0u);
  EXPECT_EQ(c.get(kJobs + "/" + id).body_json()["status"], "printing");

  // Then it waits again, and the next claim (after a restart, say) takes it once more.
  advance_ms(1);
  EXPECT_EQ(c.get(kJobs).body_json()["jobs"][0]["status"], "pending");
  auto second = claim_jobs(c, "dev-a").body_json()["jobs"];
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["id"], id);
  EXPECT_EQ(second[0]["status"], "printing");
  EXPECT_EQ(second[0]["attempts"], 2);
  EXPECT_EQ(claim_jobs(c, "dev-a").body_json()["jobs"].size(), 0u);

  // One result settles it, whichever claim it answers; a second finds nothing to settle.
  ASSERT_EQ(report(c, id, {{"ok", true}}).status, 200);
  EXPECT_EQ(report(c, id, {{"ok", true}}).status, 409);
  advance_ms(print::kClaimTimeoutMs);
  EXPECT_EQ(claim_jobs(c, "dev-a").body_json()["jobs"].size(), 0u);
  EXPECT_EQ(c.get(kJobs + "/" + id).body_json()["status"], "done");
}

INSTANTIATE_TEST_SUITE_P(Databases, PrintClaims, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
