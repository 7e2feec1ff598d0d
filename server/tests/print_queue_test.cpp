// The print queue through real HTTP, on both databases: computers announcing their
// printers, the routing under revisions (409 with the server's routing), the fan-out of a
// submission (idempotent by event and key), a job's life from claim to result and retry,
// refusals that store nothing, restaurant isolation and the "package" jobs of new orders.
#include <set>

#include "packages/platform_stand_in.h"
#include "print_support.h"

namespace velmor::test {
namespace {

// Adds nothing to PrintFixture; it exists so the tests below can be instantiated once per
// database.
class PrintQueue : public PrintFixture {};

// Builds the full three-event routing in the shape the server answers with. Bodies are compared
// whole, so all three keys must be present even when their lists are empty.
json routing(json table_order, json bill, json package) {
  return {{"tableOrder", std::move(table_order)}, {"bill", std::move(bill)}, {"package", std::move(package)}};
}

// What a restaurant reads before any save, at revision 0.
json empty_routing() { return routing(json::array(), json::array(), json::array()); }

// The kitchen computer drives the kitchen printer, the cash desk a receipt printer.
void set_up_restaurant(Client& kitchen, Client& desk) {
  // Devices are told apart by their id, not by the client, so calling this with the same client
  // twice still leaves two devices.
  ASSERT_EQ(announce(kitchen, "dev-mutfak", "Mutfak", {printer("p-mutfak", "Mutfak Yazıcısı", "kitchen")}).status, 200);
  ASSERT_EQ(announce(desk, "dev-kasa", "Kasa", {printer("p-kasa", "Kasa Yazıcısı", "receipt")}).status, 200);
}

// The list view, which leaves out payloads and puts the newest job first.
std::vector<json> jobs_of(Client& c) { return c.get(kJobs).body_json()["jobs"].get<std::vector<json>>(); }

TEST_P(PrintQueue, ComputersAnnounceTheirPrintersAndCountAsOnlineFor90Seconds) {
  Client c = working_client(demo_.owner.email, port());
  EXPECT_EQ(c.get(kPrint + "/devices").body_json(), (json{{"devices", json::array()}}));

  // p1 is given twice; the expected list below keeps only the first entry ("Fiş"), not the copy.
  ASSERT_EQ(announce(c, "dev-1", "Kasa", {printer("p1", "Fiş", "receipt"), printer("p2", "Mutfak", "kitchen"),
                                          printer("p1", "Fiş kopya", "receipt")}).status, 200);
  // print_signals counts the notices sent to other clients; a first announcement makes one.
  EXPECT_EQ(print_signals(), 1u);
  const json kasa = {{"deviceId", "dev-1"}, {"name", "Kasa"}, {"online", true},
                     {"printers", json::array({printer("p1", "Fiş", "receipt"), printer("p2", "Mutfak", "kitchen")})}};
  EXPECT_EQ(c.get(kPrint + "/devices").body_json(), (json{{"devices", json::array({kasa})}}));

  // The same announcement again tells the others nothing new.
  advance_ms(30'000);
  ASSERT_EQ(announce(c, "dev-1", "Kasa", {printer("p1", "Fiş", "receipt"), printer("p2", "Mutfak", "kitchen")}).status, 200);
  EXPECT_EQ(print_signals(), 1u);

  // The last sign of life was at 30 000 ms and it is now 120 000 ms. A gap of exactly 90 s already
  // reads as offline.
  advance_ms(90'000);
  auto offline = c.get(kPrint + "/devices").body_json()["devices"][0];
  EXPECT_EQ(offline["online"], false);

  // Back with one printer switched off and a new name.
  ASSERT_EQ(announce(c, "dev-1", "Ön Kasa", {printer("p2", "Mutfak", "kitchen")}).status, 200);
  EXPECT_EQ(print_signals(), 2u);
  auto back = c.get(kPrint + "/devices").body_json()["devices"][0];
  EXPECT_EQ(back["online"], true);
  EXPECT_EQ(back["name"], "Ön Kasa");
  EXPECT_EQ(back["printers"], json::array({printer("p2", "Mutfak", "kitchen")}));

  // A claim is a sign of life too.
  advance_ms(91'000);
  ASSERT_EQ(claim_jobs(c, "dev-1").status, 200);
  EXPECT_EQ(c.get(kPrint + "/devices").body_json()["devices"][0]["online"], true);

  // Devices belong to the restaurant; another owner sees an empty list.
  Client other = working_client(kOtherOwner, port());
  EXPECT_EQ(other.get(kPrint + "/devices").body_json(), (json{{"devices", json::array()}}));
}

TEST_P(PrintQueue, RoutingIsSavedOnlyOnTheRevisionItWasBasedOn) {
  Client c = working_client(demo_.owner.email, port());
  auto first = c.get(kPrint + "/routing");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body_json(), (json{{"revision", 0}, {"routing", empty_routing()}}));

  // Missing events read as empty, a pair given twice is kept once, unknown events are left out.
  auto saved = put_routing(c, 0, {{"package", json::array({target("d1", "p1"), target("d1", "p1"), target("d2", "p9")})},
                                  {"receipt", json::array({target("d1", "p1")})}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  const json stored = routing(json::array(), json::array(), json::array({target("d1", "p1"), target("d2", "p9")}));
  EXPECT_EQ(saved.body_json(), (json{{"revision", 1}, {"routing", stored}}));
  EXPECT_EQ(print_signals(), 1u);

  // A second computer that still works on revision 0 (or a revision from the future) is told the server's state.
  for (std::int64_t stale : {0, 5}) {
    auto conflict = put_routing(c, stale, routing(json::array({target("d3", "p3")}), json::array(), json::array()));
    ASSERT_EQ(conflict.status, 409) << stale;
    EXPECT_EQ(conflict.body_json()["conflict"], (json{{"revision", 1}, {"routing", stored}}));
    EXPECT_FALSE(conflict.body_json()["message"].get<std::string>().empty());
  }
  EXPECT_EQ(print_signals(), 1u);

  // A save replaces the whole routing: package now holds only d1/p1, and the revision goes to 2.
  auto next = put_routing(c, 1, routing(json::array({target("d3", "p3")}), json::array(), json::array({target("d1", "p1")})));
  ASSERT_EQ(next.status, 200);
  EXPECT_EQ(next.body_json()["revision"], 2);
  EXPECT_EQ(c.get(kPrint + "/routing").body_json(),
            (json{{"revision", 2}, {"routing", routing(json::array({target("d3", "p3")}), json::array(), json::array({target("d1", "p1")}))}}));

  // Revisions are kept per restaurant: the other owner is still at 0, so basing a save on 2
  // conflicts.
  Client other = working_client(kOtherOwner, port());
  EXPECT_EQ(other.get(kPrint + "/routing").body_json(), (json{{"revision", 0}, {"routing", empty_routing()}}));
  EXPECT_EQ(put_routing(other, 2, empty_routing()).status, 409);
}

TEST_P(PrintQueue, ASubmissionMakesOneJobPerRoutedPrinterOnceForItsKey) {
  Client kitchen = working_client(demo_.owner.email, port());
  Client desk = working_client(demo_.owner.email, port());
  set_up_restaurant(kitchen, desk);
  // tableOrder goes to both printers, so one submission must make two jobs.
  ASSERT_EQ(put_routing(desk, 0, routing(json::array({target("dev-mutfak", "p-mutfak"), target("dev-kasa", "p-kasa")}),
                                         json::array(), json::array())).status, 200);
  const auto signals = print_signals();

  auto first = submit_job(desk, "tableOrder", "key-1");
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(first.body_json(), (json{{"targets", 2}}));
  // One signal per submission, however many jobs it makes.
  EXPECT_EQ(print_signals(), signals + 1);

  auto jobs = jobs_of(desk);
  ASSERT_EQ(jobs.size(), 2u);
  std::map<std::string, json> by_printer;
  // Jobs are keyed by printer; each job's kind is the role its printer announced.
  for (const auto& j : jobs) by_printer[j["printerId"].get<std::string>()] = j;
  EXPECT_EQ(by_printer["p-mutfak"]["kind"], "kitchen");
  EXPECT_EQ(by_printer["p-mutfak"]["deviceId"], "dev-mutfak");
  EXPECT_EQ(by_printer["p-kasa"]["kind"], "receipt");
  for (const auto& j : jobs) {
    EXPECT_EQ(j["event"], "tableOrder");
    EXPECT_EQ(j["status"], "pending");
    EXPECT_EQ(j["attempts"], 0);
    EXPECT_EQ(j["title"], "Bahçe 1 · yeni sipariş");
    // No time has been advanced in this test, so createdAt is the fixture clock as it started.
    EXPECT_EQ(j["createdAt"], "2027-01-15T08:00:00.000Z");
    EXPECT_FALSE(j.contains("error"));
    EXPECT_FALSE(j.contains("payload"));  // the list stays small; the detail carries it
  }
  auto detail = desk.get(kJobs + "/" + jobs[0]["id"].get<std::string>());
  ASSERT_EQ(detail.status, 200);
  // Only the detail view carries the payload submitted with the job.
  EXPECT_EQ(detail.body_json()["payload"]["siparis"], sheet("Bahçe 1"));

  // The repeat (an answer lost on the way) makes nothing new, even after the routing changed.
  ASSERT_EQ(put_routing(desk, 1, routing(json::array({target("dev-kasa", "p-kasa")}), json::array(), json::array())).status, 200);
  auto repeat = submit_job(desk, "tableOrder", "key-1");
  EXPECT_EQ(repeat.status, 200);
  EXPECT_EQ(repeat.body_json(), (json{{"targets", 2}}));
  EXPECT_EQ(jobs_of(desk).size(), 2u);

  // The same key for another event is another submission; an event without printers makes none.
  EXPECT_EQ(submit_job(desk, "bill", "key-1").body_json(), (json{{"targets", 0}}));
  // A new key uses the current routing, which has one printer, giving 3 jobs in all.
  EXPECT_EQ(submit_job(desk, "tableOrder", "key-2").body_json(), (json{{"targets", 1}}));
  jobs = jobs_of(desk);
  ASSERT_EQ(jobs.size(), 3u);
  // Newest first.
  advance_ms(1000);
  submit_job(desk, "tableOrder", "key-3", "Salon 4");
  EXPECT_EQ(jobs_of(desk).front()["title"], "Salon 4 · yeni sipariş");
}

TEST_P(PrintQueue, AJobGoesFromClaimToResultAndBackToPendingOnRetry) {
  Client kitchen = working_client(demo_.owner.email, port());
  Client desk = working_client(demo_.owner.email, port());
  set_up_restaurant(kitchen, desk);
  ASSERT_EQ(put_routing(desk, 0, routing(json::array({target("dev-mutfak", "p-mutfak")}), json::array({target("dev-kasa", "p-kasa")}),
                                         json::array())).status, 200);
  ASSERT_EQ(submit_job(desk, "tableOrder", "k-1").body_json()["targets"], 1);
  ASSERT_EQ(submit_job(desk, "bill", "k-2").body_json()["targets"], 1);

  // Each computer gets only the jobs of its own printers, once.
  auto claimed = claim_jobs(kitchen, "dev-mutfak").body_json()["jobs"];
  ASSERT_EQ(claimed.size(), 1u);
  const std::string id = claimed[0]["id"];
  EXPECT_EQ(claimed[0]["status"], "printing");
  EXPECT_EQ(claimed[0]["attempts"], 1);
  EXPECT_EQ(claimed[0]["kind"], "kitchen");
  EXPECT_EQ(claimed[0]["payload"]["siparis"]["siparisNo"], "Bahçe 1");
  EXPECT_EQ(claim_jobs(kitchen, "dev-mutfak").body_json()["jobs"].size(), 0u);
  auto bill = claim_jobs(desk, "dev-kasa").body_json()["jobs"];
  ASSERT_EQ(bill.size(), 1u);
  EXPECT_EQ(bill[0]["event"], "bill");

  // A failure result marks the job failed and keeps the error text the device sent.
  auto failed = report(kitchen, id, {{"ok", false}, {"error", "Yazıcıya ulaşılamadı: 192.168.1.50:9100"}});
  ASSERT_EQ(failed.status, 200) << failed.body;
  auto job = kitchen.get(kJobs + "/" + id).body_json();
  EXPECT_EQ(job["status"], "failed");
  EXPECT_EQ(job["error"], "Yazıcıya ulaşılamadı: 192.168.1.50:9100");
  // Once reported, a result (or a claim) finds nothing to do; retry is only for failed jobs.
  EXPECT_EQ(report(kitchen, id, {{"ok", true}}).status, 409);
  EXPECT_EQ(claim_jobs(kitchen, "dev-mutfak").body_json()["jobs"].size(), 0u);

  const auto signals = print_signals();
  // Retry moves a failed job back to pending and signals once. A second retry on a pending job
  // answers 200 and changes nothing.
  ASSERT_EQ(kitchen.post(kJobs + "/" + id + "/retry").status, 200);
  EXPECT_EQ(print_signals(), signals + 1);
  EXPECT_EQ(kitchen.post(kJobs + "/" + id + "/retry").status, 200);  // already waiting: nothing to do
  EXPECT_EQ(kitchen.get(kJobs + "/" + id).body_json()["status"], "pending");
  // A pending job has not been handed out, so it has no result to take.
  EXPECT_EQ(report(kitchen, id, {{"ok", true}}).status, 409);  // not handed out yet

  auto again = claim_jobs(kitchen, "dev-mutfak").body_json()["jobs"];
  ASSERT_EQ(again.size(), 1u);
  // attempts counts claims, so the second hand-out gives 2. The last error stays on the job until
  // a success clears it.
  EXPECT_EQ(again[0]["attempts"], 2);
  EXPECT_EQ(again[0]["error"], "Yazıcıya ulaşılamadı: 192.168.1.50:9100");  // the last failure, until it prints
  ASSERT_EQ(report(kitchen, id, {{"ok", true}}).status, 200);
  job = kitchen.get(kJobs + "/" + id).body_json();
  EXPECT_EQ(job["status"], "done");
  EXPECT_FALSE(job.contains("error"));
  // A done job cannot be retried; only a failed one goes back to pending.
  EXPECT_EQ(kitchen.post(kJobs + "/" + id + "/retry").status, 409);

  // A long error text is kept short; the result is not lost for it.
  ASSERT_EQ(report(desk, bill[0]["id"].get<std::string>(), {{"ok", false}, {"error", std::string(1000, 'x')}}).status, 200);
  EXPECT_EQ(desk.get(kJobs + "/" + bill[0]["id"].get<std::string>()).body_json()["error"], std::string(300, 'x'));

  // An unknown id gives 404 with the same message for the detail and for retry. The path's "retry"
  // suffix decides whether to send GET or POST.
  for (const auto& path : {kJobs + "/yok", kJobs + "/yok/retry"}) {
    auto missing = path.find("retry") == std::string::npos ? desk.get(path) : desk.post(path);
    EXPECT_EQ(missing.status, 404) << path;
    EXPECT_EQ(missing.body_json()["message"], "Yazdırma işi bulunamadı.");
  }
  EXPECT_EQ(report(desk, "yok", {{"ok", true}}).status, 404);
}

// Uses one client for both devices and routes every event to the cash desk, so any request wrongly
// accepted would show as a stored job at the end.
TEST_P(PrintQueue, MalformedRequestsAreRefusedInTurkishAndStoreNothing) {
  Client c = working_client(demo_.owner.email, port());
  set_up_restaurant(c, c);
  ASSERT_EQ(put_routing(c, 0, routing(json::array({target("dev-kasa", "p-kasa")}), json::array({target("dev-kasa", "p-kasa")}),
                                      json::array({target("dev-kasa", "p-kasa")}))).status, 200);
  const json good_payload = {{"title", "Masa 1"}, {"siparis", sheet("1")}};
  struct Case {
    bhttp::verb verb;
    std::string path;
    std::string body;
    std::string message;
  };
  const std::string device = kPrint + "/device", routing_path = kPrint + "/routing";
  // Starts from a valid announcement and overwrites only the given top-level keys with
  // json::update, so each case breaks exactly one rule.
  auto device_body = [](json changes) {
    json body = {{"deviceId", "dev-x"}, {"name", "Bar"}, {"printers", json::array()}, {"platform", "web"}};
    body.update(changes);
    return body.dump();
  };
  auto job_body = [&](json changes) {
    json body = {{"event", "bill"}, {"eventKey", "k"}, {"payload", good_payload}};
    body.update(changes);
    return body.dump();
  };
  // Limits shown here: device ids over 100 characters, names over 60 and more than 50 printers are
  // refused. A printer needs a known role and a name. The routing needs a non-negative revision,
  // an object, and target lists with string ids. Clients may not submit the package event. The
  // string(…, 10) and string(…, 2) constructors keep the embedded NUL, which a plain literal would
  // cut off. In paths, %00 and %1F decode to control characters, and %FF to a lone byte that is
  // not valid UTF-8; all give "Geçersiz kimlik.".
  const std::vector<Case> cases = {
      {bhttp::verb::put, device, "{", "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"deviceId", "  "}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"deviceId", std::string(101, 'd')}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"name", std::string(61, 'a')}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"printers", "p1"}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"printers", json::array({printer("p", "X", "laser")})}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"printers", json::array({{{"id", "p"}, {"role", "receipt"}}})}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"printers", json(std::vector<json>(51, printer("p", "X", "receipt")))}}),
       "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, routing_path, R"({"routing":{}})", "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::put, routing_path, R"({"revision":-1,"routing":{}})", "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::put, routing_path, R"({"revision":1,"routing":[]})", "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::put, routing_path, R"({"revision":1,"routing":{"bill":{"deviceId":"a"}}})",
       "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::put, routing_path, R"({"revision":1,"routing":{"bill":[{"deviceId":"a"}]}})",
       "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::put, routing_path, R"({"revision":1,"routing":{"bill":[{"deviceId":"a","printerId":7}]}})",
       "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::post, kJobs, job_body({{"event", "package"}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"event", "fatura"}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"eventKey", ""}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"eventKey", 12}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"payload", "metin"}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"payload", {{"title", "x"}}}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"payload", {{"siparis", {{"siparisNo", "1"}}}}}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs, job_body({{"payload", {{"title", 5}, {"siparis", sheet("1")}}}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs + "/claim", "{}", "Geçersiz cihaz kimliği."},
      {bhttp::verb::post, kJobs + "/claim", R"({"deviceId":["a"]})", "Geçersiz cihaz kimliği."},
      {bhttp::verb::post, kJobs + "/x/result", "{}", "Geçersiz yazdırma sonucu."},
      {bhttp::verb::post, kJobs + "/x/result", R"({"ok":"true"})", "Geçersiz yazdırma sonucu."},
      {bhttp::verb::post, kJobs + "/x/result", R"({"ok":false,"error":{"a":1}})", "Geçersiz yazdırma sonucu."},
      // Ids with control characters, in bodies and paths.
      {bhttp::verb::put, device, device_body({{"deviceId", std::string("dev-kasa\0x", 10)}}), "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, device, device_body({{"printers", json::array({printer("p\x01", "X", "receipt")})}}),
       "Geçersiz cihaz kaydı."},
      {bhttp::verb::put, routing_path, R"({"revision":1,"routing":{"bill":[{"deviceId":"dev-kasa\u0000x","printerId":"p-kasa"}]}})",
       "Geçersiz yazdırma yönlendirmesi."},
      {bhttp::verb::post, kJobs, job_body({{"eventKey", std::string("k\0", 2)}}), "Geçersiz yazdırma isteği."},
      {bhttp::verb::post, kJobs + "/claim", R"({"deviceId":"dev-kasa\u0000"})", "Geçersiz cihaz kimliği."},
      {bhttp::verb::get, kJobs + "/x%00y", "", "Geçersiz kimlik."},
      {bhttp::verb::post, kJobs + "/x%1F/retry", "{}", "Geçersiz kimlik."},
      {bhttp::verb::post, kJobs + "/%FF/result", R"({"ok":true})", "Geçersiz kimlik."},
  };
  // Every case must get 400 and its exact Turkish message.
  for (const auto& k : cases) {
    auto a = c.send(k.verb, k.path, k.body);
    EXPECT_EQ(a.status, 400) << k.path << " " << k.body;
    EXPECT_EQ(a.body_json()["message"], k.message) << k.path << " " << k.body;
  }
  // After all the refusals, only the two set-up devices, routing revision 1 and no jobs remain.
  EXPECT_EQ(c.get(kPrint + "/devices").body_json()["devices"].size(), 2u);
  EXPECT_EQ(c.get(kPrint + "/routing").body_json()["revision"], 1);
  EXPECT_EQ(jobs_of(c).size(), 0u);
}

TEST_P(PrintQueue, ARestaurantNeverSeesOrTouchesAnotherOnesQueue) {
  Client ours = working_client(demo_.owner.email, port());
  Client theirs = working_client(kOtherOwner, port());
  // Both restaurants happen to use the same device and printer ids.
  set_up_restaurant(ours, ours);
  set_up_restaurant(theirs, theirs);
  ASSERT_EQ(put_routing(ours, 0, routing(json::array({target("dev-mutfak", "p-mutfak")}), json::array(), json::array())).status, 200);
  ASSERT_EQ(submit_job(ours, "tableOrder", "shared-key").body_json()["targets"], 1);
  // Their submission with the same key is their own, routed by their (empty) routing.
  EXPECT_EQ(submit_job(theirs, "tableOrder", "shared-key").status, 201);
  EXPECT_EQ(submit_job(theirs, "tableOrder", "shared-key").body_json()["targets"], 0);

  const std::string id = jobs_of(ours)[0]["id"];
  // For the other restaurant our job does not exist: reading, reporting and retrying give 404, and
  // claiming with the same device id finds nothing.
  EXPECT_EQ(jobs_of(theirs).size(), 0u);
  EXPECT_EQ(theirs.get(kJobs + "/" + id).status, 404);
  EXPECT_EQ(claim_jobs(theirs, "dev-mutfak").body_json()["jobs"].size(), 0u);
  EXPECT_EQ(report(theirs, id, {{"ok", false}, {"error", "x"}}).status, 404);
  EXPECT_EQ(theirs.post(kJobs + "/" + id + "/retry").status, 404);
  // These are their own two devices, not ours.
  EXPECT_EQ(theirs.get(kPrint + "/devices").body_json()["devices"].size(), 2u);

  // Our job is still pending and claimable after their attempts, so none of them touched it.
  auto mine = claim_jobs(ours, "dev-mutfak").body_json()["jobs"];
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["id"], id);
}

TEST_P(PrintQueue, ANewDeliveryOrderPrintsByTheRoutingOnce) {
  Client desk = working_client(demo_.owner.email, port());
  Client kitchen = working_client(demo_.owner.email, port());
  set_up_restaurant(kitchen, desk);
  // Only package is routed, to both printers, so each new order makes two jobs.
  ASSERT_EQ(put_routing(desk, 0, routing(json::array(), json::array(),
                                         json::array({target("dev-kasa", "p-kasa"), target("dev-mutfak", "p-mutfak")}))).status, 200);
  const auto signals = print_signals();

  const json order = {{"id", "manual-7"}, {"orderNumber", "1007"}, {"orderDate", 1'800'000'000'000},
                      {"client", {{"name", "Ayşe Yılmaz"}}}, {"orderSource", {{"type", "manual"}, {"platform", "manual"}}},
                      {"products", json::array({{{"name", {{"tr", "Lahmacun"}}}, {"count", 2}, {"price", 60}}})},
                      {"totalPrice", 120}};
  // Storing a new order makes its package jobs on the server, with one signal for both.
  auto created = desk.post("/auth/business/packages", {{"order", order}});
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(print_signals(), signals + 1);
  auto jobs = jobs_of(desk);
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) {
    EXPECT_EQ(j["event"], "package");
    // The title is "Sipariş " followed by the order number.
    EXPECT_EQ(j["title"], "Sipariş 1007");
    EXPECT_EQ(j["kind"], j["deviceId"] == "dev-mutfak" ? "kitchen" : "receipt");
  }
  auto claimed = claim_jobs(desk, "dev-kasa").body_json()["jobs"];
  ASSERT_EQ(claimed.size(), 1u);
  // The job carries the stored order, with the number the system gave it.
  EXPECT_EQ(claimed[0]["payload"]["order"], created.body_json()["order"]);
  EXPECT_FALSE(claimed[0]["payload"].contains("invoiceUrl"));

  // The same order again (a retry, the old device list upload) prints nothing more.
  const auto after_claim = print_signals();
  // The same order id again answers 200 (not 201) and makes no jobs and no signal.
  ASSERT_EQ(desk.post("/auth/business/packages", {{"order", order}}).status, 200);
  EXPECT_EQ(jobs_of(desk).size(), 2u);
  EXPECT_EQ(print_signals(), after_claim);

  // Orders the platforms deliver print the same way, in either dialect.
  auto ids = packages::inject_platform_orders(db(), restaurant_of(desk), 4, now_.load(), 11);
  jobs = jobs_of(desk);
  ASSERT_EQ(jobs.size(), 2u + 2 * ids.size());
  std::set<std::string> titled;
  for (const auto& j : jobs)
    if (j["event"] == "package") titled.insert(j["title"].get<std::string>());
  // Each order has its own title, giving 1 manual title plus one per injected order.
  EXPECT_EQ(titled.size(), 1u + ids.size());
  auto more = claim_jobs(kitchen, "dev-mutfak").body_json()["jobs"];
  ASSERT_EQ(more.size(), 1u + ids.size());
  std::set<std::string> dialects;
  // An order payload carrying siparisNo counts as the Turkish dialect; both dialects must appear
  // among the kitchen's jobs.
  for (const auto& j : more) dialects.insert(j["payload"]["order"].contains("siparisNo") ? "tr" : "platform");
  EXPECT_EQ(dialects.size(), 2u);
}

// Runs every PrintQueue test once on SQLite and once on PostgreSQL, named by db_name.
INSTANTIATE_TEST_SUITE_P(Databases, PrintQueue, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
