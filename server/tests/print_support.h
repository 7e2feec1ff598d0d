/*
 * Each helper builds a JSON body and sends it through a Client to a path under kPrint, so a suite
 * announces every computer with its printers, sets the routing, submits a job, then claims it per
 * device and reports its result. PrintFixture adds a second business once the server fixture is
 * up. Before the app starts, it also replaces the change hook with one that records every area
 * name under a mutex, so print_signals can count the "print" signals raised from server threads.
 */
#pragma once
// What the print queue suites share: logged-in computers of a restaurant, their
// announcements, the routing and a job submission, and the signals the server raised.
#include <mutex>

#include "support.h"

namespace velmor::test {

inline const std::string kPrint = "/auth/business/print";
// Job, claim and result paths are all built from kPrint, so they follow a change to the print
// root.
inline const std::string kJobs = kPrint + "/jobs";

inline std::string restaurant_of(Client& c) {
  // Only the first restaurant in the session answer is used; a user with several gets whichever is
  // listed first.
  return c.get("/auth/business/session").body_json()["restaurants"][0]["id"].get<std::string>();
}

inline json printer(const std::string& id, const std::string& name, const std::string& role) {
  return {{"id", id}, {"name", name}, {"role", role}};
}

inline Answer announce(Client& c, const std::string& device, const std::string& name, std::vector<json> printers) {
  // The printer list is moved into the body, and the platform is always "desktop".
  return c.send(bhttp::verb::put, kPrint + "/device",
                json{{"deviceId", device}, {"name", name}, {"printers", json(std::move(printers))}, {"platform", "desktop"}}
                    .dump());
}

inline json target(const std::string& device, const std::string& printer) {
  return {{"deviceId", device}, {"printerId", printer}};
}

inline Answer put_routing(Client& c, std::int64_t revision, const json& routing) {
  return c.send(bhttp::verb::put, kPrint + "/routing", json{{"revision", revision}, {"routing", routing}}.dump());
}

inline json sheet(const std::string& number) {
  // The sheet id is "masa-" plus the number, so the default "Bahçe 1" gives "masa-Bahçe 1".
  return {{"id", "masa-" + number},
          {"siparisNo", number},
          {"durum", "Yeni"},
          {"platform", "Masa"},
          {"kaynak", "Masa"},
          {"siparisTuru", "Masa Siparişi"},
          {"urunler", json::array({{{"id", "u1"}, {"ad", "Adana Dürüm"}, {"adet", 2}, {"birimFiyat", 185}}})}};
}

inline Answer submit_job(Client& c, const std::string& event, const std::string& key, const std::string& number = "Bahçe 1") {
  // The title is the number followed by " · yeni sipariş", for example "Bahçe 1 · yeni sipariş".
  return c.post(kJobs, {{"event", event}, {"eventKey", key},
                        {"payload", {{"title", number + " · yeni sipariş"}, {"siparis", sheet(number)}}}});
}

inline Answer claim_jobs(Client& c, const std::string& device) { return c.post(kJobs + "/claim", {{"deviceId", device}}); }

inline Answer report(Client& c, const std::string& id, const json& body) {
  // For job id "j1" this posts to kPrint + "/jobs/j1/result".
  return c.post(kJobs + "/" + id + "/result", body);
}

class PrintFixture : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // Adding a business needs a running server, so it is skipped when base setup skipped or
    // failed.
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }
  void before_start(app::App& app) override {
    // The hook may run on server threads, so each push holds signals_mutex_; the restaurant
    // argument is ignored.
    app.services().signal_change = [this](const std::string&, std::string_view area) {
      std::lock_guard lock(signals_mutex_);
      signals_.emplace_back(area);
    };
  }
  // How many "print" signals were raised so far.
  std::size_t print_signals() {
    std::lock_guard lock(signals_mutex_);
    return static_cast<std::size_t>(std::count(signals_.begin(), signals_.end(), "print"));
  }

  std::mutex signals_mutex_;
  std::vector<std::string> signals_;
};

}  // namespace velmor::test
