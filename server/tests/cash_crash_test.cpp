// Money through a real server process that dies (SIGKILL) in the middle of a burst of
// drawer writes and is started again: the outbox then sends the whole burst again, and
// every operation must be in the books exactly once. On both databases.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "cash_support.h"
#include "packages/iso_time.h"

extern char** environ;

namespace velmor::test {
namespace {

// velmor-server serve on the given database, on a free loopback port.
class ServerProcess {
public:
  explicit ServerProcess(const std::string& database_url) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string binary = VELMOR_SERVER_BINARY;
    std::vector<std::string> args = {binary,           "serve",         "--listen", "127.0.0.1:0", "--database-url",
                                     database_url,     "--static-dir",  "/nonexistent", "--threads", "4"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error("velmor-server did not start");
    }
    // The server names its address once it listens.
    output_ = fdopen(out[0], "r");
    char line[512];
    const std::string marker = "http://127.0.0.1:";
    while (std::fgets(line, sizeof line, output_)) {
      std::string text(line);
      auto at = text.find(marker);
      if (at == std::string::npos) continue;
      port_ = static_cast<unsigned short>(std::stoi(text.substr(at + marker.size())));
      return;
    }
    throw std::runtime_error("velmor-server ended before listening");
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  unsigned short port() const { return port_; }
  void kill_hard() {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

private:
  pid_t pid_ = 0;
  unsigned short port_ = 0;
  FILE* output_ = nullptr;
};

class CashCrash : public ServerFixture {};

TEST_P(CashCrash, ABurstCutByAKilledServerIsBookedOnceWhenReplayedInFull) {
  auto first = std::make_unique<ServerProcess>(database_->url());
  Client c = working_client(demo_.owner.email, first->port());
  ASSERT_EQ(open_cash(c, "100").status, 200);

  // The burst an outbox sends after a long time offline: cash-ins, cash-outs and sales.
  const std::string at = packages::format_iso_time(system_now_ms());
  std::vector<std::pair<std::string, json>> burst;
  std::int64_t in = 0, out = 0, sales = 0;
  for (int i = 1; i <= 60; ++i) {
    const std::string amount = std::to_string(i) + ".25";
    const std::int64_t minor = i * 100 + 25;
    if (i % 3 == 0) {
      burst.push_back({kCash + "/collect", replay(sale_body(json::array({tender(4, amount), tender(5, "1.00")}), new_id()), at)});
      sales += minor;
    } else if (i % 3 == 1) {
      burst.push_back({kCash + "/movements", replay(movement_body("IN", amount, "bozuk para", new_id()), at)});
      in += minor;
    } else {
      burst.push_back({kCash + "/movements", replay(movement_body("OUT", amount, "tedarikçi", new_id()), at)});
      out += minor;
    }
  }

  // Six senders; the server is killed once a third of the burst was answered.
  std::mutex mu;
  std::condition_variable cv;
  std::size_t answered = 0, stopped = 0;
  std::vector<std::thread> senders;
  constexpr std::size_t kSenders = 6;
  for (std::size_t t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      Client own = c;
      for (std::size_t i = t; i < burst.size(); i += kSenders) {
        try {
          auto a = own.post(burst[i].first, burst[i].second);
          EXPECT_EQ(a.status, 200) << a.body;
          std::lock_guard lock(mu);
          ++answered;
          cv.notify_all();
        } catch (const std::exception&) {
          break;  // the server is gone
        }
      }
      std::lock_guard lock(mu);
      ++stopped;
      cv.notify_all();
    });
  }
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return answered >= burst.size() / 3 || stopped == kSenders; });
  }
  first->kill_hard();
  for (auto& s : senders) s.join();

  // Back up: everything is sent again, twice at once for good measure.
  ServerProcess second(database_->url());
  Client again(second.port());
  again.cookies = c.cookies;
  std::vector<std::pair<std::string, json>> replayed = burst;
  replayed.insert(replayed.end(), burst.begin(), burst.end());
  for (const auto& a : all_at_once(again, replayed)) ASSERT_EQ(a.status, 200) << a.body;

  const json session = again.get(kCash).body_json()["session"];
  EXPECT_EQ(session["inMinor"], in);
  EXPECT_EQ(session["outMinor"], out);
  EXPECT_EQ(session["salesMinor"], sales);
  EXPECT_EQ(session["expectedMinor"], 10000 + in - out + sales);
  const json ledger = again.get(kCash + "/ledger").body_json();
  EXPECT_EQ(ledger["entries"].size(), burst.size() + 1);
  EXPECT_EQ(ledger["entries"].back()["balanceMinor"], session["expectedMinor"]);
}

INSTANTIATE_TEST_SUITE_P(Databases, CashCrash, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
