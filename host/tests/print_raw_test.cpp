// print_raw over TCP against a fake printer that really listens on 127.0.0.1,
// plus the checks that come before any connection.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/print_commands.h"
#include "core/print_raw.h"
#include "core/tcp_printer.h"
#include "fake_printer.h"

namespace velmor {
namespace {

using testing::FakePrinter;

// The i*31 sequence alone repeats every 256 bytes. Adding i/251 shifts it once every 251 bytes, so
// a chunk delivered twice or in the wrong place does not line up with the expected bytes.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

// More than the kernel will buffer between two loopback sockets.
constexpr std::size_t kBeyondBuffers = 64 * 1024 * 1024;

// A host name that glibc rejects before asking any name server: one label is
// longer than 63 characters.
const std::string kUnresolvableName = std::string(64, 'x') + ".invalid";

class PrintRawTest : public ::testing::Test {
 protected:
  // cupsSetServer(nullptr) makes CUPS drop any cached server and take the default again, which now
  // comes from CUPS_SERVER.
  void SetUp() override {
    // The spooler path must never reach a CUPS server of this machine.
    setenv("CUPS_SERVER", "/nonexistent/velmor-test/cups.sock", 1);
    cupsSetServer(nullptr);
  }
};

TEST_F(PrintRawTest, FailureTextsBeforeAndWithoutAPrinter) {
  const int closed = FakePrinter::closed_port();
  struct Case {
    const char* what;
    PrintRequest request;
    std::string expected;
  };
  // The texts are the exact user messages. Empty data and 2,000,001 bytes are both refused, so
  // 2,000,000 is the largest accepted size. Only lower-case "network" takes the TCP path, while
  // "Network", "usb", "bluetooth" and "windows" go to the spooler, which fails to connect here.
  // Addresses and names are trimmed before use and before they appear in a message, and a name
  // holding a NUL is echoed whole, not cut at the NUL.
  const std::vector<Case> cases = {
      {"empty data", {"network", "127.0.0.1", closed, {}}, "Yazdırılacak veri geçersiz."},
      {"one byte too many", {"network", "127.0.0.1", closed, std::vector<std::uint8_t>(2'000'001, 1)},
       "Yazdırılacak veri geçersiz."},
      {"empty data on the spooler path", {"usb", "", 9100, {}}, "Yazdırılacak veri geçersiz."},
      {"refused, address trimmed", {"network", "  127.0.0.1 \t", closed, {1, 2, 3}},
       "Yazıcıya ulaşılamadı: 127.0.0.1:" + std::to_string(closed)},
      {"port 0", {"network", "127.0.0.1", 0, {1}}, "Yazıcıya ulaşılamadı: 127.0.0.1:0"},
      {"unknown host name", {"network", kUnresolvableName, 9100, {1}}, "Yazıcı adresi çözümlenemedi."},
      {"empty network address", {"network", "  ", 9100, {1}}, "Yazıcı adresi çözümlenemedi."},
      {"capital N is the spooler", {"Network", " 127.0.0.1 ", 9100, {1}},
       "Yazıcıya bağlanılamadı: 127.0.0.1"},
      {"usb without a name", {"usb", "   ", 9100, {1}}, "Yazıcı adı tanımlı değil."},
      {"bluetooth without a name", {"bluetooth", "", 9100, {1}}, "Yazıcı adı tanımlı değil."},
      {"windows without a spooler", {"windows", " Mutfak ", 9100, {1}},
       "Yazıcıya bağlanılamadı: Mutfak"},
      {"NUL inside the name", {"usb", std::string("Kasa\0Bar", 8), 9100, {1}},
       "Yazıcıya bağlanılamadı: " + std::string("Kasa\0Bar", 8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(print_raw(c.request).error, c.expected) << c.what;
  }
}

TEST_F(PrintRawTest, SizeLimitIsCheckedBeforeConnecting) {
  FakePrinter printer;
  // The printer is really listening, so a connection count of zero shows that the size check runs
  // before any connect.
  const PrintResult refused =
      print_raw({"network", "127.0.0.1", printer.port(), std::vector<std::uint8_t>(2'000'001, 7)});
  EXPECT_EQ(refused.error, "Yazdırılacak veri geçersiz.");
  EXPECT_EQ(printer.connections(), 0u);
}

TEST_F(PrintRawTest, BytesArriveIntact) {
  FakePrinter printer;
  // Every byte value, and the largest accepted print (written in many parts).
  std::vector<std::uint8_t> all_values(256);
  for (int i = 0; i < 256; ++i) all_values[i] = static_cast<std::uint8_t>(i);
  const std::vector<std::vector<std::uint8_t>> payloads = {{0x1B, 0x40}, all_values, pattern(2'000'000)};
  for (const auto& payload : payloads) {
    const PrintResult result = print_raw({"network", " 127.0.0.1 ", printer.port(), payload});
    EXPECT_TRUE(result.ok()) << result.error;
  }
  // jobs waits until all three connections have finished. The prints run one after another, so
  // connection order matches payload order and index i compares like with like.
  const auto jobs = printer.jobs(payloads.size());
  ASSERT_EQ(jobs.size(), payloads.size());
  for (std::size_t i = 0; i < payloads.size(); ++i) EXPECT_TRUE(jobs[i] == payloads[i]) << "job " << i;
}

TEST_F(PrintRawTest, HostNameIsResolved) {
  // Only the first address is tried, and machines differ in which loopback comes first.
  const Resolution localhost = resolve_system("localhost", 9100);
  ASSERT_FALSE(localhost.addresses.empty());
  FakePrinter printer(FakePrinter::Mode::Record, localhost.addresses.front().c_str());
  ASSERT_TRUE(print_raw({"network", "localhost", printer.port(), {'o', 'k'}}).ok());
  EXPECT_EQ(printer.jobs(1).at(0), (std::vector<std::uint8_t>{'o', 'k'}));
}

TEST_F(PrintRawTest, ConcurrentPrintsEachArriveWhole) {
  FakePrinter printer;
  std::vector<std::future<PrintResult>> running;
  std::vector<std::vector<std::uint8_t>> payloads;
  for (int i = 0; i < 4; ++i) {
    // Four 300,000-byte payloads that differ only in their first byte, each captured by value in
    // its own task.
    std::vector<std::uint8_t> payload = pattern(300'000);
    payload[0] = static_cast<std::uint8_t>(i);
    payloads.push_back(payload);
  }
  for (const auto& payload : payloads) {
    running.push_back(std::async(std::launch::async, [&printer, payload] {
      return print_raw({"network", "127.0.0.1", printer.port(), payload});
    }));
  }
  for (auto& r : running) EXPECT_TRUE(r.get().ok());
  auto jobs = printer.jobs(payloads.size());
  ASSERT_EQ(jobs.size(), payloads.size());
  // Concurrent prints connect in no fixed order, so both lists are sorted before they are
  // compared.
  std::sort(jobs.begin(), jobs.end());
  std::sort(payloads.begin(), payloads.end());
  EXPECT_TRUE(jobs == payloads);
}

TEST(TcpPrinterTest, ResolutionOutcomes) {
  FakePrinter printer;
  const std::vector<std::uint8_t> data = {1, 2, 3};
  // Makes a resolver that ignores host and port and always returns the given Resolution. {true,
  // {}} is a failed lookup, and {false, {}} is a lookup that found nothing.
  const auto resolver = [](Resolution answer) {
    return [answer](const std::string&, int) { return answer; };
  };
  struct Case {
    const char* what;
    Resolution answer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"lookup failed", {true, {}}, "Yazıcı adresi çözümlenemedi."},
      {"no address", {false, {}}, "Yazıcı adresi bulunamadı."},
      // Several addresses: only the first is tried, even when a later one works.
      {"first address unusable", {false, {"not-an-address", "127.0.0.1"}},
       "Yazıcıya ulaşılamadı: yazici.test:" + std::to_string(printer.port())},
      {"first address works", {false, {"127.0.0.1", "not-an-address"}}, ""},
  };
  for (const auto& c : cases) {
    // A refusal names the host given to print_tcp, not the address that was tried. Only the last
    // case connects, so the printer records exactly one job.
    EXPECT_EQ(print_tcp("yazici.test", printer.port(), data, {}, resolver(c.answer)).error, c.expected)
        << c.what;
  }
  EXPECT_EQ(printer.jobs(1).size(), 1u);
}

TEST(TcpPrinterTest, SystemResolverGivesNumericAddresses) {
  const Resolution literal = resolve_system("127.0.0.1", 9100);
  ASSERT_FALSE(literal.failed);
  EXPECT_EQ(literal.addresses.front(), "127.0.0.1");
  EXPECT_TRUE(resolve_system(kUnresolvableName, 9100).failed);
  // The name with an embedded NUL fails instead of being resolved only up to the NUL.
  EXPECT_TRUE(resolve_system(std::string("127.0.0.1\0evil", 14), 9100).failed);
}

TEST(TcpPrinterTest, PrinterThatNeverReadsHitsTheWriteTimeOut) {
  FakePrinter printer(FakePrinter::Mode::NeverRead);
  // Far larger than the socket buffers; a short time-out keeps the test quick.
  const TcpTimeouts timeouts{std::chrono::milliseconds(4000), std::chrono::milliseconds(200)};
  // The printer never reads and its receive buffer is 4096 bytes, so the 64 MiB write must stall,
  // and the failure comes from a time-out rather than from the data running out.
  const PrintResult result = print_tcp("127.0.0.1", printer.port(), pattern(kBeyondBuffers), timeouts);
  EXPECT_EQ(result.error, "Yazıcıya veri gönderilemedi.");
}

TEST(TcpPrinterTest, PrinterThatHangsUpFailsWithoutKillingTheHost) {
  FakePrinter printer(FakePrinter::Mode::HangUp);
  // Without MSG_NOSIGNAL this write would raise SIGPIPE and end the test run.
  const PrintResult result = print_tcp("127.0.0.1", printer.port(), pattern(kBeyondBuffers));
  EXPECT_EQ(result.error, "Yazıcıya veri gönderilemedi.");
}

TEST_F(PrintRawTest, CommandTableReadsTheArgumentsFirst) {
  FakePrinter printer;
  CommandTable table;
  register_print_commands(table);
  const std::string port = std::to_string(printer.port());

  // A successful print answers the JSON null and delivers the bytes of the data array unchanged.
  const CommandResult printed = dispatch(
      table, "print_raw",
      R"({"connection":"network","address":" 127.0.0.1 ","port":)" + port + R"(,"data":[27,64,0,255]})");
  EXPECT_TRUE(printed.ok) << printed.text;
  EXPECT_EQ(printed.text, "null");
  EXPECT_EQ(printer.jobs(1).at(0), (std::vector<std::uint8_t>{27, 64, 0, 255}));

  // Bad arguments fail before anything is sent.
  for (const std::string& args : std::vector<std::string>{
           R"({"connection":"network","address":"127.0.0.1","data":[1]})",
           R"({"connection":"network","address":"127.0.0.1","port":70000,"data":[1]})",
           R"({"connection":"network","address":"127.0.0.1","port":)" + port + R"(,"data":[256]})",
       }) {
    // The missing port, port 70000 and the data value 256 are refused while the arguments are
    // read, and each error text names the command.
    const CommandResult refused = dispatch(table, "print_raw", args);
    EXPECT_FALSE(refused.ok) << args;
    EXPECT_NE(refused.text.find("print_raw"), std::string::npos) << refused.text;
  }
  // Empty data passes argument reading but fails in print_raw's own check. The count stays at one
  // connection because no refusal connected.
  const CommandResult empty = dispatch(
      table, "print_raw", R"({"connection":"network","address":"127.0.0.1","port":)" + port + R"(,"data":[]})");
  EXPECT_EQ(empty.text, "Yazdırılacak veri geçersiz.");
  EXPECT_EQ(printer.connections(), 1u);

  // This test points CUPS at a server that does not exist.
  const CommandResult listed = dispatch(table, "list_printers", "{}");
  EXPECT_FALSE(listed.ok);
  EXPECT_EQ(listed.text, "Yazıcı listesi alınamadı.");
}

}  // namespace
}  // namespace velmor
