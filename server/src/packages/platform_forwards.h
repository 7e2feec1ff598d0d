#pragma once
// Status changes of platform orders travel to the platform after the change is stored:
// the change writes a forward in its own transaction, and a worker sends each order's
// forwards in order, again and again with growing pauses, until the platform answers.
// Several server processes may run the worker; each forward is held by one at a time,
// and the platform applies an order's status once however often it hears of it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "http/clock.h"

namespace velmor::packages {

struct Forward {
  std::string restaurant_id;
  std::string package_id;
  int status = 0;
  std::optional<std::string> rejection_reason;
};

// Writes the forward of a change in the change's transaction (once per order and status).
void queue_forward(db::Tx& tx, const std::string& restaurant_id, const std::string& package_id, int status,
                   const std::optional<std::string>& rejection_reason, std::int64_t now);

// Thrown by a link when the platform could not be reached or the answer was lost.
struct PlatformUnreachable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The platform's side of the conversation. send answers nothing when the platform
// acknowledged the change, or its refusal; it throws when no answer came.
class PlatformLink {
public:
  virtual ~PlatformLink() = default;
  virtual std::optional<std::string> send(const Forward& forward) = 0;
};

// Pause before the next try after `attempts` failed ones: 1 s doubling up to a minute.
std::int64_t forward_backoff_ms(int attempts);

class ForwardWorker {
public:
  ForwardWorker(db::Database& db, PlatformLink& link, Clock clock, std::string worker_id);
  ~ForwardWorker();
  ForwardWorker(const ForwardWorker&) = delete;
  ForwardWorker& operator=(const ForwardWorker&) = delete;

  // Sends the first waiting forward of every order that is due; gives how many were answered.
  int run_once();
  // Runs run_once every half second on a thread of its own until stop.
  void start();
  void stop();

private:
  bool claim(const Forward& f, std::int64_t now);
  void finish(const Forward& f, std::int64_t now, const std::optional<std::string>& refusal);
  void fail(const Forward& f, std::int64_t now);

  db::Database& db_;
  PlatformLink& link_;
  Clock clock_;
  std::string id_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

// The stand-in platform: keeps what it takes in platform_stand_in_received, once per
// order and status, and answers a repeat as it answered the first. drop: "" never loses
// the connection; "before" or "after" loses it before or after taking each change;
// "alternate" loses every second one, in turn before and after.
class StandInPlatform : public PlatformLink {
public:
  StandInPlatform(db::Database& db, Clock clock, std::string drop) : db_(db), clock_(std::move(clock)), drop_(std::move(drop)) {}
  std::optional<std::string> send(const Forward& forward) override;

private:
  db::Database& db_;
  Clock clock_;
  std::string drop_;
  std::atomic<int> calls_{0};
};

struct Received {
  std::string restaurant_id, package_id;
  int status = 0;
  std::optional<std::string> rejection_reason;
};

// What the stand-in took, in the order it took it.
std::vector<Received> stand_in_received(db::Database& db);

}  // namespace velmor::packages
