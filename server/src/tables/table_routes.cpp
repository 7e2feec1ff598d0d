/*
 * Serves a restaurant's table layout and tickets over HTTP: GET returns everything stored, PUT
 * replaces the layout, and POST applies a batch of ticket changes, each only on the revision the
 * client based it on. Bodies are parsed with a depth bound, checked key by key with small
 * predicate helpers, and passed to the table store as JSON text. Stored JSON texts are spliced
 * into responses without being parsed again. A successful save signals a "tables" change for the
 * restaurant; a stale revision answers 409 with the server's copies so the client can merge and
 * resend.
 */
#include "tables/table_routes.h"
#include "http/ids.h"
#include "http/json_body.h"
#include "http/money.h"

#include <limits>
#include <set>

#include "packages/iso_time.h"
#include "tables/table_store.h"
#include "tables/ticket_limits.h"

namespace velmor::tables {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;
using ojson = nlohmann::ordered_json;

namespace {

// 50 tickets of a busy evening, with room to spare.
constexpr std::size_t kTicketsBodyLimit = 4 * 1024 * 1024;
// Layout bodies get their own bound, sized for up to kMaxZones zones of kMaxTablesPerZone tables.
constexpr std::size_t kLayoutBodyLimit = 2 * 1024 * 1024;
// A POST with more changes than this is refused with 400, not split.
constexpr std::size_t kMaxBatch = 50;
constexpr std::size_t kMaxZones = 200;
constexpr std::size_t kMaxTablesPerZone = 500;
constexpr std::size_t kMaxLines = 1000;
constexpr std::size_t kMaxCancelled = 200;
constexpr std::size_t kMaxId = 100;
constexpr std::size_t kMaxName = 200;
// Units on one line, and guests at one table: anything above is damaged input.
// Tickets and layouts nest four levels; anything far deeper is not one of them.
constexpr int kMaxDepth = 16;

const char* const kInvalidLayout = "Geçersiz masa düzeni.";
const char* const kInvalidChanges = "Geçersiz adisyon değişikliği.";

// A non-string fails before http::is_id is called, so get_ref never sees another type.
bool is_id(const ojson& value) { return value.is_string() && http::is_id(value.get_ref<const std::string&>(), kMaxId); }

bool is_name(const ojson& value) {
  // kMaxName counts characters but the test is on bytes, so four bytes per character are allowed:
  // 200 characters → 800 bytes.
  return value.is_string() && value.get_ref<const std::string&>().size() <= kMaxName * 4;  // UTF-8 bytes
}

// has needs the key present and passing the test; optional below also accepts a missing key or
// null.
bool has(const ojson& object, const char* key, bool (*test)(const ojson&)) {
  auto it = object.find(key);
  return it != object.end() && test(*it);
}

bool optional(const ojson& object, const char* key, bool (*test)(const ojson&)) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() || test(*it);
}

bool is_string(const ojson& value) { return value.is_string(); }
bool is_bool(const ojson& value) { return value.is_boolean(); }
// Line prices call http::is_lira with true, amounts (cancelled records, discount) without it; what
// that flag admits is decided in http::is_lira.
bool is_price(const ojson& value) { return http::is_lira(value, true); }
bool is_amount(const ojson& value) { return http::is_lira(value); }
bool is_time(const ojson& value) {
  return value.is_string() && packages::parse_iso_time(value.get_ref<const std::string&>()).has_value();
}

// A JSON integer in min … max (min >= 0); parsed non-negative integers are unsigned.
bool is_whole(const ojson& value, std::uint64_t min, std::uint64_t max) {
  // Only unsigned JSON numbers pass: negative integers parse as signed and 2.0 is a float, so both
  // fail; with 1 … 999, qty 3 passes while 0 and 1000 fail.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= min && value.get<std::uint64_t>() <= max;
  return false;
}
bool is_quantity(const ojson& value) { return is_whole(value, 1, kMaxLineQuantity); }
bool is_guests(const ojson& value) { return is_whole(value, 1, kMaxGuests); }

// A non-negative revision that fits the database column.
std::optional<std::int64_t> read_revision(const ojson& value) {
  // A value above INT64_MAX, e.g. 2^63, gives nullopt so it never wraps negative when stored;
  // floats and negative integers also give nullopt.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::int64_t>();
  return std::nullopt;
}

// Any bad zone or table rejects the whole layout; keys beyond id, name, tables and active are not
// checked and are stored as sent.
bool valid_zones(const ojson& zones) {
  if (!zones.is_array() || zones.size() > kMaxZones) return false;
  for (const auto& zone : zones) {
    if (!zone.is_object() || !has(zone, "id", is_id) || !has(zone, "name", is_name)) return false;
    auto tables = zone.find("tables");
    if (tables == zone.end() || !tables->is_array() || tables->size() > kMaxTablesPerZone) return false;
    for (const auto& table : *tables) {
      if (!table.is_object() || !has(table, "id", is_id) || !has(table, "name", is_name) ||
          !optional(table, "active", is_bool)) {
        return false;
      }
    }
  }
  return true;
}

// Only these keys are checked; any other key of a line is kept in the stored ticket text
// unchecked.
bool valid_line(const ojson& line) {
  return line.is_object() && has(line, "id", is_id) && has(line, "productId", is_string) &&
         has(line, "name", is_string) && has(line, "unitPrice", is_price) && has(line, "qty", is_quantity);
}

bool valid_cancel(const ojson& record) {
  return record.is_object() && has(record, "id", is_id) && has(record, "name", is_string) &&
         has(record, "qty", is_quantity) && has(record, "unitPrice", is_amount);
}

bool valid_ticket(const ojson& ticket) {
  // A null ticket is accepted and later stored as no ticket, which marks the table free.
  if (ticket.is_null()) return true;
  if (!ticket.is_object()) return false;
  auto lines = ticket.find("lines");
  if (lines == ticket.end() || !lines->is_array() || lines->size() > kMaxLines) return false;
  for (const auto& line : *lines) {
    if (!valid_line(line)) return false;
  }
  auto cancelled = ticket.find("cancelled");
  if (cancelled != ticket.end() && !cancelled->is_null()) {
    if (!cancelled->is_array() || cancelled->size() > kMaxCancelled) return false;
    for (const auto& record : *cancelled) {
      if (!valid_cancel(record)) return false;
    }
  }
  // Each of these may be absent or null; when present it must pass its test, e.g. guests 0 fails.
  return optional(ticket, "openedAt", is_time) && optional(ticket, "openedBy", is_string) &&
         optional(ticket, "guests", is_guests) && optional(ticket, "discount", is_amount) &&
         optional(ticket, "billRequested", is_bool);
}

// Quoting through the JSON library escapes quotes and control characters, so any id still yields
// valid JSON text.
std::string quoted(const std::string& text) { return ojson(text).dump(); }

void append_ticket(std::string& out, const TicketCopy& copy) {
  // The stored ticket text is spliced in unparsed; a missing ticket or write id is written as
  // null, e.g. {"tableId":"masa-salon-1","revision":2,"ticket":null,"writeId":null}.
  out += "{\"tableId\":" + quoted(copy.table_id) + ",\"revision\":" + std::to_string(copy.revision) +
         ",\"ticket\":" + (copy.ticket_json ? *copy.ticket_json : "null") +
         ",\"writeId\":" + (copy.write_id ? quoted(*copy.write_id) : "null") + "}";
}

// Stored JSON texts go out as they are.
Response raw_json(Status status, std::string body) {
  // json_response sets the status and headers; the body is then replaced with the prebuilt text
  // and prepare_payload recomputes its length.
  Response res = http::json_response(status, http::json::object());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

Response get_tables(app::Services& s, RequestContext& ctx) {
  auto copy = load_tables(s.db, ctx.restaurant_id());
  std::string body = "{\"tickets\":[";
  for (std::size_t i = 0; i < copy.tickets.size(); ++i) {
    if (i > 0) body += ',';
    append_ticket(body, copy.tickets[i]);
  }
  // With no stored layout this sends revision 0 and the default zones "[]".
  body += "],\"layout\":{\"revision\":" + std::to_string(copy.layout.revision) + ",\"zones\":" + copy.layout.zones_json + "}}";
  return raw_json(Status::ok, std::move(body));
}

Response put_layout(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidLayout);
  auto revision = body.find("revision");
  auto zones = body.find("zones");
  std::optional<std::int64_t> base;
  // A missing or invalid revision leaves base empty and gives 400, so a first layout must be sent
  // with revision 0.
  if (revision != body.end()) base = read_revision(*revision);
  if (!base || zones == body.end() || !valid_zones(*zones)) throw HttpError(Status::bad_request, kInvalidLayout);
  auto outcome = save_layout(s.db, ctx.restaurant_id(), *base, zones->dump(), s.now());
  if (!outcome.saved) {
    // On a conflict the body is the stored layout, so the client can merge against it.
    return raw_json(Status::conflict, "{\"revision\":" + std::to_string(outcome.current.revision) +
                                          ",\"zones\":" + outcome.current.zones_json + "}");
  }
  // Signalled only after a save, so conflicts and bad requests wake no listeners.
  s.signal_change(ctx.restaurant_id(), "tables");
  return http::json_response(Status::ok, {{"revision", outcome.current.revision}});
}

Response post_tickets(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidChanges);
  auto list = body.find("changes");
  if (list == body.end() || !list->is_array() || list->size() > kMaxBatch) {
    throw HttpError(Status::bad_request, kInvalidChanges);
  }
  std::vector<TicketChange> changes;
  std::set<std::string> seen;
  for (const auto& item : *list) {
    if (!item.is_object() || !has(item, "tableId", is_id)) throw HttpError(Status::bad_request, kInvalidChanges);
    auto base = item.find("baseRevision");
    auto ticket = item.find("ticket");
    std::optional<std::int64_t> revision;
    if (base != item.end()) revision = read_revision(*base);
    // ticket must be present even when null, while writeId may be missing or null; one bad item
    // refuses the whole batch before anything is written.
    if (!revision || ticket == item.end() || !valid_ticket(*ticket) || !optional(item, "writeId", is_id)) {
      throw HttpError(Status::bad_request, kInvalidChanges);
    }
    const auto& table_id = item["tableId"].get_ref<const std::string&>();
    // One batch, one change per table: two would race each other's revision.
    if (!seen.insert(table_id).second) throw HttpError(Status::bad_request, kInvalidChanges);
    std::optional<std::string> ticket_json;
    // A null ticket becomes nullopt, which the store writes as a null column.
    if (!ticket->is_null()) ticket_json = ticket->dump();
    std::optional<std::string> write_id;
    // Only a string writeId is kept; a missing or null one stores no write id.
    if (auto id = item.find("writeId"); id != item.end() && id->is_string()) write_id = id->get<std::string>();
    changes.push_back({table_id, *revision, std::move(ticket_json), std::move(write_id)});
  }
  auto outcome = apply_ticket_changes(s.db, ctx.restaurant_id(), changes, s.now());
  // Any stale table gives 409 listing the server's copies of the stale tables only; none of the
  // batch was written.
  if (!outcome.conflicts.empty()) {
    std::string out = "{\"conflicts\":[";
    for (std::size_t i = 0; i < outcome.conflicts.size(); ++i) {
      if (i > 0) out += ',';
      append_ticket(out, outcome.conflicts[i]);
    }
    return raw_json(Status::conflict, out + "]}");
  }
  // An empty changes list answers 200 with an empty applied list and signals nothing.
  if (!outcome.applied.empty()) s.signal_change(ctx.restaurant_id(), "tables");
  http::json applied = http::json::array();
  for (const auto& copy : outcome.applied) applied.push_back({{"tableId", copy.table_id}, {"revision", copy.revision}});
  return http::json_response(Status::ok, {{"applied", applied}});
}

}  // namespace

void register_table_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  // Reading tables is open to the garson, kurye and mutfak roles, while the layout below is
  // owner-only and ticket changes are for garson only.
  router.add(Verb::get, "/auth/business/tables", {.roles = {"garson", "kurye", "mutfak"}},
             [&s](RequestContext& c) { return get_tables(s, c); });
  http::RouteOptions layout_options{Access::owner};
  layout_options.body_limit = kLayoutBodyLimit;
  router.add(Verb::put, "/auth/business/tables/layout", layout_options,
             [&s](RequestContext& c) { return put_layout(s, c); });
  http::RouteOptions ticket_options{.roles = {"garson"}};
  ticket_options.body_limit = kTicketsBodyLimit;
  router.add(Verb::post, "/auth/business/tables/tickets", ticket_options,
             [&s](RequestContext& c) { return post_tickets(s, c); });
}

}  // namespace velmor::tables
