/*
 * Serves the cash-drawer API under one base path. Each handler reads the JSON body or query and
 * checks ids, amounts and texts. It then calls the cash store with the drawer (restaurant and
 * branch from the request scope) and an actor made of the user's display name and role code.
 * Mutating calls carry a requestId and, for offline replays, the time the device reports, both
 * built by request_of. Results are rendered with state_json, counts_json or settings_answer and
 * sent through answer. Per-role permissions are not checked here; the role code travels to the
 * store functions with each call.
 */
#include "cash/cash_routes.h"

#include <cctype>

#include "auth/accounts.h"
#include "cash/amount.h"
#include "cash/cash_store.h"
#include "http/json_body.h"
#include "http/text.h"
#include "packages/iso_time.h"

namespace velmor::cash {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;

namespace {

const std::string kCash = "/auth/business/cash";
// Used for the open, movement, close, interim count and settings posts; sale posts get
// kSaleBodyLimit.
constexpr std::size_t kSmallBodyLimit = 64 * 1024;
// A sale carries its lines, cancellations and guest check.
constexpr std::size_t kSaleBodyLimit = 1024 * 1024;
// Passed with kInvalid to parse_json_object for every body.
constexpr int kMaxDepth = 32;
// Counted in UTF-8 characters through utf8_length, not in bytes; the same holds for kMaxTextChars.
constexpr std::size_t kMaxRequestIdChars = 100;
constexpr std::size_t kMaxTextChars = 500;
// Turkey keeps UTC+3 all year; history dates are its calendar days.
constexpr std::int64_t kIstanbulOffsetMs = 3 * 3600 * 1000;
// Added to the last day's start in get_history, so the end date is included whole.
constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

// The texts sent back with HttpError; kTextTooLong names 500, so it must follow kMaxTextChars.
const char* const kInvalid = "Geçersiz istek.";
const char* const kInvalidAmount = "Geçerli bir tutar girin.";
const char* const kInvalidRequestId = "Geçersiz işlem numarası.";
const char* const kInvalidDirection = "Geçersiz işlem yönü.";
const char* const kTextTooLong = "Açıklama en fazla 500 karakter olabilir.";
const char* const kInvalidRange = "Geçerli bir tarih aralığı girin.";
const char* const kReversedRange = "Başlangıç tarihi bitişten sonra olamaz.";
const char* const kInvalidSettings = "Geçersiz kasa ayarları.";

// A scope without a branch maps to an empty branch id here, while state_json reports such a branch
// as null.
Drawer drawer_of(const RequestContext& ctx) { return {ctx.restaurant_id(), ctx.scope().branch_id.value_or("")}; }

Names names(app::Services& s, const RequestContext& ctx) {
  return names_of(s.db, ctx.principal->user_id, ctx.restaurant_id(), ctx.scope().branch_id);
}

// json_response supplies the status and headers. The body is then replaced with the ojson text,
// and prepare_payload must run after that so the length headers match the new body.
Response answer(const ojson& body) {
  Response res = http::json_response(Status::ok, http::json::object());
  res.body() = body.dump();
  res.prepare_payload();
  return res;
}

ojson body_of(const RequestContext& ctx) { return http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalid); }

// PostgreSQL stores no NUL character in text.
bool storable(const std::string& text) { return text.find('\0') == std::string::npos; }

// requestId must be a non-empty string of at most 100 characters without NUL; anything else,
// including a number, throws kInvalidRequestId.
Request request_of(const ojson& body, std::int64_t now) {
  Request r;
  auto id = body.find("requestId");
  if (id == body.end() || !id->is_string() || id->get<std::string>().empty() ||
      http::utf8_length(id->get<std::string>()) > kMaxRequestIdChars || !storable(id->get<std::string>())) {
    throw HttpError(Status::bad_request, kInvalidRequestId);
  }
  r.id = id->get<std::string>();
  auto replay = body.find("offlineReplay");
  // Only a JSON true counts; the string "true" or a missing key means a live request.
  r.replay = replay != body.end() && replay->is_boolean() && replay->get<bool>();
  r.at = now;
  // A replay happened when the device says, unless that cannot be read or lies ahead.
  auto occurred = body.find("occurredAt");
  // Example: with offlineReplay true and occurredAt ten minutes back, r.at is that moment; without
  // offlineReplay, occurredAt is ignored.
  if (r.replay && occurred != body.end() && occurred->is_string()) {
    auto at = packages::parse_iso_time(occurred->get<std::string>());
    if (at && *at <= now) r.at = *at;
  }
  return r;
}

// The amount must be a JSON string, so a bare number such as 12.5 is refused; zero passes here,
// and each caller decides whether it is allowed.
std::int64_t amount_of(const ojson& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw HttpError(Status::bad_request, kInvalidAmount);
  auto minor = parse_amount(it->get<std::string>());
  if (!minor) throw HttpError(Status::bad_request, kInvalidAmount);
  return *minor;
}

// A trimmed free text; absent or null reads as empty.
std::string text_of(const ojson& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return "";
  // The NUL test runs on the untrimmed text and the length limit on the trimmed one.
  if (!it->is_string() || !storable(it->get<std::string>())) throw HttpError(Status::bad_request, kInvalid);
  auto text = http::trimmed(it->get<std::string>());
  if (http::utf8_length(text) > kMaxTextChars) throw HttpError(Status::bad_request, kTextTooLong);
  return text;
}

std::string iso(std::int64_t ms) { return packages::format_iso_time(ms); }

// session is JSON null when the state has no open session.
ojson state_json(const State& state, const Names& n, const RequestContext& ctx) {
  ojson session = nullptr;
  if (state.session) {
    const auto& s = *state.session;
    ojson movements = ojson::array();
    for (const auto& m : s.movements) {
      movements.push_back({{"id", m.id},
                           {"direction", m.in ? "IN" : "OUT"},
                           {"amountMinor", m.amount_minor},
                           {"description", m.description},
                           {"createdByName", m.created_by},
                           {"createdAt", iso(m.created_at)}});
    }
    session = {{"id", s.id},
               {"openedByName", s.opened_by},
               {"openedAt", iso(s.opened_at)},
               {"openingMinor", s.figures.opening},
               {"salesMinor", s.figures.sales},
               {"refundsMinor", s.figures.refunds},
               {"inMinor", s.figures.in},
               {"outMinor", s.figures.out},
               {"expectedMinor", s.figures.expected()},
               {"movements", std::move(movements)}};
  }
  const auto& rules = state.settings;
  return {{"branchId", ctx.scope().branch_id ? ojson(*ctx.scope().branch_id) : ojson(nullptr)},
          {"branchName", n.branch},
          {"operatorName", n.user},
          {"session", std::move(session)},
          {"rules",
           {{"registerActive", rules.is_active},
            {"blockSaleWithoutCash", rules.block_sale_without_cash},
            {"requireDifferenceNote", rules.require_difference_note},
            {"requireMovementDescription", rules.require_movement_description}}},
          {"alerts", state.alerts}};
}

// differenceMinor is counted minus expected: expected 10000 and counted 9500 give -500, a
// shortage. allowed is added only for the listing route.
ojson counts_json(const InterimCounts& counts, bool with_allowed) {
  ojson list = ojson::array();
  for (const auto& c : counts.counts) {
    list.push_back({{"id", c.id},
                    {"createdAt", iso(c.created_at)},
                    {"countedBy", c.counted_by},
                    {"expectedMinor", c.expected_minor},
                    {"countedMinor", c.counted_minor},
                    {"differenceMinor", c.counted_minor - c.expected_minor},
                    {"note", c.note}});
  }
  ojson out = {{"counts", std::move(list)}};
  if (with_allowed) out["allowed"] = counts.allowed;
  return out;
}

// canEdit comes from the stored settings and the caller's role code; roles lists every code from
// role_codes with its display name.
ojson settings_answer(const StoredSettings& stored, const Names& n, const std::string& role_code) {
  ojson roles = ojson::array();
  for (const auto& code : role_codes()) roles.push_back({{"code", code}, {"name", auth::role_display_name(code)}});
  ojson out = {{"version", stored.version},
               {"saved", stored.saved},
               {"canEdit", allowed(stored.settings, "editSettings", role_code)},
               {"businessName", n.business},
               {"branchName", n.branch},
               {"openSession", stored.open_session},
               {"roles", std::move(roles)}};
  // A named copy: items() of a temporary would outlive the json it walks.
  const ojson settings = settings_json(stored.settings);
  // Settings keys are copied last, so one named like an earlier key would replace it.
  for (auto& [key, value] : settings.items()) out[key] = value;
  return out;
}

// The receipt code the interface shows for a sale: the last six characters of its id
// without hyphens, in upper case.
std::string receipt_code(const std::string& request_id) {
  // Example: "1a2b3c4d-5e6f-7a8b" loses its hyphens, turns upper case and ends as "6F7A8B"; ids of
  // six characters or fewer are returned whole.
  std::string plain;
  for (char c : request_id)
    if (c != '-') plain.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return plain.size() > 6 ? plain.substr(plain.size() - 6) : plain;
}

Response get_state(app::Services& s, RequestContext& ctx) {
  return answer(state_json(current_state(s.db, drawer_of(ctx), s.now()), names(s, ctx), ctx));
}

// The requestId is checked before the opening amount, so a body wrong in both reports the request
// id; zero is accepted as an opening.
Response post_open(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  const auto now = s.now();
  const auto request = request_of(body, now);
  const auto opening = amount_of(body, "openingAmount");
  const auto n = names(s, ctx);
  auto state = open_session(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, request, opening, now);
  return answer(state_json(state, n, ctx));
}

Response post_movement(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  const auto now = s.now();
  const auto request = request_of(body, now);
  auto direction = body.find("direction");
  // Comparing with "IN" and "OUT" also refuses non-string values, which equal neither.
  if (direction == body.end() || (*direction != "IN" && *direction != "OUT")) {
    throw HttpError(Status::bad_request, kInvalidDirection);
  }
  MovementInput m{*direction == "IN", amount_of(body, "amount"), text_of(body, "description")};
  // Movements must be positive; the direction alone carries the sign.
  if (m.amount_minor <= 0) throw HttpError(Status::bad_request, kInvalidAmount);
  const auto n = names(s, ctx);
  auto state = record_movement(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, request, m, now);
  return answer(state_json(state, n, ctx));
}

Response post_close(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  const auto now = s.now();
  const auto request = request_of(body, now);
  const auto counted = amount_of(body, "countedAmount");
  const auto note = text_of(body, "differenceNote");
  const auto n = names(s, ctx);
  auto state = close_session(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, request, counted, note, now);
  return answer(state_json(state, n, ctx));
}

Response post_collect(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  const auto now = s.now();
  const auto request = request_of(body, now);
  // The sale itself is read by read_sale_request, which is given the request id.
  Sale sale{read_sale_request(body, request.id), ctx.scope().branch_id, {}};
  const auto table = sale.request.sale.value("tableName", "");
  // With tableName "T4" the reference reads "T4 · " plus the receipt code; without a table it is
  // the code alone.
  sale.reference = (table.empty() ? "" : table + " · ") + receipt_code(request.id);
  const auto n = names(s, ctx);
  auto state = collect(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, request, sale, now);
  return answer(state_json(state, n, ctx));
}

Response get_interim_counts(app::Services& s, RequestContext& ctx) {
  return answer(counts_json(interim_counts(s.db, drawer_of(ctx)), true));
}

Response post_interim_count(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  const auto now = s.now();
  const auto request = request_of(body, now);
  const auto counted = amount_of(body, "countedAmount");
  const auto note = text_of(body, "note");
  const auto n = names(s, ctx);
  // Only request.id is passed on, so an offline replay's reported time plays no part in an interim
  // count.
  auto counts = record_interim_count(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, request.id, counted, note, now);
  return answer(counts_json(counts, false));
}

Response get_settings(app::Services& s, RequestContext& ctx) {
  return answer(settings_answer(load_settings(s.db, drawer_of(ctx)), names(s, ctx), ctx.scope().role_code));
}

Response post_settings(app::Services& s, RequestContext& ctx) {
  const auto body = body_of(ctx);
  auto version = body.find("version");
  // version must be a non-negative integer before read_settings looks at the rest of the body.
  if (version == body.end() || !version->is_number_integer() || version->get<std::int64_t>() < 0) {
    throw HttpError(Status::bad_request, kInvalidSettings);
  }
  const auto settings = read_settings(body);
  const auto n = names(s, ctx);
  auto saved = save_settings(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, version->get<std::int64_t>(),
                             settings, s.now());
  return answer(settings_answer(saved, n, ctx.scope().role_code));
}

// "2025-03-14" → the first millisecond of that day in Istanbul.
std::optional<std::int64_t> day_start(const std::string& date) {
  // Only the ten-character form is tried. The day is read as UTC midnight and shifted back three
  // hours, so it begins at 21:00 UTC of the day before.
  if (date.size() != 10) return std::nullopt;
  auto at = packages::parse_iso_time(date + "T00:00:00Z");
  if (!at) return std::nullopt;
  return *at - kIstanbulOffsetMs;
}

Response get_history(app::Services& s, RequestContext& ctx) {
  auto from = ctx.query.find("from");
  auto to = ctx.query.find("to");
  std::optional<std::int64_t> start, end;
  if (from != ctx.query.end()) start = day_start(from->second);
  if (to != ctx.query.end()) end = day_start(to->second);
  // A missing parameter and an unreadable date both give kInvalidRange.
  if (!start || !end) throw HttpError(Status::bad_request, kInvalidRange);
  if (*start > *end) throw HttpError(Status::bad_request, kReversedRange);
  const auto n = names(s, ctx);
  ojson sessions = ojson::array();
  int balanced = 0, shortage = 0, surplus = 0;
  // The end passed to history is the start of the day after to, so from equal to to asks for that
  // one day.
  for (const auto& c : history(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, *start, *end + kDayMs)) {
    // A zero difference is balanced, a negative one a shortage and a positive one a surplus.
    const auto difference = c.difference();
    (difference == 0 ? balanced : difference < 0 ? shortage : surplus)++;
    sessions.push_back({{"id", c.id},
                        {"openedAt", iso(c.opened_at)},
                        {"closedAt", iso(c.closed_at)},
                        {"openedBy", c.opened_by},
                        {"closedBy", c.closed_by},
                        {"openingMinor", c.opening_minor},
                        {"expectedMinor", c.expected_minor},
                        {"countedMinor", c.counted_minor},
                        {"differenceMinor", difference},
                        {"differenceNote", c.difference_note}});
  }
  const auto total = static_cast<int>(sessions.size());
  return answer({{"sessions", std::move(sessions)},
                 {"summary", {{"total", total}, {"balanced", balanced}, {"shortage", shortage}, {"surplus", surplus}}}});
}

Response get_ledger(app::Services& s, RequestContext& ctx) {
  std::optional<std::string> session_id;
  auto given = ctx.query.find("sessionId");
  // An empty sessionId is treated as none; which session the ledger then shows is decided by
  // ledger.
  if (given != ctx.query.end() && !given->second.empty()) session_id = given->second;
  const auto n = names(s, ctx);
  const auto l = ledger(s.db, drawer_of(ctx), {n.user, ctx.scope().role_code}, session_id);
  ojson entries = ojson::array();
  for (const auto& e : l.entries) {
    entries.push_back({{"id", e.id},
                       {"type", e.type},
                       {"description", e.description},
                       {"user", e.user},
                       {"amountMinor", e.amount_minor},
                       {"balanceMinor", e.balance_minor},
                       {"createdAt", iso(e.created_at)}});
  }
  ojson out = ojson::object();
  // sessionId and status appear only when the ledger names a session; the figures are always sent.
  if (l.session_id) {
    out["sessionId"] = *l.session_id;
    out["status"] = l.open ? "OPEN" : "CLOSED";
  }
  out["openingMinor"] = l.figures.opening;
  out["salesMinor"] = l.figures.sales;
  out["inMinor"] = l.figures.in;
  out["outMinor"] = l.figures.out;
  out["balanceMinor"] = l.figures.expected();
  out["entries"] = std::move(entries);
  return answer(out);
}

}  // namespace

// The handlers capture services by reference, so services must outlive the router.
void register_cash_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  // Every role reaches the drawer; what each may do with it is the drawer's own
  // per-role permissions (cash settings), checked in the handlers.
  const std::vector<std::string> every_role = {"garson", "kurye", "mutfak"};
  const http::RouteOptions small{.body_limit = kSmallBodyLimit, .roles = every_role};
  const http::RouteOptions sale{.body_limit = kSaleBodyLimit, .roles = every_role};
  // Read routes set no body limit and keep the router's default.
  const http::RouteOptions read{.roles = every_role};
  router.add(Verb::get, kCash, read, [&s](RequestContext& c) { return get_state(s, c); });
  router.add(Verb::post, kCash + "/open", small, [&s](RequestContext& c) { return post_open(s, c); });
  router.add(Verb::post, kCash + "/movements", small, [&s](RequestContext& c) { return post_movement(s, c); });
  router.add(Verb::post, kCash + "/close", small, [&s](RequestContext& c) { return post_close(s, c); });
  router.add(Verb::post, kCash + "/collect", sale, [&s](RequestContext& c) { return post_collect(s, c); });
  router.add(Verb::get, kCash + "/interim-counts", read, [&s](RequestContext& c) { return get_interim_counts(s, c); });
  router.add(Verb::post, kCash + "/interim-count", small, [&s](RequestContext& c) { return post_interim_count(s, c); });
  router.add(Verb::get, kCash + "/settings", read, [&s](RequestContext& c) { return get_settings(s, c); });
  router.add(Verb::post, kCash + "/settings", small, [&s](RequestContext& c) { return post_settings(s, c); });
  router.add(Verb::get, kCash + "/history", read, [&s](RequestContext& c) { return get_history(s, c); });
  router.add(Verb::get, kCash + "/ledger", read, [&s](RequestContext& c) { return get_ledger(s, c); });
}

}  // namespace velmor::cash
