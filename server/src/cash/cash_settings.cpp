/*
 * Converts cash settings between the JSON the settings page sends and the Settings struct, and
 * answers permission questions. read_settings walks the body one section at a time through small
 * helpers. Each helper throws HttpError 400 on a missing or mistyped field, so a request is either
 * taken whole or refused. settings_json writes back the same nesting, so a stored record can go
 * through read_settings again. The owner's editSettings right is forced on when reading and
 * assumed by allowed, so no saved record can lock the owner out.
 */
#include "cash/cash_settings.h"

#include "cash/amount.h"
#include "http/message.h"
#include "http/text.h"

namespace velmor::cash {

using http::HttpError;
using http::Status;

namespace {

const char* const kInvalid = "Geçersiz kasa ayarları.";
const char* const kInvalidAmount = "Geçerli bir tutar girin.";
const char* const kInvalidHours = "1 ile 168 arasında olmalı.";
const char* const kInvalidName = "Kasa adı 1 ile 60 karakter arasında olmalı.";
constexpr std::size_t kMaxRegisterName = 60;

// Gives the named section. A missing key, or one holding something other than an object (null or
// an array, for example), refuses the whole request.
const ojson& part(const ojson& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_object()) throw HttpError(Status::bad_request, kInvalid);
  return *it;
}

// Only a JSON boolean passes; 1, 0 or the string "true" are refused with the general refusal.
bool flag(const ojson& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_boolean()) throw HttpError(Status::bad_request, kInvalid);
  return it->get<bool>();
}

// Checked whether or not its switch is on, as the page does.
std::int64_t amount(const ojson& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) throw HttpError(Status::bad_request, kInvalidAmount);
  // Amounts arrive as strings and come back as an integer in minor units. Anything parse_amount
  // rejects gets the amount refusal rather than the general one.
  auto minor = parse_amount(it->get<std::string>());
  if (!minor) throw HttpError(Status::bad_request, kInvalidAmount);
  return *minor;
}

int hours(const ojson& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) throw HttpError(Status::bad_request, kInvalidHours);
  const double value = it->get<double>();
  // The range test runs first, so the int casts only ever see values from 1 to 168. The last test
  // refuses fractions: 2.5 casts to 2, which differs from 2.5.
  if (value < 1 || value > 168 || value != static_cast<double>(static_cast<int>(value))) {
    throw HttpError(Status::bad_request, kInvalidHours);
  }
  return static_cast<int>(value);
}

// Runs after the permission table is read, so a body that sends false for the owner's editSettings
// still leaves the owner able to edit.
void force_owner_edit(Settings& s) { s.permissions["editSettings"]["owner"] = true; }

}  // namespace

Settings default_settings() {
  Settings s;
  // Fills a cell for every key and role. For example, kasa gets true for open but false for
  // editSettings, and garson gets false for all six keys.
  for (const char* key : kPermissionKeys) {
    for (const auto& role : role_codes()) {
      s.permissions[key][role] = role == "owner" || (role == "kasa" && std::string(key) != "editSettings");
    }
  }
  return s;
}

Settings read_settings(const ojson& body) {
  Settings s;
  const auto& general = part(body, "general");
  auto name = general.find("registerName");
  if (name == general.end() || !name->is_string()) throw HttpError(Status::bad_request, kInvalidName);
  // The name is trimmed before the check, so a name of only spaces counts as empty. The 60 limit
  // is measured with http::utf8_length, not in bytes.
  s.register_name = http::trimmed(name->get<std::string>());
  if (s.register_name.empty() || http::utf8_length(s.register_name) > kMaxRegisterName) {
    throw HttpError(Status::bad_request, kInvalidName);
  }
  s.is_active = flag(general, "isActive");

  const auto& rules = part(body, "rules");
  s.block_sale_without_cash = flag(rules, "blockSaleWithoutCash");
  s.require_movement_description = flag(rules, "requireMovementDescription");
  s.require_difference_note = flag(rules, "requireDifferenceNote");

  const auto& optional = part(body, "optionalRules");
  s.manager_approval_for_cash_out = flag(optional, "managerApprovalForCashOut");
  s.manager_approval_threshold = amount(optional, "managerApprovalThreshold");
  s.allow_interim_count = flag(optional, "allowInterimCount");

  // This flag sits at the top level of the body, not inside a section.
  s.package_cash_to_drawer = flag(body, "packageCashToDrawer");

  // Roles or keys we do not know are left out; a role not listed may not.
  const auto& permissions = part(body, "permissions");
  // Only the known keys and roles are walked, so extra entries in the body are ignored. A missing
  // key leaves that permission false for every role. A listed role holding a non-boolean is still
  // refused through flag.
  for (const char* key : kPermissionKeys) {
    auto& row = s.permissions[key];
    auto given = permissions.find(key);
    if (given != permissions.end() && !given->is_object()) throw HttpError(Status::bad_request, kInvalid);
    for (const auto& role : role_codes()) {
      row[role] = given != permissions.end() && given->contains(role) && flag(*given, role.c_str());
    }
  }
  force_owner_edit(s);

  const auto& notifications = part(body, "notifications");
  s.shortage_alert = flag(notifications, "shortageAlert");
  s.surplus_alert = flag(notifications, "surplusAlert");
  s.high_cash_out_alert = flag(notifications, "highCashOutAlert");
  s.high_cash_out_threshold = amount(notifications, "highCashOutThreshold");
  s.long_open_alert = flag(notifications, "longOpenAlert");
  s.long_open_hours = hours(notifications, "longOpenHours");

  const auto& printing = part(body, "printing");
  s.auto_print_closing = flag(printing, "autoPrintClosing");
  s.print_opening = flag(printing, "printOpening");
  auto width = printing.find("paperWidth");
  // Compared as JSON values, so only the strings "58" and "80" pass; the number 80 is refused.
  if (width == printing.end() || (*width != "58" && *width != "80")) throw HttpError(Status::bad_request, kInvalid);
  s.paper_width = width->get<std::string>();
  return s;
}

ojson settings_json(const Settings& s) {
  // Built through allowed, so every key and role appears, missing cells come out false and the
  // owner's editSettings comes out true.
  ojson permissions = ojson::object();
  for (const char* key : kPermissionKeys) {
    ojson row = ojson::object();
    for (const auto& role : role_codes()) row[role] = allowed(s, key, role);
    permissions[key] = std::move(row);
  }
  // Same nesting and key names that read_settings expects. Amounts go out as text because amount()
  // accepts nothing but strings.
  return {{"general", {{"registerName", s.register_name}, {"isActive", s.is_active}}},
          {"rules",
           {{"blockSaleWithoutCash", s.block_sale_without_cash},
            {"requireMovementDescription", s.require_movement_description},
            {"requireDifferenceNote", s.require_difference_note}}},
          {"optionalRules",
           {{"managerApprovalForCashOut", s.manager_approval_for_cash_out},
            {"managerApprovalThreshold", amount_text(s.manager_approval_threshold)},
            {"allowInterimCount", s.allow_interim_count}}},
          {"packageCashToDrawer", s.package_cash_to_drawer},
          {"permissions", std::move(permissions)},
          {"notifications",
           {{"shortageAlert", s.shortage_alert},
            {"surplusAlert", s.surplus_alert},
            {"highCashOutAlert", s.high_cash_out_alert},
            {"highCashOutThreshold", amount_text(s.high_cash_out_threshold)},
            {"longOpenAlert", s.long_open_alert},
            {"longOpenHours", s.long_open_hours}}},
          {"printing",
           {{"autoPrintClosing", s.auto_print_closing},
            {"printOpening", s.print_opening},
            {"paperWidth", s.paper_width}}}};
}

// The owner exception is checked before the table, so it holds even for a record with no
// editSettings row. Unknown keys and roles are refused.
bool allowed(const Settings& s, const std::string& key, const std::string& role_code) {
  if (key == "editSettings" && role_code == "owner") return true;
  auto row = s.permissions.find(key);
  if (row == s.permissions.end()) return false;
  auto cell = row->second.find(role_code);
  return cell != row->second.end() && cell->second;
}

}  // namespace velmor::cash
