/*
 * Stores print devices, a revisioned routing per restaurant, and print jobs in SQL tables. Each
 * public call runs in its own transaction, except submit on a Tx, which lets the caller join job
 * creation with other writes. submit turns one submission into one job per routing target of its
 * event, behind a submissions row keyed by restaurant, event and event key. claim moves jobs from
 * pending to printing with a claim token and time, record_result moves printing jobs to done or
 * failed, and retry moves failed jobs back to pending. A printing job whose claim is
 * kClaimTimeoutMs old or older reads as pending and is claimed again.
 */
#include "print/print_store.h"

#include <map>
#include <nlohmann/json.hpp>

#include "auth/crypto.h"

namespace velmor::print {

using json = nlohmann::json;

namespace {

// payload is left out so that job lists stay small; claim and find_job append it.
const char* const kJobColumns =
    "id, event, kind, device_id, printer_id, status, title, attempts, error, created_at, claimed_at";

std::string printers_text(const std::vector<Printer>& printers) {
  json out = json::array();
  for (const auto& p : printers) out.push_back({{"id", p.id}, {"name", p.name}, {"role", p.role}});
  return out.dump();
}

// Unparsable text gives no printers. Missing fields default to empty, and role defaults to
// receipt, so such a printer never yields a kitchen job.
std::vector<Printer> printers_from(const std::string& text) {
  std::vector<Printer> out;
  auto list = json::parse(text, nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& p : list) out.push_back({p.value("id", ""), p.value("name", ""), p.value("role", "receipt")});
  return out;
}

std::string routing_text(const Routing& routing) {
  json out = json::object();
  const auto& events = print_events();
  for (std::size_t e = 0; e < events.size(); ++e) {
    json list = json::array();
    for (const auto& t : routing.targets[e]) list.push_back({{"deviceId", t.device_id}, {"printerId", t.printer_id}});
    out[events[e]] = std::move(list);
  }
  return out.dump();
}

// The stored text is keyed by event name. An event missing from it, or text that does not parse as
// an object, gives an empty target list, but the revision passed in is kept.
Routing routing_from(std::int64_t revision, const std::string& text) {
  Routing out;
  out.revision = revision;
  auto stored = json::parse(text, nullptr, false);
  const auto& events = print_events();
  for (std::size_t e = 0; e < events.size(); ++e) {
    if (!stored.is_object() || !stored.contains(events[e])) continue;
    for (const auto& t : stored[events[e]]) out.targets[e].push_back({t.value("deviceId", ""), t.value("printerId", "")});
  }
  return out;
}

// With no stored row, the default Routing is returned; the first save for the restaurant goes
// through save_routing's base-revision-0 insert.
Routing load_routing(db::Tx& tx, const std::string& restaurant_id) {
  auto rows = tx.query("SELECT revision, routing FROM print_routing WHERE restaurant_id = $1", {restaurant_id});
  if (rows.empty()) return {};
  return routing_from(rows[0].integer("revision"), rows[0].text("routing"));
}

std::optional<std::string> optional_text(const db::Row& row, const char* column) { return row.get(column); }

// A claim that outlived the time-out is as good as no claim: the job waits again.
Job job_from(const db::Row& row, std::int64_t now, bool with_payload) {
  Job job;
  job.id = row.text("id");
  job.event = row.text("event");
  job.kind = row.text("kind");
  job.device_id = row.text("device_id");
  job.printer_id = row.text("printer_id");
  job.status = row.text("status");
  // The status is only changed in the returned value; the row still says printing until a new
  // claim rewrites it. A claim exactly kClaimTimeoutMs old already counts as expired, matching the
  // <= test in claim.
  if (job.status == "printing" && !row.is_null("claimed_at") && row.integer("claimed_at") <= now - kClaimTimeoutMs) {
    job.status = "pending";
  }
  job.title = optional_text(row, "title");
  job.attempts = row.integer("attempts");
  job.error = optional_text(row, "error");
  job.created_at = row.integer("created_at");
  if (with_payload) job.payload_json = row.text("payload");
  return job;
}

// Returns -1 for an unknown event. submit then creates no jobs but still records the submission
// key.
int event_index(const std::string& event) {
  const auto& events = print_events();
  for (std::size_t e = 0; e < events.size(); ++e)
    if (events[e] == event) return static_cast<int>(e);
  return -1;
}

}  // namespace

// The position of each name is the index into Routing::targets used by routing_text, routing_from
// and submit. Storage is keyed by name, not position.
const std::vector<std::string>& print_events() {
  static const std::vector<std::string> events = {"tableOrder", "bill", "package"};
  return events;
}

// Returns true when a new row is inserted, or when the name, platform or printers differ, or when
// the device had been offline longer than kOnlineWindowMs, so a return to online also counts as a
// change. last_seen_at is always written, but updated_at advances only on a change.
bool register_device(db::Database& db, const std::string& restaurant_id, const Registration& r, std::int64_t now) {
  const std::string printers = printers_text(r.printers);
  bool changed = false;
  db.transact([&](db::Tx& tx) {
    auto rows = tx.query(
        "SELECT name, renamed, platform, printers, last_seen_at, updated_at FROM devices "
        "WHERE restaurant_id = $1 AND device_id = $2",
        {restaurant_id, r.device_id});
    if (rows.empty()) {
      // Two announcements of a new computer at once: the second finds nothing left to do.
      changed = tx.exec(
                    "INSERT INTO devices (restaurant_id, device_id, branch_id, name, renamed, platform, printers, "
                    "is_active, last_seen_at, removed_at, created_at, updated_at) "
                    "VALUES ($1, $2, $3, $4, 0, $5, $6, 1, $7, NULL, $7, $7) "
                    "ON CONFLICT (restaurant_id, device_id) DO NOTHING",
                    {restaurant_id, r.device_id, r.branch_id, r.name, r.platform, printers, now}) == 1;
      return;
    }
    const auto& row = rows.front();
    // A device marked renamed keeps its stored name, and the name announced by the agent is
    // ignored.
    const std::string name = row.integer("renamed") != 0 ? row.text("name") : r.name;
    changed = name != row.text("name") || r.platform != row.text("platform") || printers != row.text("printers") ||
              row.integer("last_seen_at") < now - kOnlineWindowMs;
    tx.exec(
        "UPDATE devices SET branch_id = $3, name = $4, platform = $5, printers = $6, last_seen_at = $7, "
        "updated_at = $8 WHERE restaurant_id = $1 AND device_id = $2",
        {restaurant_id, r.device_id, r.branch_id, name, r.platform, printers, now,
         changed ? now : row.integer("updated_at")});
  });
  return changed;
}

// Removed devices are left out. A device is online when last seen within kOnlineWindowMs. The list
// is ordered by creation time, with device_id breaking ties.
std::vector<Device> list_devices(db::Database& db, const std::string& restaurant_id, std::int64_t now) {
  auto rows = db.query(
      "SELECT device_id, name, printers, last_seen_at FROM devices WHERE restaurant_id = $1 AND removed_at IS NULL "
      "ORDER BY created_at, device_id",
      {restaurant_id});
  std::vector<Device> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back({row.text("device_id"), row.text("name"), row.integer("last_seen_at") > now - kOnlineWindowMs,
                   printers_from(row.text("printers"))});
  }
  return out;
}

Routing load_routing(db::Database& db, const std::string& restaurant_id) {
  Routing out;
  db.transact([&](db::Tx& tx) { out = load_routing(tx, restaurant_id); });
  return out;
}

// For example, with base 3 and 3 stored, the save writes revision 4 and reports saved; with 4
// already stored, nothing is written and the stored revision-4 routing is returned. Base 0 saves
// only when no row exists yet.
RoutingOutcome save_routing(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                            const Routing& routing, std::int64_t now) {
  RoutingOutcome out;
  const std::string text = routing_text(routing);
  db.transact([&](db::Tx& tx) {
    // The revision test sits in the write itself, so two saves on one base cannot both win.
    std::int64_t changed = 0;
    if (base_revision == 0) {
      changed = tx.exec(
          "INSERT INTO print_routing (restaurant_id, revision, routing, updated_at) VALUES ($1, 1, $2, $3) "
          "ON CONFLICT (restaurant_id) DO NOTHING",
          {restaurant_id, text, now});
    } else {
      changed = tx.exec(
          "UPDATE print_routing SET revision = revision + 1, routing = $3, updated_at = $4 "
          "WHERE restaurant_id = $1 AND revision = $2",
          {restaurant_id, base_revision, text, now});
    }
    if (changed == 1) {
      out.saved = true;
      // The new revision is derived from the base rather than re-read, which holds because the
      // update matched exactly that base.
      out.current = routing_from(base_revision + 1, text);
    } else {
      out.current = load_routing(tx, restaurant_id);
    }
  });
  return out;
}

Submitted submit(db::Tx& tx, const std::string& restaurant_id, const Submission& s, std::int64_t now) {
  const int event = event_index(s.event);
  std::vector<Target> targets;
  // The targets are read inside the caller's transaction, so jobs follow the routing as it stands
  // at that write.
  if (event >= 0) targets = load_routing(tx, restaurant_id).targets[event];

  // The key row goes in first: a repeat waits here for the first one and then reads its answer.
  if (tx.exec("INSERT INTO print_submissions (restaurant_id, event, event_key, targets, created_at) "
              "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (restaurant_id, event, event_key) DO NOTHING",
              {restaurant_id, s.event, s.event_key, static_cast<std::int64_t>(targets.size()), now}) == 0) {
    auto rows = tx.query(
        "SELECT targets FROM print_submissions WHERE restaurant_id = $1 AND event = $2 AND event_key = $3",
        {restaurant_id, s.event, s.event_key});
    // For a repeat, no job is added, and the target count recorded by the first submission is
    // returned with created false.
    return {rows.empty() ? 0 : static_cast<int>(rows.front().integer("targets")), false};
  }

  std::map<std::string, std::vector<Printer>> printers;
  for (const auto& row : tx.query("SELECT device_id, printers FROM devices WHERE restaurant_id = $1", {restaurant_id})) {
    printers[row.text("device_id")] = printers_from(row.text("printers"));
  }
  for (const auto& t : targets) {
    std::string kind = "receipt";
    // kind is kitchen only when the device announced a printer with this id and role kitchen. An
    // unknown device or printer gives receipt.
    for (const auto& p : printers[t.device_id])
      if (p.id == t.printer_id && p.role == "kitchen") kind = "kitchen";
    // Each target gets its own job with a new id, and all of them share the submission's title and
    // payload.
    tx.exec(
        "INSERT INTO print_jobs (id, restaurant_id, event, event_key, kind, device_id, printer_id, status, title, "
        "attempts, error, payload, created_at, claimed_at, claim_token, updated_at) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, 'pending', $8, 0, NULL, $9, $10, NULL, NULL, $10)",
        {auth::new_uuid(), restaurant_id, s.event, s.event_key, kind, t.device_id, t.printer_id, s.title,
         s.payload_json, now});
  }
  // Only done and failed jobs older than kRetentionMs are removed, while pending and printing jobs
  // stay. Once a submission row is removed, the same key can create jobs again.
  tx.exec("DELETE FROM print_jobs WHERE restaurant_id = $1 AND created_at < $2 AND status IN ('done', 'failed')",
          {restaurant_id, now - kRetentionMs});
  tx.exec("DELETE FROM print_submissions WHERE restaurant_id = $1 AND created_at < $2",
          {restaurant_id, now - kRetentionMs});
  return {static_cast<int>(targets.size()), true};
}

Submitted submit(db::Database& db, const std::string& restaurant_id, const Submission& submission, std::int64_t now) {
  Submitted out;
  db.transact([&](db::Tx& tx) { out = submit(tx, restaurant_id, submission, now); });
  return out;
}

// Up to kClaimBatch of the device's oldest claimable jobs are marked printing under a fresh token,
// and attempts is incremented. Reading back by that token returns only the rows this call took,
// including jobs taken back after a timed-out claim.
std::vector<Job> claim(db::Database& db, const std::string& restaurant_id, const std::string& device_id,
                       std::int64_t now) {
  std::vector<Job> out;
  const std::string token = auth::new_uuid();
  db.transact([&](db::Tx& tx) {
    // The claimable test is repeated in the write, so a job that another claim took
    // between the choice and the write is left out. SQLite has one writer at a time;
    // PostgreSQL skips rows another claim holds instead of waiting for them.
    const std::string claimable =
        "restaurant_id = $1 AND device_id = $2 AND (status = 'pending' OR (status = 'printing' AND claimed_at <= $5))";
    const std::string lock = tx.driver() == db::Driver::postgres ? " FOR UPDATE SKIP LOCKED" : "";
    tx.exec("UPDATE print_jobs SET status = 'printing', attempts = attempts + 1, claimed_at = $3, claim_token = $4, "
            "updated_at = $3 WHERE " + claimable + " AND id IN (SELECT id FROM print_jobs WHERE " + claimable +
                " ORDER BY created_at, id LIMIT " + std::to_string(kClaimBatch) + lock + ")",
            {restaurant_id, device_id, now, token, now - kClaimTimeoutMs});
    auto rows = tx.query(std::string("SELECT ") + kJobColumns +
                             ", payload FROM print_jobs WHERE claim_token = $1 AND restaurant_id = $2 "
                             "ORDER BY created_at, id",
                         {token, restaurant_id});
    for (const auto& row : rows) out.push_back(job_from(row, now, true));
    // A claim is a sign of life of the computer.
    tx.exec("UPDATE devices SET last_seen_at = $3 WHERE restaurant_id = $1 AND device_id = $2",
            {restaurant_id, device_id, now});
  });
  return out;
}

std::vector<Job> list_jobs(db::Database& db, const std::string& restaurant_id, std::int64_t now) {
  auto rows = db.query(std::string("SELECT ") + kJobColumns +
                           " FROM print_jobs WHERE restaurant_id = $1 ORDER BY created_at DESC, id DESC LIMIT " +
                           std::to_string(kListLimit),
                       {restaurant_id});
  std::vector<Job> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(job_from(row, now, false));
  return out;
}

std::optional<Job> find_job(db::Database& db, const std::string& restaurant_id, const std::string& id,
                            std::int64_t now) {
  auto rows = db.query(std::string("SELECT ") + kJobColumns +
                           ", payload FROM print_jobs WHERE restaurant_id = $1 AND id = $2",
                       {restaurant_id, id});
  if (rows.empty()) return std::nullopt;
  return job_from(rows.front(), now, true);
}

Change record_result(db::Database& db, const std::string& restaurant_id, const std::string& id, bool ok,
                     const std::optional<std::string>& error, std::int64_t now) {
  Change out = Change::not_found;
  db.transact([&](db::Tx& tx) {
    // A late result of a claim that timed out still counts: the paper came out (or did not).
    auto changed = tx.exec(
        "UPDATE print_jobs SET status = $3, error = $4, claim_token = NULL, updated_at = $5 "
        "WHERE restaurant_id = $1 AND id = $2 AND status = 'printing'",
        {restaurant_id, id, ok ? "done" : "failed", ok ? std::optional<std::string>() : error, now});
    if (changed == 1) {
      out = Change::changed;
      return;
    }
    auto rows = tx.query("SELECT status FROM print_jobs WHERE restaurant_id = $1 AND id = $2", {restaurant_id, id});
    // A job that exists but is not printing, such as one already done or still pending, gives
    // refused; a missing job stays not_found.
    if (!rows.empty()) out = Change::refused;
  });
  return out;
}

Change retry(db::Database& db, const std::string& restaurant_id, const std::string& id, std::int64_t now) {
  Change out = Change::not_found;
  db.transact([&](db::Tx& tx) {
    // attempts is kept as it was, so a retried job keeps counting from its earlier claims.
    auto changed = tx.exec(
        "UPDATE print_jobs SET status = 'pending', claimed_at = NULL, claim_token = NULL, updated_at = $3 "
        "WHERE restaurant_id = $1 AND id = $2 AND status = 'failed'",
        {restaurant_id, id, now});
    if (changed == 1) {
      out = Change::changed;
      return;
    }
    auto rows = tx.query("SELECT status FROM print_jobs WHERE restaurant_id = $1 AND id = $2", {restaurant_id, id});
    if (rows.empty()) return;
    // A job already pending gives unchanged, and a job that is done or printing gives refused.
    out = rows.front().text("status") == "pending" ? Change::unchanged : Change::refused;
  });
  return out;
}

}  // namespace velmor::print
