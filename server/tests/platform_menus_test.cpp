// The stand-in platforms' menus: each parses, carries both lists, and the command prints
// exactly what the server holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "packages/platform_menus.h"

namespace velmor::packages {
namespace {

// Runs the command through the shell and collects its standard output in 4096-byte reads until
// fread gives 0. A failed popen returns an empty string, so the comparison below fails instead of
// crashing. Standard error is not captured, which is why the getir call adds 2>&1.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Counts top-level products plus, for each category, its "items" if present and otherwise its
// "products". For example, 2 top-level products and categories with 3 items and 1 product give 6.
std::size_t product_count(const nlohmann::json& menu) {
  std::size_t n = menu["products"].size();
  for (const auto& category : menu["categories"])
    n += category.contains("items") ? category["items"].size() : category["products"].size();
  return n;
}

TEST(PlatformMenus, EachPlatformHasAMenuInItsOwnShape) {
  for (const char* platform : {"yemeksepeti", "trendyol", "migros"}) {
    SCOPED_TRACE(platform);
    auto text = stand_in_menu(platform);
    ASSERT_TRUE(text);
    auto menu = nlohmann::json::parse(*text);
    ASSERT_TRUE(menu["categories"].is_array());
    ASSERT_TRUE(menu["products"].is_array());
    EXPECT_GE(product_count(menu), 5u);
    EXPECT_EQ(run_command(std::string(VELMOR_SERVER_BINARY) + " platform-menu --platform " + platform), *text);
  }
  EXPECT_FALSE(stand_in_menu("getir"));
  EXPECT_EQ(run_command(std::string(VELMOR_SERVER_BINARY) + " platform-menu --platform getir 2>&1"),
            "Hata: --platform yemeksepeti, trendyol ya da migros olmalı\n");
}

}  // namespace
}  // namespace velmor::packages
