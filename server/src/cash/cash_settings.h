#pragma once
// The cash settings of a branch: defaults for a branch that never saved any, reading a
// saved (or sent) record with its validation, writing it back, and the role permissions.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor::cash {

using ojson = nlohmann::ordered_json;

// The permission keys, in the order the settings list them.
inline constexpr std::array<const char*, 6> kPermissionKeys = {"open",    "close",       "cashIn",
                                                                "cashOut", "viewHistory", "editSettings"};

// The role codes of a business, in the order the permission table shows them.
inline const std::vector<std::string>& role_codes() {
  static const std::vector<std::string> codes = {"owner", "kasa", "garson", "kurye", "mutfak"};
  return codes;
}

struct Settings {
  std::string register_name = "Ana Kasa";
  bool is_active = true;
  bool block_sale_without_cash = false;
  bool require_movement_description = true;
  bool require_difference_note = true;
  bool manager_approval_for_cash_out = false;
  std::int64_t manager_approval_threshold = 100000;
  bool allow_interim_count = true;
  bool package_cash_to_drawer = false;
  // permission key → role code → allowed
  std::map<std::string, std::map<std::string, bool>> permissions;
  bool shortage_alert = true;
  bool surplus_alert = true;
  bool high_cash_out_alert = false;
  std::int64_t high_cash_out_threshold = 200000;
  bool long_open_alert = true;
  int long_open_hours = 16;
  bool auto_print_closing = false;
  bool print_opening = false;
  std::string paper_width = "80";
};

// What a branch gets before anyone saves: the owner may do everything, the cashier
// ("kasa") everything but the settings, the other roles nothing.
Settings default_settings();

// The editable parts of a save request (or of a stored record); a refusal throws
// HttpError 400 with the text the settings page shows. The owner keeps editSettings.
Settings read_settings(const ojson& body);

// The editable parts as the settings answer and the store hold them.
ojson settings_json(const Settings& settings);

// Whether the role may do what the permission key names; the owner may always edit
// the settings.
bool allowed(const Settings& settings, const std::string& key, const std::string& role_code);

}  // namespace velmor::cash
