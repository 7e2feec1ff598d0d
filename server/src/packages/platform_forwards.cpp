/*
 * Drives the package_forwards queue. queue_forward adds one row per order and status.
 * ForwardWorker picks each order's lowest unfinished status, claims that row for a limited time
 * and sends it through a PlatformLink. It then marks the row done, or schedules a retry after a
 * growing pause. Which worker holds a row is decided by claimed_by and claimed_until in single
 * UPDATEs keyed by restaurant, package and status. StandInPlatform records what it takes in its
 * own table and can lose the connection on purpose; stand_in_received reads that table back.
 */
#include "packages/platform_forwards.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace velmor::packages {

namespace {

// A forward held longer than this (a process that died mid-send) is free to take again.
constexpr std::int64_t kClaimMs = 30'000;
// The most order groups one run_once reads; the rest wait for a later run.
constexpr int kOrdersPerRun = 100;

}  // namespace

void queue_forward(db::Tx& tx, const std::string& restaurant_id, const std::string& package_id, int status,
                   const std::optional<std::string>& rejection_reason, std::int64_t now) {
  // A change queued twice stays one row; attempts 0 and next_attempt_at now make it due at once.
  tx.exec(
      "INSERT INTO package_forwards (restaurant_id, package_id, status, rejection_reason, created_at, attempts, "
      "next_attempt_at) VALUES ($1, $2, $3, $4, $5, 0, $5) ON CONFLICT (restaurant_id, package_id, status) DO NOTHING",
      {restaurant_id, package_id, status, rejection_reason, now});
}

std::int64_t forward_backoff_ms(int attempts) {
  // The shift is clamped to 0–6: attempts 1 gives 1000, 3 gives 4000, 7 or more would give 64000
  // and are capped at 60000, and 0 or less gives 1000.
  return std::min<std::int64_t>(60'000, 1000LL << std::clamp(attempts - 1, 0, 6));
}

ForwardWorker::ForwardWorker(db::Database& db, PlatformLink& link, Clock clock, std::string worker_id)
    : db_(db), link_(link), clock_(std::move(clock)), id_(std::move(worker_id)) {}

ForwardWorker::~ForwardWorker() { stop(); }

// True only when exactly one row changed. It fails for a row that is done, not yet due or held by
// an unexpired claim, or that has an earlier status still undone. A claim lapses 30 s after now.
bool ForwardWorker::claim(const Forward& f, std::int64_t now) {
  // Only an order's first waiting forward is ever taken, so the platform hears its
  // changes in the order they were made.
  return db_.exec(
             "UPDATE package_forwards SET claimed_by = $4, claimed_until = $5 "
             "WHERE restaurant_id = $1 AND package_id = $2 AND status = $3 AND done_at IS NULL "
             "AND next_attempt_at <= $6 AND (claimed_until IS NULL OR claimed_until < $6) "
             "AND NOT EXISTS (SELECT 1 FROM package_forwards e WHERE e.restaurant_id = $1 AND e.package_id = $2 "
             "AND e.status < $3 AND e.done_at IS NULL)",
             {f.restaurant_id, f.package_id, f.status, id_, now + kClaimMs, now}) == 1;
}

// Not limited to claimed_by; done_at IS NULL keeps the first finish's time and refusal.
void ForwardWorker::finish(const Forward& f, std::int64_t now, const std::optional<std::string>& refusal) {
  db_.exec(
      "UPDATE package_forwards SET done_at = $4, refusal = $5, claimed_by = NULL, claimed_until = NULL "
      "WHERE restaurant_id = $1 AND package_id = $2 AND status = $3 AND done_at IS NULL",
      {f.restaurant_id, f.package_id, f.status, now, refusal});
}

// Only a row still claimed by this worker is rescheduled, so a lapsed claim that another worker
// took is left alone. Example: the first failure waits 1 s, the second 2 s.
void ForwardWorker::fail(const Forward& f, std::int64_t now) {
  db_.transact([&](db::Tx& tx) {
    auto rows = tx.query(
        "SELECT attempts FROM package_forwards WHERE restaurant_id = $1 AND package_id = $2 AND status = $3 "
        "AND claimed_by = $4",
        {f.restaurant_id, f.package_id, f.status, id_});
    if (rows.empty()) return;
    int attempts = static_cast<int>(rows.front().integer("attempts")) + 1;
    tx.exec(
        "UPDATE package_forwards SET attempts = $4, next_attempt_at = $5, claimed_by = NULL, claimed_until = NULL "
        "WHERE restaurant_id = $1 AND package_id = $2 AND status = $3",
        {f.restaurant_id, f.package_id, f.status, attempts, now + forward_backoff_ms(attempts)});
  });
}

int ForwardWorker::run_once() {
  const std::int64_t now = clock_();
  // If an order's lowest undone status is not yet due, its claim fails and its later statuses wait
  // too.
  auto rows = db_.query(
      "SELECT restaurant_id, package_id, MIN(status) AS status FROM package_forwards WHERE done_at IS NULL "
      "GROUP BY restaurant_id, package_id LIMIT " + std::to_string(kOrdersPerRun));
  int answered = 0;
  for (const auto& row : rows) {
    // The rejection reason is read only after the claim succeeds.
    Forward f{row.text("restaurant_id"), row.text("package_id"), static_cast<int>(row.integer("status")), {}};
    if (!claim(f, now)) continue;
    auto reason = db_.query(
        "SELECT rejection_reason FROM package_forwards WHERE restaurant_id = $1 AND package_id = $2 AND status = $3",
        {f.restaurant_id, f.package_id, f.status});
    if (!reason.empty()) f.rejection_reason = reason.front().get("rejection_reason");
    try {
      // Only PlatformUnreachable is retried; any other exception leaves run_once with the row
      // still claimed, so it frees up when claimed_until passes.
      auto refusal = link_.send(f);
      // A refusal is the platform's word on the order; the status here stands.
      if (refusal) {
        std::cerr << "Platform aşama değişikliğini reddetti: sipariş " << f.package_id << ", aşama " << f.status
                  << ": " << *refusal << std::endl;
      }
      // Fresh clock readings, since send may take a while; a refusal also counts as answered.
      finish(f, clock_(), refusal);
      ++answered;
    } catch (const PlatformUnreachable&) {
      fail(f, clock_());
    }
  }
  return answered;
}

void ForwardWorker::start() {
  // Call start at most once: assigning over a joinable thread terminates the program.
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // The mutex only guards stopping_ and the wait; run_once runs unlocked, and stop's join
      // waits for it to end.
      lock.unlock();
      try {
        run_once();
      } catch (const std::exception& e) {
        // The database may be away for a moment; the forwards wait in it.
        std::cerr << "Platform iletimi: " << e.what() << std::endl;
      }
      lock.lock();
      // Returns early when stop notifies; otherwise runs again after half a second.
      wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; });
    }
  });
}

void ForwardWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // With no thread started, nothing is joinable; a second stop, as from the destructor, finds the
  // thread already joined.
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> StandInPlatform::send(const Forward& f) {
  const int call = ++calls_;
  std::string drop = drop_;
  // Example: calls 1, 3 and 5 pass; call 2 drops before, 4 after, 6 before.
  if (drop == "alternate") drop = call % 2 == 1 ? "" : (call % 4 == 2 ? "before" : "after");
  if (drop == "before") throw PlatformUnreachable("bağlantı koptu");
  const std::string key = f.restaurant_id + "/" + f.package_id + "/" + std::to_string(f.status);
  // A repeated key records nothing; position is the count plus one, giving the arrival order.
  db_.transact([&](db::Tx& tx) {
    if (!tx.query("SELECT key FROM platform_stand_in_received WHERE key = $1", {key}).empty()) return;
    auto count = tx.query("SELECT COUNT(*) AS n FROM platform_stand_in_received");
    tx.exec(
        "INSERT INTO platform_stand_in_received (key, restaurant_id, package_id, status, rejection_reason, "
        "received_at, position) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (key) DO NOTHING",
        {key, f.restaurant_id, f.package_id, f.status, f.rejection_reason, clock_(), count.front().integer("n") + 1});
  });
  // The change is already recorded, so the worker's retry finds the key and is acknowledged
  // without a second record.
  if (drop == "after") throw PlatformUnreachable("yanıt kayboldu");
  return std::nullopt;
}

std::vector<Received> stand_in_received(db::Database& db) {
  std::vector<Received> out;
  for (const auto& row : db.query(
           "SELECT restaurant_id, package_id, status, rejection_reason FROM platform_stand_in_received "
           "ORDER BY position, received_at, key")) {
    out.push_back({row.text("restaurant_id"), row.text("package_id"), static_cast<int>(row.integer("status")),
                   row.get("rejection_reason")});
  }
  return out;
}

}  // namespace velmor::packages
