/*
 * HTTP handlers for the print queue that validate JSON bodies by hand, call the print_store
 * functions and answer in JSON. Each route reports any validation failure as a 400 with its own
 * single fixed message. A handler raises signal_change with "print" only when the store reports an
 * actual change, so requests that change nothing wake no listener. A routing save carries the
 * revision it was based on and gets a 409 with the current routing when another save came first.
 * Responses built as ordered_json go out through raw_json, which keeps their key order.
 */
#include "print/print_routes.h"

#include <algorithm>
#include <limits>
#include <set>

#include "http/ids.h"
#include "http/json_body.h"
#include "http/text.h"
#include "packages/iso_time.h"
#include "print/print_store.h"

namespace velmor::print {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::trimmed;
using http::utf8_cut;
using http::utf8_length;
using http::Verb;
using ojson = nlohmann::ordered_json;

namespace {

// An order sheet of a crowded table, with room to spare.
constexpr std::size_t kJobBodyLimit = 1024 * 1024;
// The small limit covers device announcements, claims, results, retries and routing saves; only
// job submissions get the larger limit.
constexpr std::size_t kSmallBodyLimit = 64 * 1024;
// Nesting depth allowed when parsing any request body.
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxIdChars = 100;
constexpr std::size_t kMaxNameChars = 60;
constexpr std::size_t kMaxPlatformChars = 20;
constexpr std::size_t kMaxPrinters = 50;
constexpr std::size_t kMaxTargets = 100;
constexpr std::size_t kMaxTitleChars = 200;
// Caps the number of urunler lines in a submitted sheet.
constexpr std::size_t kMaxSheetLines = 1000;
// Error texts longer than this are cut: the result itself must not be lost.
constexpr std::size_t kMaxErrorChars = 300;
// The byte limit is checked on the raw error text before trimming; the character cut of
// kMaxErrorChars is applied after trimming.
constexpr std::size_t kMaxErrorBytes = 16 * 1024;

// Client-facing texts. Every failure of a route gives the same text, so the client is not told
// which field failed.
const char* const kInvalidDevice = "Geçersiz cihaz kaydı.";
const char* const kInvalidRouting = "Geçersiz yazdırma yönlendirmesi.";
const char* const kInvalidJob = "Geçersiz yazdırma isteği.";
const char* const kInvalidClaim = "Geçersiz cihaz kimliği.";
const char* const kInvalidResult = "Geçersiz yazdırma sonucu.";
const char* const kJobNotFound = "Yazdırma işi bulunamadı.";
const char* const kResultRefused = "Bu iş için sonuç beklenmiyor.";
const char* const kRetryRefused = "Yalnızca başarısız işler yeniden denenebilir.";
const char* const kRoutingConflict = "Yönlendirme başka bir bilgisayarda değiştirildi.";

// A text field of 1 to max_chars characters after trimming.
std::optional<std::string> text(const ojson& o, const char* key, std::size_t max_chars) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  auto value = trimmed(it->get<std::string>());
  if (value.empty() || utf8_length(value) > max_chars) return std::nullopt;
  return value;
}

// An id field: a text as above that holds no control character.
std::optional<std::string> id_field(const ojson& o, const char* key) {
  auto value = text(o, key, kMaxIdChars);
  if (!value || !http::is_plain_text(*value)) return std::nullopt;
  return value;
}

// Accepts only non-negative integers; floats, negatives and unsigned values above the int64
// maximum give nothing. For example, -1 and 2^63 are both refused, while 0 is accepted and is the
// base save_routing treats as the first save.
std::optional<std::int64_t> read_revision(const ojson& value) {
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::int64_t>();
  return std::nullopt;
}

// json_response supplies the status and headers. The body is then replaced with text that was
// already serialized, and prepare_payload is called again so the length matches the new body.
Response raw_json(Status status, std::string body) {
  Response res = http::json_response(status, http::json::object());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

ojson printers_json(const std::vector<Printer>& printers) {
  ojson out = ojson::array();
  for (const auto& p : printers) out.push_back({{"id", p.id}, {"name", p.name}, {"role", p.role}});
  return out;
}

// Every known event appears as a key in print_events order, holding an empty array when it has no
// target.
ojson routing_json(const Routing& routing) {
  ojson out = ojson::object();
  const auto& events = print_events();
  for (std::size_t e = 0; e < events.size(); ++e) {
    ojson list = ojson::array();
    for (const auto& t : routing.targets[e]) list.push_back({{"deviceId", t.device_id}, {"printerId", t.printer_id}});
    out[events[e]] = std::move(list);
  }
  return out;
}

// title and error are omitted when absent rather than written as null. payload is parsed back so
// it nests as an object; it is present only for jobs read with their payload, as in claim and
// detail but not the list.
ojson job_json(const Job& job) {
  ojson out = {{"id", job.id},         {"event", job.event},   {"kind", job.kind},
               {"deviceId", job.device_id}, {"printerId", job.printer_id}, {"status", job.status}};
  if (job.title) out["title"] = *job.title;
  out["attempts"] = job.attempts;
  if (job.error) out["error"] = *job.error;
  out["createdAt"] = packages::format_iso_time(job.created_at);
  if (job.payload_json) out["payload"] = ojson::parse(*job.payload_json);
  return out;
}

Response jobs_response(const std::vector<Job>& jobs) {
  ojson list = ojson::array();
  for (const auto& job : jobs) list.push_back(job_json(job));
  return raw_json(Status::ok, ojson{{"jobs", std::move(list)}}.dump());
}

// printers must be an array of at most kMaxPrinters objects, each with an id, a string name of at
// most 60 characters, and role "receipt" or "kitchen". platform may be missing or null. The branch
// comes from the session scope, not from the body.
Response put_device(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidDevice);
  Registration r;
  auto device_id = id_field(body, "deviceId");
  auto name = text(body, "name", kMaxNameChars);
  auto list = body.find("printers");
  if (!device_id || !name || list == body.end() || !list->is_array() || list->size() > kMaxPrinters) {
    throw HttpError(Status::bad_request, kInvalidDevice);
  }
  r.device_id = *device_id;
  r.name = *name;
  auto platform = body.find("platform");
  if (platform != body.end() && !platform->is_null()) {
    // The platform length is checked untrimmed, and the text is stored as given.
    if (!platform->is_string() || utf8_length(platform->get<std::string>()) > kMaxPlatformChars) {
      throw HttpError(Status::bad_request, kInvalidDevice);
    }
    r.platform = platform->get<std::string>();
  }
  std::set<std::string> seen;
  for (const auto& p : *list) {
    if (!p.is_object()) throw HttpError(Status::bad_request, kInvalidDevice);
    auto id = id_field(p, "id");
    auto printer_name = p.find("name");
    auto role = p.find("role");
    // An empty printer name passes. The name's length is checked before trimming, and it is
    // trimmed only when stored.
    if (!id || printer_name == p.end() || !printer_name->is_string() ||
        utf8_length(printer_name->get<std::string>()) > kMaxNameChars || role == p.end() ||
        (*role != "receipt" && *role != "kitchen")) {
      throw HttpError(Status::bad_request, kInvalidDevice);
    }
    // A printer listed twice would print everything twice.
    if (!seen.insert(*id).second) continue;
    r.printers.push_back({*id, trimmed(printer_name->get<std::string>()), role->get<std::string>()});
  }
  r.branch_id = ctx.scope().branch_id;
  // The change is signalled only when register_device reports one, which includes a device coming
  // back online.
  if (register_device(s.db, ctx.restaurant_id(), r, s.now())) s.signal_change(ctx.restaurant_id(), "print");
  return http::json_response(Status::ok, {{"ok", true}});
}

Response get_devices(app::Services& s, RequestContext& ctx) {
  ojson list = ojson::array();
  for (const auto& d : list_devices(s.db, ctx.restaurant_id(), s.now())) {
    list.push_back({{"deviceId", d.device_id}, {"name", d.name}, {"online", d.online}, {"printers", printers_json(d.printers)}});
  }
  return raw_json(Status::ok, ojson{{"devices", std::move(list)}}.dump());
}

Response get_routing(app::Services& s, RequestContext& ctx) {
  auto routing = load_routing(s.db, ctx.restaurant_id());
  return raw_json(Status::ok, ojson{{"revision", routing.revision}, {"routing", routing_json(routing)}}.dump());
}

// revision is required and must read as a non-negative integer; 0 asks for the first save. On
// conflict nothing is saved, no signal is raised, and the answer is a 409 carrying the message and
// the routing now stored.
Response put_routing(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidRouting);
  auto revision = body.find("revision");
  auto given = body.find("routing");
  std::optional<std::int64_t> base;
  if (revision != body.end()) base = read_revision(*revision);
  if (!base || given == body.end() || !given->is_object()) throw HttpError(Status::bad_request, kInvalidRouting);
  Routing routing;
  const auto& events = print_events();
  for (std::size_t e = 0; e < events.size(); ++e) {
    // A missing event reads as no printer; keys of events we do not know are left out.
    auto list = given->find(events[e]);
    // Both a missing list and a null list leave that event with no targets.
    if (list == given->end() || list->is_null()) continue;
    if (!list->is_array() || list->size() > kMaxTargets) throw HttpError(Status::bad_request, kInvalidRouting);
    for (const auto& t : *list) {
      if (!t.is_object()) throw HttpError(Status::bad_request, kInvalidRouting);
      auto device = id_field(t, "deviceId");
      auto printer = id_field(t, "printerId");
      if (!device || !printer) throw HttpError(Status::bad_request, kInvalidRouting);
      Target target{*device, *printer};
      auto& targets = routing.targets[e];
      // The same printer twice would print the event twice.
      if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(std::move(target));
    }
  }
  auto outcome = save_routing(s.db, ctx.restaurant_id(), *base, routing, s.now());
  // After a successful save, current is the routing just written at base + 1; after a conflict, it
  // is the routing read back from storage.
  ojson current = {{"revision", outcome.current.revision}, {"routing", routing_json(outcome.current)}};
  if (!outcome.saved) {
    return raw_json(Status::conflict, ojson{{"message", kRoutingConflict}, {"conflict", std::move(current)}}.dump());
  }
  s.signal_change(ctx.restaurant_id(), "print");
  return raw_json(Status::ok, current.dump());
}

// Only siparisNo and urunler are checked, and no other field of the sheet. For example, a sheet
// whose siparisNo is a number is rejected.
bool valid_sheet(const ojson& sheet) {
  if (!sheet.is_object()) return false;
  auto number = sheet.find("siparisNo");
  auto lines = sheet.find("urunler");
  return number != sheet.end() && number->is_string() && lines != sheet.end() && lines->is_array() &&
         lines->size() <= kMaxSheetLines;
}

// Only "tableOrder" and "bill" are accepted here. The whole payload object, including its title,
// is stored as the job payload. The answer is 201 when the submission is new, and 200 for a repeat
// of the same event and eventKey; either way targets is the count recorded by the first
// submission.
Response post_job(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidJob);
  auto event = body.find("event");
  auto key = id_field(body, "eventKey");
  auto payload = body.find("payload");
  // "package" jobs come only from the server itself, with the stored order.
  if (event == body.end() || (*event != "tableOrder" && *event != "bill") || !key || payload == body.end() ||
      !payload->is_object() || !valid_sheet(payload->value("siparis", ojson()))) {
    throw HttpError(Status::bad_request, kInvalidJob);
  }
  Submission submission{event->get<std::string>(), *key, std::nullopt, payload->dump()};
  auto title = payload->find("title");
  // A null title counts as no title. A string title is limited to 200 characters and is not
  // trimmed.
  if (title != payload->end() && !title->is_null()) {
    if (!title->is_string() || utf8_length(title->get<std::string>()) > kMaxTitleChars) {
      throw HttpError(Status::bad_request, kInvalidJob);
    }
    submission.title = title->get<std::string>();
  }
  auto submitted = submit(s.db, ctx.restaurant_id(), submission, s.now());
  // Nothing is signalled for a repeat, or for a new submission that the routing sends to no
  // printer.
  if (submitted.created && submitted.targets > 0) s.signal_change(ctx.restaurant_id(), "print");
  return http::json_response(submitted.created ? Status::created : Status::ok, {{"targets", submitted.targets}});
}

Response post_claim(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidClaim);
  auto device_id = id_field(body, "deviceId");
  if (!device_id) throw HttpError(Status::bad_request, kInvalidClaim);
  auto jobs = claim(s.db, ctx.restaurant_id(), *device_id, s.now());
  // Claim always refreshes the device's last_seen_at, but the change is signalled only when at
  // least one job was taken.
  if (!jobs.empty()) s.signal_change(ctx.restaurant_id(), "print");
  return jobs_response(jobs);
}

Response post_result(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidResult);
  auto ok = body.find("ok");
  if (ok == body.end() || !ok->is_boolean()) throw HttpError(Status::bad_request, kInvalidResult);
  std::optional<std::string> error;
  auto given = body.find("error");
  if (given != body.end() && !given->is_null()) {
    // An error text made only of spaces trims to empty and is recorded as no error.
    if (!given->is_string() || given->get_ref<const std::string&>().size() > kMaxErrorBytes) {
      throw HttpError(Status::bad_request, kInvalidResult);
    }
    auto value = utf8_cut(trimmed(given->get<std::string>()), kMaxErrorChars);
    if (!value.empty()) error = std::move(value);
  }
  switch (record_result(s.db, ctx.restaurant_id(), ctx.param("id"), ok->get<bool>(), error, s.now())) {
    // 404 when no job has this id for the restaurant; 409 when the job is not printing, for
    // example when it is already done.
    case Change::not_found: throw HttpError(Status::not_found, kJobNotFound);
    case Change::refused: throw HttpError(Status::conflict, kResultRefused);
    case Change::changed: s.signal_change(ctx.restaurant_id(), "print"); break;
    case Change::unchanged: break;
  }
  return http::json_response(Status::ok, {{"ok", true}});
}

Response get_jobs(app::Services& s, RequestContext& ctx) {
  return jobs_response(list_jobs(s.db, ctx.restaurant_id(), s.now()));
}

Response get_job(app::Services& s, RequestContext& ctx) {
  auto job = find_job(s.db, ctx.restaurant_id(), ctx.param("id"), s.now());
  if (!job) throw HttpError(Status::not_found, kJobNotFound);
  return raw_json(Status::ok, job_json(*job).dump());
}

// Only a failed job is put back to pending. A job already pending answers ok with no signal, and
// any other status gives a 409.
Response post_retry(app::Services& s, RequestContext& ctx) {
  switch (retry(s.db, ctx.restaurant_id(), ctx.param("id"), s.now())) {
    case Change::not_found: throw HttpError(Status::not_found, kJobNotFound);
    case Change::refused: throw HttpError(Status::conflict, kRetryRefused);
    case Change::changed: s.signal_change(ctx.restaurant_id(), "print"); break;
    case Change::unchanged: break;
  }
  return http::json_response(Status::ok, {{"ok", true}});
}

}  // namespace

void register_print_routes(http::Router& router, app::Services& services) {
  // The handlers capture services by reference, so the Services object must outlive the router.
  auto& s = services;
  // The print agent runs on every computer of the main program, whatever account it is
  // logged in with; waiters only send kitchen tickets. Routing is the owner's.
  const std::vector<std::string> agent_roles = {"kurye", "mutfak"};
  http::RouteOptions small{.body_limit = kSmallBodyLimit, .roles = agent_roles};
  http::RouteOptions job{.body_limit = kJobBodyLimit, .roles = {"garson", "kurye", "mutfak"}};
  http::RouteOptions agent_read{.roles = agent_roles};
  // Routing changes are limited to the owner with no role list. Reading the routing and devices is
  // open to the agent roles.
  http::RouteOptions routing{.access = Access::owner, .body_limit = kSmallBodyLimit};
  router.add(Verb::put, "/auth/business/print/device", small, [&s](RequestContext& c) { return put_device(s, c); });
  router.add(Verb::get, "/auth/business/print/devices", agent_read,
             [&s](RequestContext& c) { return get_devices(s, c); });
  router.add(Verb::get, "/auth/business/print/routing", agent_read,
             [&s](RequestContext& c) { return get_routing(s, c); });
  router.add(Verb::put, "/auth/business/print/routing", routing, [&s](RequestContext& c) { return put_routing(s, c); });
  router.add(Verb::post, "/auth/business/print/jobs", job, [&s](RequestContext& c) { return post_job(s, c); });
  router.add(Verb::get, "/auth/business/print/jobs", agent_read,
             [&s](RequestContext& c) { return get_jobs(s, c); });
  router.add(Verb::post, "/auth/business/print/jobs/claim", small, [&s](RequestContext& c) { return post_claim(s, c); });
  router.add(Verb::get, "/auth/business/print/jobs/{id}", agent_read,
             [&s](RequestContext& c) { return get_job(s, c); });
  router.add(Verb::post, "/auth/business/print/jobs/{id}/result", small,
             [&s](RequestContext& c) { return post_result(s, c); });
  router.add(Verb::post, "/auth/business/print/jobs/{id}/retry", small,
             [&s](RequestContext& c) { return post_retry(s, c); });
}

}  // namespace velmor::print
