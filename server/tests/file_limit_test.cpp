// The server program at its open-file limit: started under `prlimit` with a cap
// above what the limit allows, flooded with connections until accept fails, it
// waits instead of retrying at once (its CPU time stays low), and answers
// /health again once the connections close.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support.h"

namespace velmor::test {
namespace {

// CPU time (user + system) the process has used so far.
std::chrono::milliseconds cpu_time(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after the command name
  std::string field;
  long long ticks[2] = {};
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) ticks[0] = std::stoll(field);
    if (i == 15) ticks[1] = std::stoll(field);
  }
  return std::chrono::milliseconds((ticks[0] + ticks[1]) * 1000 / sysconf(_SC_CLK_TCK));
}

// velmor-server serve under prlimit, its output read line by line.
class ServerProcess {
public:
  ServerProcess(const std::string& open_files, const std::vector<std::string>& settings) {
    dir_ = std::filesystem::temp_directory_path() / ("velmor-limit-" + random_suffix());
    std::filesystem::create_directories(dir_);
    std::vector<std::string> args = {"prlimit", "--nofile=" + open_files, VELMOR_SERVER_BINARY, "serve",
                                     "--listen", "127.0.0.1:0", "--database-url", "sqlite:" + (dir_ / "db").string(),
                                     "--static-dir", dir_.string()};
    args.insert(args.end(), settings.begin(), settings.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("prlimit", argv.data());
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    fclose(output_);
    std::filesystem::remove_all(dir_);
  }

  // Reads output until a line matches; gives the match (empty when the program ended first).
  std::smatch wait_for(const std::regex& pattern) {
    char line[4096];
    while (fgets(line, sizeof line, output_)) {
      lines_.emplace_back(line);
      std::smatch match;
      if (std::regex_search(lines_.back(), match, pattern)) return match;
    }
    return {};
  }

  pid_t pid() const { return pid_; }
  std::string output() const {
    std::string all;
    for (const auto& l : lines_) all += l;
    return all;
  }

private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  std::vector<std::string> lines_;  // kept: a match refers into them
};

TEST(FileLimit, AcceptWaitsAtTheOpenFileLimitAndHealthAnswersAfterwards) {
  ServerProcess server("64", {"--max-connections", "10000"});
  auto listening = server.wait_for(std::regex(R"(http://127\.0\.0\.1:(\d+)/)"));
  ASSERT_FALSE(listening.empty()) << server.output();
  const auto port = static_cast<unsigned short>(std::stoi(listening[1]));

  boost::asio::io_context io;
  std::vector<tcp::socket> flood;
  for (int i = 0; i < 120; ++i) {
    flood.emplace_back(io);
    flood.back().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  }
  ASSERT_FALSE(server.wait_for(std::regex("Yeni bağlantı kabul edilemiyor")).empty()) << server.output();

  // A server retrying accept at once burns a whole core over this second.
  const auto before = cpu_time(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto used = cpu_time(server.pid()) - before;
  EXPECT_LT(used, std::chrono::milliseconds(300)) << "CPU time at the file limit";

  flood.clear();
  Client c(port);
  EXPECT_EQ(c.get("/health").status, 200);
}

}  // namespace
}  // namespace velmor::test
