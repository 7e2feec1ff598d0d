/*
 * Relays change signals between server processes over PostgreSQL NOTIFY. The constructor starts
 * two threads. The listener connects, registers a Receiver and waits for notifications in short
 * slices, so that it notices a stop. When its connection fails it clears listening_ and tries
 * again after a pause. publish() only queues a JSON payload and wakes the sender, which sends each
 * payload through pg_notify. One mutex_ and one condition variable guard stopping_, listening_ and
 * outgoing_, and both loops and the destructor wait on them.
 */
#include "realtime/pg_bus.hpp"

#include "realtime/engine.hpp"

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <iostream>

namespace velmor::realtime {

namespace {

constexpr const char* channel_name = "velmor_realtime";
constexpr auto retry_delay = std::chrono::seconds(1);
// Microseconds given to await_notification; the listener sees stopping_ at most this long after it
// is set.
constexpr auto poll_period_us = 200'000;

// pqxx calls operator() for every notification on channel_name while the connection waits; the
// backend process id is ignored.
class Receiver : public pqxx::notification_receiver {
 public:
  Receiver(pqxx::connection_base& connection, std::function<void(const std::string&)> handle)
      : pqxx::notification_receiver(connection, channel_name), handle_(std::move(handle)) {}
  void operator()(const std::string& payload, int) override { handle_(payload); }

 private:
  std::function<void(const std::string&)> handle_;
};

}  // namespace

PgChangeBus::PgChangeBus(std::string url, Deliver deliver)
    : url_(std::move(url)), deliver_(std::move(deliver)), origin_(random_id()) {
  listener_ = std::thread([this] { listen_loop(); });
  sender_ = std::thread([this] { send_loop(); });
}

// Setting stopping_ under the lock makes both predicates see it; the sender then returns without
// sending anything still queued.
PgChangeBus::~PgChangeBus() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  listener_.join();
  sender_.join();
}

void PgChangeBus::publish(const std::string& restaurant_id, const std::string& area) {
  // Every payload carries origin_, so listen_loop can skip its own process's signals.
  auto payload = nlohmann::json{{"o", origin_}, {"r", restaurant_id}, {"a", area}}.dump();
  {
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(payload));
  }
  wake_.notify_all();
}

bool PgChangeBus::wait_listening(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // wait_for gives the predicate's value, so this is false on timeout and also when a stop came
  // before listening began.
  return wake_.wait_for(lock, timeout, [this] { return listening_ || stopping_; }) && listening_;
}

bool PgChangeBus::sleep_unless_stopped(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // True when the whole duration passed without a stop.
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

void PgChangeBus::listen_loop() {
  // Runs on the listener thread inside await_notification; payloads that are not JSON or that lack
  // a string r, a or o are dropped.
  auto handle = [this](const std::string& payload) {
    auto message = nlohmann::json::parse(payload, nullptr, false);
    if (!message.is_object() || !message.value("r", nlohmann::json()).is_string() ||
        !message.value("a", nlohmann::json()).is_string() || !message.value("o", nlohmann::json()).is_string()) {
      return;
    }
    if (message["o"].get<std::string>() == origin_) return;
    deliver_(message["r"].get<std::string>(), message["a"].get<std::string>());
  };
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    try {
      pqxx::connection connection(url_);
      Receiver receiver(connection, handle);
      {
        std::lock_guard lock(mutex_);
        // Set only after the Receiver is registered, so wait_listening succeeding means LISTEN is
        // in place.
        listening_ = true;
      }
      wake_.notify_all();
      while (true) {
        {
          std::lock_guard lock(mutex_);
          if (stopping_) return;
        }
        connection.await_notification(0, poll_period_us);
      }
    } catch (const std::exception& error) {
      {
        // Connect failures and lost connections both land here, so wait_listening never reports a
        // dead listener.
        std::lock_guard lock(mutex_);
        listening_ = false;
      }
      std::cerr << "realtime: listener connection lost, retrying: " << error.what() << "\n";
      if (!sleep_unless_stopped(retry_delay)) return;
    }
  }
}

void PgChangeBus::send_loop() {
  // Made lazily, kept across messages, and reset after any failure so the next attempt reconnects.
  std::unique_ptr<pqxx::connection> connection;
  while (true) {
    std::string payload;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !outgoing_.empty(); });
      if (stopping_) return;
      payload = std::move(outgoing_.front());
      outgoing_.pop_front();
    }
    // One retry on a fresh connection; after that the signal is dropped, and
    // the features' own polling still brings the change.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (!connection) connection = std::make_unique<pqxx::connection>(url_);
        pqxx::nontransaction work(*connection);
        // The payload is a bound parameter, so it needs no quoting; a nontransaction runs in
        // autocommit, so the notify is not held back.
        work.exec_params("SELECT pg_notify($1, $2)", channel_name, payload);
        break;
      } catch (const std::exception& error) {
        connection.reset();
        if (attempt == 1) std::cerr << "realtime: change signal not sent: " << error.what() << "\n";
      }
    }
  }
}

}  // namespace velmor::realtime
