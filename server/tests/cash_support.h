#pragma once
// What the cash suites share: the drawer calls with their bodies, replays, many calls at
// once, and the settings round trip.
#include <functional>
#include <thread>

#include "cash/amount.h"
#include "support.h"

namespace velmor::test {

inline const std::string kCash = "/auth/business/cash";
inline const std::string kClosedText = "Kasa kapalı. Satış tahsilatı için önce kasa açın.";

inline std::string new_id() { return auth::new_uuid(); }

inline std::string message(const Answer& a) { return a.body_json().value("message", ""); }

inline json open_body(const std::string& amount, const std::string& id) {
  return {{"openingAmount", amount}, {"requestId", id}};
}
inline json movement_body(const std::string& direction, const json& amount, const std::string& description,
                          const std::string& id) {
  return {{"direction", direction}, {"amount", amount}, {"description", description}, {"requestId", id}};
}
inline json close_body(const std::string& counted, const std::string& note, const std::string& id) {
  return {{"countedAmount", counted}, {"differenceNote", note}, {"requestId", id}};
}
inline json tender(int method, const std::string& amount) { return {{"methodId", method}, {"amount", amount}}; }
// A quick sale of one line that the tenders pay exactly.
inline json sale_body(json tenders, const std::string& id, const std::string& kind = "SALE") {
  std::int64_t total = 0;
  for (const auto& t : tenders) total += cash::parse_amount(t.value("amount", "")).value_or(0);
  const json line = {{"productId", "urun-pide"}, {"name", "Pide"}, {"qty", 1}, {"unitMinor", total}};
  return {{"kind", kind},
          {"source", "quick"},
          {"requestId", id},
          {"tenders", std::move(tenders)},
          {"stock", {{"saleId", id}, {"ref", id}, {"lines", json::array()}}},
          {"sale", {{"discountMinor", 0}, {"lines", json::array({line})}}}};
}
// The body as the outbox sends it again later.
inline json replay(json body, const std::string& occurred_at) {
  body["occurredAt"] = occurred_at;
  body["offlineReplay"] = true;
  return body;
}

inline Answer open_cash(Client& c, const std::string& amount, const std::string& id = new_id()) {
  return c.post(kCash + "/open", open_body(amount, id));
}
inline Answer move_cash(Client& c, const std::string& direction, const json& amount,
                        const std::string& description = "bozuk para", const std::string& id = new_id()) {
  return c.post(kCash + "/movements", movement_body(direction, amount, description, id));
}
inline Answer close_cash(Client& c, const std::string& counted, const std::string& note = "",
                         const std::string& id = new_id()) {
  return c.post(kCash + "/close", close_body(counted, note, id));
}
inline Answer collect(Client& c, json tenders, const std::string& id = new_id(), const std::string& kind = "SALE") {
  return c.post(kCash + "/collect", sale_body(std::move(tenders), id, kind));
}

// Sends every (path, body) at the same moment, each from its own connection.
inline std::vector<Answer> all_at_once(const Client& c, const std::vector<std::pair<std::string, json>>& calls) {
  std::vector<Answer> answers(calls.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    threads.emplace_back([&, i] {
      Client own = c;
      answers[i] = own.post(calls[i].first, calls[i].second);
    });
  }
  for (auto& t : threads) t.join();
  return answers;
}

// Reads the settings, lets change edit them and sends them back.
inline Answer change_settings(Client& c, const std::function<void(json&)>& change) {
  json s = c.get(kCash + "/settings").body_json();
  change(s);
  return c.post(kCash + "/settings", s);
}

}  // namespace velmor::test
