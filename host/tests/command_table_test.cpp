#include <gtest/gtest.h>

#include "core/command_table.h"
#include "core/host_commands.h"

namespace velmor {
namespace {

// A stand-in with the argument shape of print_raw, so the bridge's checks are
// tested apart from the print transport.
CommandTable table_with_print_shape() {
  CommandTable table;
  table.add("print_like", RunsOn::Worker, [](const CommandArgs& args) {
    auto connection = args.text("connection");
    auto address = args.text("address");
    auto port = args.port("port");
    auto data = args.bytes("data");
    return CommandResult::success("{\"port\":" + std::to_string(port) + ",\"bytes\":" +
                                  std::to_string(data.size()) + "}");
  });
  return table;
}

struct ArgCase {
  const char* args;
  bool ok;
  const char* expected;  // result JSON, or a word the failure must contain
};

TEST(CommandArguments, ChecksEachArgumentByName) {
  const ArgCase cases[] = {
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100,"data":[27,64]})", true, R"({"port":9100,"bytes":2})"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":0,"data":[]})", true, R"({"port":0,"bytes":0})"},
      {R"({"connection":"tcp","address":"a","port":65535,"data":[255]})", true, R"({"port":65535,"bytes":1})"},
      {R"({"connection":"tcp","address":"a","port":9100.0,"data":[0]})", true, R"({"port":9100,"bytes":1})"},
      {R"({"connection":"tcp","address":"127.0.0.1","data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":null,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":70000,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":-1,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100.5,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":"9100","data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":1e300,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":18446744073709551615,"data":[1]})", false, "“port”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100,"data":[256]})", false, "“data”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100,"data":[-1]})", false, "“data”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100,"data":"AAA="})", false, "“data”"},
      {R"({"connection":"tcp","address":"127.0.0.1","port":9100,"data":[1,"2"]})", false, "“data”"},
      {R"({"connection":"tcp","address":42,"port":9100,"data":[1]})", false, "“address”"},
      {R"({"address":"127.0.0.1","port":9100,"data":[1]})", false, "“connection”"},
      {R"([1,2])", false, "JSON"},
      {R"({"connection":)", false, "JSON"},
  };
  auto table = table_with_print_shape();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto result = dispatch(table, "print_like", c.args);
    EXPECT_EQ(result.ok, c.ok) << result.text;
    if (c.ok) {
      EXPECT_EQ(result.text, c.expected);
    } else {
      EXPECT_NE(result.text.find(c.expected), std::string::npos) << result.text;
      EXPECT_NE(result.text.find("print_like"), std::string::npos) << "failure names the command: " << result.text;
    }
  }
}

TEST(CommandArguments, KeepsKeyOrderAndReadsFlags) {
  CommandArgs args("x", R"({"z":1,"a":true,"m":"t"})");
  std::string order;
  for (const auto& [key, _] : args.object().items()) order += key;
  EXPECT_EQ(order, "zam");
  EXPECT_TRUE(args.flag("a"));
  EXPECT_THROW(args.flag("m"), ArgumentError);
  EXPECT_THROW(args.text("missing"), ArgumentError);
}

TEST(CommandArguments, EmptyOrNullArgumentsMeanNone) {
  for (const char* text : {"", "  ", "null", "{}"}) {
    CommandArgs args("x", text);
    EXPECT_TRUE(args.object().empty()) << text;
  }
}

TEST(CommandTable, UnknownOrMiscasedNameFailsAndNamesIt) {
  CommandTable table;
  register_host_commands(table);
  for (const char* name : {"no_such_command", "Device_Hostname", ""}) {
    auto result = dispatch(table, name, "{}");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.text.find(std::string("“") + name + "”"), std::string::npos) << result.text;
  }
  // The table still answers afterwards.
  EXPECT_TRUE(dispatch(table, "device_hostname", "{}").ok);
}

TEST(CommandTable, ExceptionsBecomeFailures) {
  CommandTable table;
  table.add("boom", RunsOn::WindowThread, [](const CommandArgs&) -> CommandResult {
    throw std::runtime_error("disk yok");
  });
  auto result = dispatch(table, "boom", "{}");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.text.find("boom"), std::string::npos);
  EXPECT_NE(result.text.find("disk yok"), std::string::npos);
}

TEST(CommandTable, EveryHostCommandIsPresentWithItsThread) {
  CommandTable table;
  register_host_commands(table);
  const std::pair<const char*, RunsOn> expected[] = {
      {"print_raw", RunsOn::Worker},
      {"list_printers", RunsOn::Worker},
      {"device_hostname", RunsOn::WindowThread},
      {"callerid_start", RunsOn::WindowThread},
      {"callerid_stop", RunsOn::WindowThread},
      {"callerid_status", RunsOn::WindowThread},
      {"callerid_soft_test", RunsOn::WindowThread},
  };
  for (const auto& [name, runs_on] : expected) {
    const Command* command = table.find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs_on, runs_on) << name;
  }
}

TEST(CommandTable, EventsReachTheSink) {
  CommandTable table;
  std::vector<std::pair<std::string, std::string>> seen;
  table.emit("ignored:before", "1");  // no sink yet: dropped, no crash
  table.set_event_sink([&](const std::string& e, const std::string& p) { seen.emplace_back(e, p); });
  table.emit("callerid:status", R"({"running":false})");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "callerid:status");
}

}  // namespace
}  // namespace velmor
