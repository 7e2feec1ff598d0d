/*
 * Checks how the device host name is chosen from COMPUTERNAME and HOSTNAME, first through the pure
 * hostname_from rule and then through the device_hostname command reached by dispatch on a
 * CommandTable. The second test changes the process environment and puts back only the variables
 * that were set when it began.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/command_table.h"
#include "core/hostname.h"

namespace velmor {
namespace {

TEST(DeviceHostname, FollowsTheVariableRule) {
  const std::string seventy(70, 'K');
  const std::string turkish_61 = std::string(59, 'a') + "ĞŞ";  // 61 characters, multi-byte at the cut
  // The rule the table pins down: COMPUTERNAME is trimmed and wins when it is not blank, and
  // HOSTNAME is used only when it is missing or blank. The result is cut to 60 characters, not
  // bytes, so 70 'K' gives 60 and the 61-character name keeps its 59 'a' and Ğ while dropping Ş
  // whole.
  struct Case {
    const char* computername;
    const char* hostname;
    std::optional<std::string> expected;
  } cases[] = {
      {"  KASA-1  ", nullptr, "KASA-1"},
      {"\tKASA 1\r\n", "other", "KASA 1"},
      {"", nullptr, std::nullopt},
      {"   ", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {"   ", " mutfak ", "mutfak"},
      {nullptr, "mutfak", "mutfak"},
      {"", "  ", std::nullopt},
      {seventy.c_str(), nullptr, std::string(60, 'K')},
      {turkish_61.c_str(), nullptr, std::string(59, 'a') + "Ğ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.computername ? c.computername : "<unset>") + " / " +
                 (c.hostname ? c.hostname : "<unset>"));
    EXPECT_EQ(hostname_from(c.computername, c.hostname), c.expected);
  }
}

TEST(DeviceHostname, CommandAnswersJsonAndNeverFails) {
  CommandTable table;
  register_hostname_command(table);
  const char* saved_computer = std::getenv("COMPUTERNAME");
  const char* saved_host = std::getenv("HOSTNAME");
  // Copied at once, since later setenv calls may overwrite what getenv returned.
  std::string restore_computer = saved_computer ? saved_computer : "";
  std::string restore_host = saved_host ? saved_host : "";

  setenv("COMPUTERNAME", " Kasa \"2\" ", 1);
  auto named = dispatch(table, "device_hostname", "{}");
  EXPECT_TRUE(named.ok);
  // The quotes inside the trimmed name come back escaped in a JSON string.
  EXPECT_EQ(named.text, R"("Kasa \"2\"")");

  setenv("COMPUTERNAME", "\xff\xfe", 1);  // not UTF-8: still an answer
  EXPECT_TRUE(dispatch(table, "device_hostname", "{}").ok);

  unsetenv("COMPUTERNAME");
  unsetenv("HOSTNAME");
  auto none = dispatch(table, "device_hostname", "null");
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.text, "null");

  // A variable that was unset at the start is left unset by the unsetenv calls above.
  if (saved_computer) setenv("COMPUTERNAME", restore_computer.c_str(), 1);
  if (saved_host) setenv("HOSTNAME", restore_host.c_str(), 1);
}

}  // namespace
}  // namespace velmor
