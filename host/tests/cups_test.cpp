// The Linux spooler path (CUPS) against a private cupsd that the test starts
// itself: its own folders and socket, and a raw backend that forwards the job
// to the fake network printer.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/print_raw.h"
#include "core/printers.h"
#include "fake_printer.h"

extern char** environ;

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::FakePrinter;

int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

class PrivateCupsd {
 public:
  PrivateCupsd() {
    char name[] = "/tmp/velmor-cups-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir_ = name;
    fs::permissions(dir_, fs::perms(0755));
    for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log", "bin/backend"}) {
      fs::create_directories(dir_ / sub);
    }
    fs::create_directory_symlink("/usr/lib/cups/daemon", dir_ / "bin/daemon");
    fs::create_directory_symlink("/usr/lib/cups/filter", dir_ / "bin/filter");
    const std::string d = dir_.string();
    write_file(dir_ / "conf/cupsd.conf",
               "Listen " + socket() + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
               "DefaultAuthType None\n<Policy default>\n<Limit All>\n</Limit>\n</Policy>\n",
               fs::perms(0644));
    write_file(dir_ / "conf/cups-files.conf",
               "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d +
                   "/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nServerBin " + d +
                   "/bin\nDataDir /usr/share/cups\nPrintcap " + d + "/printcap\nAccessLog " + d +
                   "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                   "/log/page_log\n",
               fs::perms(0644));
    // Mode 0700: cupsd runs it as root; it writes the job to 127.0.0.1:PORT.
    write_file(dir_ / "bin/backend/velmortest",
               "#!/bin/bash\n"
               "if [ $# -eq 0 ]; then echo 'direct velmortest \"Unknown\" \"Velmor test\"'; exit 0; fi\n"
               "port=${DEVICE_URI##*:}\n"
               "exec 3<>/dev/tcp/127.0.0.1/$port || exit 1\n"
               "cat \"${6:-/dev/stdin}\" >&3\n",
               fs::perms(0700));
    const std::string config = d + "/conf/cupsd.conf";
    const std::string files = d + "/conf/cups-files.conf";
    std::vector<char*> args = {const_cast<char*>("cupsd"), const_cast<char*>("-f"),
                               const_cast<char*>("-c"), const_cast<char*>(config.c_str()),
                               const_cast<char*>("-s"), const_cast<char*>(files.c_str()), nullptr};
    if (posix_spawnp(&pid_, "cupsd", nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && pid_ > 0 && !ready(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  ~PrivateCupsd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  std::string socket() const { return (dir_ / "cups.sock").string(); }

  bool ready() const {
    http_t* http = httpConnect2(socket().c_str(), 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                                1, 1000, nullptr);
    if (http == nullptr) return false;
    httpClose(http);
    return true;
  }

  bool add_queue(const std::string& name, int port) const {
    return run({"lpadmin", "-h", socket(), "-p", name, "-E", "-v",
                "velmortest://127.0.0.1:" + std::to_string(port)}) == 0;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

void use_cups_server(const std::string& socket) {
  setenv("CUPS_SERVER", socket.c_str(), 1);
  cupsSetServer(nullptr);
}

std::vector<std::uint8_t> receipt_bytes() {
  std::vector<std::uint8_t> bytes = {0x1B, 0x40, 0x1B, 0x74, 13};
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  for (int i = 0; i < 40'000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  bytes.insert(bytes.end(), {0x1D, 0x56, 0x00});
  return bytes;
}

TEST(CupsSpoolerTest, WithoutAServerTheQueueCannotBeOpened) {
  use_cups_server("/nonexistent/velmor-test/cups.sock");
  EXPECT_EQ(print_raw({"usb", " Kasa ", 9100, {1, 2}}).error, "Yazıcıya bağlanılamadı: Kasa");
  EXPECT_EQ(list_printers().error, "Yazıcı listesi alınamadı.");
}

TEST(CupsSpoolerTest, RawJobReachesThePrinterUnchanged) {
  if (geteuid() != 0 || run({"sh", "-c", "command -v cupsd >/dev/null"}) != 0) {
    GTEST_SKIP() << "needs root and cupsd (cups-daemon)";
  }
  FakePrinter printer;
  PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ready()) << "private cupsd did not start";
  use_cups_server(cupsd.socket());

  // No queues yet: an empty list, not a failure.
  const PrinterList none = list_printers();
  EXPECT_TRUE(none.ok()) << none.error;
  EXPECT_TRUE(none.names.empty());

  ASSERT_TRUE(cupsd.add_queue("Mutfak_Yazicisi", printer.port()));
  ASSERT_TRUE(cupsd.add_queue("Kasa", printer.port()));

  const std::vector<std::uint8_t> bytes = receipt_bytes();
  const PrintResult printed = print_raw({"windows", "  Mutfak_Yazicisi ", 9100, bytes});
  ASSERT_TRUE(printed.ok()) << printed.error;
  const auto jobs = printer.jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == bytes) << "got " << jobs[0].size() << " bytes";

  EXPECT_EQ(print_raw({"usb", "Olmayan Yazici", 9100, {1}}).error,
            "Yazıcıya bağlanılamadı: Olmayan Yazici");
  // A name that would change the request path is still just a missing queue.
  EXPECT_EQ(print_raw({"usb", "../admin", 9100, {1}}).error, "Yazıcıya bağlanılamadı: ../admin");

  // A queue that refuses new jobs: the job cannot be started.
  ASSERT_EQ(run({"cupsreject", "-h", cupsd.socket(), "Kasa"}), 0);
  EXPECT_EQ(print_raw({"usb", "Kasa", 9100, {1}}).error, "Yazdırma işi başlatılamadı.");

  const PrinterList listed = list_printers();
  ASSERT_TRUE(listed.ok()) << listed.error;
  EXPECT_EQ(listed.names, (std::vector<std::string>{"Kasa", "Mutfak_Yazicisi"}));
}

}  // namespace
}  // namespace velmor
