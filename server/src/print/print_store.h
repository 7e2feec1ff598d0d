#pragma once
// The print queue of a restaurant: the computers that announce their printers, the
// routing (print event -> the (computer, printer) pairs that print it) under a revision,
// and the jobs, one per routed printer, that the owning computer claims and reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::print {

// A computer counts as online when it was seen this recently.
constexpr std::int64_t kOnlineWindowMs = 90 * 1000;
// A claimed job without a result is handed out again after this long: the computer that
// held it has gone away (printing one job takes seconds, a claim holds at most kClaimBatch).
constexpr std::int64_t kClaimTimeoutMs = 3 * 60 * 1000;
constexpr int kClaimBatch = 10;
// Finished jobs (and the submissions behind them) are forgotten after a week.
constexpr std::int64_t kRetentionMs = 7LL * 24 * 60 * 60 * 1000;
// The job list shows the newest jobs only.
constexpr int kListLimit = 100;

// The print events, in the order the routing lists them.
const std::vector<std::string>& print_events();

struct Printer {
  std::string id;
  std::string name;
  std::string role;  // "receipt" or "kitchen"
};

struct Registration {
  std::string device_id;
  std::string name;
  std::string platform;
  std::optional<std::string> branch_id;
  std::vector<Printer> printers;
};

// Creates or refreshes the computer's record (seen now). A name given by a rename is
// kept; a removed computer stays removed. True when others should hear of it: a new
// computer, other printers, name or platform, or one that was offline.
bool register_device(db::Database& db, const std::string& restaurant_id, const Registration& registration,
                     std::int64_t now);

struct Device {
  std::string device_id;
  std::string name;
  bool online = false;
  std::vector<Printer> printers;
};

// The restaurant's computers that have not been removed, in the order they first appeared.
std::vector<Device> list_devices(db::Database& db, const std::string& restaurant_id, std::int64_t now);

struct Target {
  std::string device_id;
  std::string printer_id;
  bool operator==(const Target& other) const {
    return device_id == other.device_id && printer_id == other.printer_id;
  }
};

struct Routing {
  std::int64_t revision = 0;  // 0 = never saved
  std::vector<std::vector<Target>> targets = std::vector<std::vector<Target>>(3);  // by print_events() order
};

Routing load_routing(db::Database& db, const std::string& restaurant_id);

struct RoutingOutcome {
  bool saved = false;
  Routing current;  // the new routing when saved, the server's on a conflict
};

// Stores routing as base_revision + 1 when the stored revision is base_revision.
RoutingOutcome save_routing(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                            const Routing& routing, std::int64_t now);

struct Submission {
  std::string event;
  std::string event_key;
  std::optional<std::string> title;
  std::string payload_json;  // an object, kept as given
};

struct Submitted {
  int targets = 0;
  bool created = false;  // false: the same event and key came before and made these jobs
};

// One pending job per routed (computer, printer) of the event; kind "kitchen" when the
// printer announced itself as a kitchen printer. Idempotent by (event, event key).
Submitted submit(db::Database& db, const std::string& restaurant_id, const Submission& submission, std::int64_t now);
// The same inside a transaction the caller already holds.
Submitted submit(db::Tx& tx, const std::string& restaurant_id, const Submission& submission, std::int64_t now);

struct Job {
  std::string id;
  std::string event;
  std::string kind;
  std::string device_id;
  std::string printer_id;
  std::string status;  // "pending", "printing", "done" or "failed"
  std::optional<std::string> title;
  std::int64_t attempts = 0;
  std::optional<std::string> error;
  std::int64_t created_at = 0;
  std::optional<std::string> payload_json;  // absent in lists
};

// Hands the computer its pending jobs (and those whose claim timed out), oldest first,
// at most kClaimBatch: each job to exactly one claim, whoever asks at the same moment.
std::vector<Job> claim(db::Database& db, const std::string& restaurant_id, const std::string& device_id,
                       std::int64_t now);

// The newest jobs, without payloads.
std::vector<Job> list_jobs(db::Database& db, const std::string& restaurant_id, std::int64_t now);
std::optional<Job> find_job(db::Database& db, const std::string& restaurant_id, const std::string& id,
                            std::int64_t now);

enum class Change { changed, unchanged, not_found, refused };

// A job being printed becomes "done", or "failed" with the error text.
Change record_result(db::Database& db, const std::string& restaurant_id, const std::string& id, bool ok,
                     const std::optional<std::string>& error, std::int64_t now);
// A failed job becomes "pending" again, its attempts kept.
Change retry(db::Database& db, const std::string& restaurant_id, const std::string& id, std::int64_t now);

}  // namespace velmor::print
