// Who may use what, through real HTTP on both databases: a waiter reaches only what the
// waiter page uses; management writes need the owner, either by account or by the
// owner's PIN unlock on a computer logged in with another account (operator token).
#include "app/admin.h"
#include "support.h"

namespace velmor::test {
namespace {

const std::string kOwnerOnly = "Bu işlem için yönetici yetkisi gerekli. Ekranı yönetici pini ile yeniden açın.";
const std::string kNotYours = "Bu işlem için yetkiniz yok.";
const std::string kOperator = "x-velmor-operator";

std::string message(const Answer& a) { return a.body_json().value("message", ""); }

json catalog_with(double price, int stock) {
  return json::array({{{"id", "kat-1"},
                       {"name", "Kebaplar"},
                       {"products", json::array({{{"id", "adana"}, {"name", "Adana"}, {"price", price}, {"stock", stock}}})}}});
}

// The catalog as a device sends it back: its normaliser adds defaults the stored copy lacks.
json as_device_sends(json categories) {
  for (auto& c : categories)
    for (auto& p : c["products"]) p.update({{"imageUrl", nullptr}, {"autoImage", true}, {"portions", json::array()}});
  return categories;
}

json one_zone() {
  return json::array({{{"id", "z1"}, {"name", "Salon"}, {"tables", json::array({{{"id", "t1"}, {"name", "1"}, {"active", true}}})}}});
}

json routing_body(std::int64_t revision) {
  return {{"revision", revision},
          {"routing", {{"tableOrder", json::array()}, {"bill", json::array()}, {"package", json::array()}}}};
}

json ticket_change() {
  json line = {{"id", "l1"},      {"productId", "adana"}, {"name", "Adana"},      {"portionId", nullptr},
               {"portionName", ""}, {"unitPrice", 80},      {"qty", 1},           {"removed", json::array()},
               {"sideProductId", nullptr}, {"sideName", ""}};
  return {{"changes", json::array({{{"tableId", "t1"},
                                    {"baseRevision", 0},
                                    {"ticket", {{"openedAt", "2026-12-15T10:00:00.000Z"}, {"lines", json::array({line})}}}}})}};
}

struct Call {
  bhttp::verb verb;
  std::string target;
  json body;
};

Answer call(Client& c, const Call& what, const std::map<std::string, std::string>& extra = {}) {
  return c.send(what.verb, what.target, what.verb == bhttp::verb::get ? "" : what.body.dump(), extra);
}

// Every management write there is; later ones join this list.
std::vector<Call> management_writes() {
  return {
      {bhttp::verb::put, "/auth/business/catalog", {{"revision", 2}, {"categories", catalog_with(1, 10)}}},
      {bhttp::verb::put, "/auth/business/tables/layout", {{"revision", 0}, {"zones", json::array()}}},
      {bhttp::verb::put, "/auth/business/print/routing", routing_body(0)},
  };
}

class Roles : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    app::NewMember cashier{demo_.restaurant_code, "kasa@demo.velmor", "Kasa Hesabı", "kasa", {}};
    app::add_user(db(), cashier, std::string(kPassword), now_);
    owner_ = std::make_unique<Client>(working_client(demo_.owner.email, port()));
    ASSERT_EQ(owner_->post("/auth/business/staff/pin", {{"pin", "1111"}}).status, 200);
    // A menu with a counted product, saved by the owner (revision 2).
    ASSERT_EQ(owner_->send(bhttp::verb::put, "/auth/business/catalog",
                           json{{"revision", 1}, {"categories", catalog_with(80, 10)}}.dump())
                  .status,
              200);
  }

  // The realtime channel is not under test here.
  void before_start(app::App& app) override {
    app.services().signal_change = [](const std::string&, std::string_view) {};
  }

  // The owner's PIN typed on the computer of client c.
  // The demo business comes with a dining room, so the layout does not start at 0.
  std::int64_t layout_revision() { return owner_->get("/auth/business/tables").body_json()["layout"]["revision"]; }

  std::string owner_unlock(Client& c) {
    auto a = c.post("/auth/business/staff/unlock", {{"pin", "1111"}});
    EXPECT_EQ(a.status, 200) << a.body;
    const json body = a.body_json();
    EXPECT_EQ(body["roleCode"], "owner");
    EXPECT_EQ(body["operatorTokenExpiresAt"], now_.load() + 20 * 60 * 1000);
    return body.value("operatorToken", "");
  }

  std::unique_ptr<Client> owner_;
};

TEST_P(Roles, AWaiterIsRefusedEveryManagementWriteAndKeepsTheWaiterPage) {
  Client waiter = working_client(demo_.waiter.email, port());
  const auto layout_before = layout_revision();
  std::vector<Call> refused = management_writes();
  refused.push_back({bhttp::verb::post, "/auth/business/packages", {{"order", json::object()}}});
  refused.push_back({bhttp::verb::patch, "/auth/business/packages/p1/status", {{"status", 5}}});
  refused.push_back({bhttp::verb::get, "/auth/business/packages", {}});
  refused.push_back({bhttp::verb::post, "/auth/business/print/jobs/claim", {{"deviceId", "dev-garson"}}});
  for (const auto& what : refused) {
    auto a = call(waiter, what);
    EXPECT_EQ(a.status, 403) << what.target << " " << a.body;
    EXPECT_FALSE(message(a).empty()) << what.target;
  }
  EXPECT_EQ(message(call(waiter, management_writes()[1])), kOwnerOnly);
  EXPECT_EQ(message(call(waiter, refused.back())), kNotYours);

  // Nothing changed: the price, the layout and the routing are the owner's.
  EXPECT_EQ(owner_->get("/auth/business/catalog").body_json()["categories"], catalog_with(80, 10));
  EXPECT_EQ(layout_revision(), layout_before);
  EXPECT_EQ(owner_->get("/auth/business/print/routing").body_json()["revision"], 0);

  // What the waiter page uses.
  EXPECT_EQ(waiter.get("/auth/business/catalog").status, 200);
  EXPECT_EQ(waiter.get("/auth/business/tables").status, 200);
  auto tickets = waiter.send(bhttp::verb::post, "/auth/business/tables/tickets", ticket_change().dump());
  EXPECT_EQ(tickets.status, 200) << tickets.body;
  auto wrong_pin = waiter.post("/auth/business/staff/unlock", {{"pin", "9999"}});
  EXPECT_EQ(wrong_pin.status, 400);
  auto kitchen = waiter.post("/auth/business/print/jobs",
                             {{"event", "tableOrder"}, {"eventKey", "k1"}, {"payload", json::object()}});
  EXPECT_NE(kitchen.status, 403) << kitchen.body;
  // Order entry counts stock down: a save that changes only the count goes through, and
  // only the count is taken over.
  auto renamed = as_device_sends(catalog_with(80, 9));
  renamed[0]["products"][0]["name"] = "Bedava";
  EXPECT_EQ(waiter.send(bhttp::verb::put, "/auth/business/catalog",
                        json{{"revision", 2}, {"categories", renamed}}.dump()).status,
            403);
  auto counted = waiter.send(bhttp::verb::put, "/auth/business/catalog",
                             json{{"revision", 2}, {"categories", as_device_sends(catalog_with(80, 9))}}.dump());
  EXPECT_EQ(counted.status, 200) << counted.body;
  // A save on an older revision is a conflict to merge, not a refusal.
  auto stale = waiter.send(bhttp::verb::put, "/auth/business/catalog",
                           json{{"revision", 2}, {"categories", catalog_with(1, 9)}}.dump());
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(owner_->get("/auth/business/catalog").body_json()["categories"], catalog_with(80, 9));
}

TEST_P(Roles, TheOwnerWritesByAccountOrByPinOnAnotherAccountsComputer) {
  // By account.
  EXPECT_EQ(owner_->send(bhttp::verb::put, "/auth/business/tables/layout",
                         json{{"revision", layout_revision()}, {"zones", one_zone()}}.dump()).status,
            200);
  EXPECT_EQ(owner_->send(bhttp::verb::put, "/auth/business/print/routing", routing_body(0).dump()).status, 200);

  // The cash desk's computer is logged in with the cashier's account.
  Client desk = working_client("kasa@demo.velmor", port());
  const Call price_change{bhttp::verb::put, "/auth/business/catalog", {{"revision", 2}, {"categories", catalog_with(75, 10)}}};
  const Call layout{bhttp::verb::put, "/auth/business/tables/layout", {{"revision", layout_revision()}, {"zones", json::array()}}};
  EXPECT_EQ(message(call(desk, price_change)), kOwnerOnly);
  EXPECT_EQ(call(desk, layout).status, 403);
  EXPECT_EQ(call(desk, layout, {{kOperator, "123.abc"}}).status, 403);

  // A waiter's PIN proves nothing.
  app::assign_new_pin(db(), demo_.restaurant_code, demo_.waiter.email, now_);
  Client waiter_phone = working_client(demo_.waiter.email, port());

  const std::string token = owner_unlock(desk);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(call(desk, price_change, {{kOperator, token}}).status, 200);
  EXPECT_EQ(call(desk, layout, {{kOperator, token}}).status, 200);
  EXPECT_EQ(owner_->get("/auth/business/catalog").body_json()["categories"], catalog_with(75, 10));

  // Bound to the login session it was issued in: another login of the same account,
  // or of anyone else, cannot use it.
  Client other_desk = working_client("kasa@demo.velmor", port());
  EXPECT_EQ(call(other_desk, {bhttp::verb::put, "/auth/business/print/routing", routing_body(1)}, {{kOperator, token}}).status,
            403);
  EXPECT_EQ(call(waiter_phone, {bhttp::verb::put, "/auth/business/print/routing", routing_body(1)}, {{kOperator, token}})
                .status,
            403);
  // A tampered expiry breaks the signature.
  std::string tampered = token;
  tampered[tampered.find('.') - 1] = tampered[tampered.find('.') - 1] == '9' ? '8' : '9';
  EXPECT_EQ(call(desk, {bhttp::verb::put, "/auth/business/print/routing", routing_body(1)}, {{kOperator, tampered}}).status,
            403);

  // Short-lived: after twenty minutes the PIN is asked again (the login itself lives on).
  advance_ms(20 * 60 * 1000 - 1);
  ASSERT_EQ(desk.post("/auth/business/refresh").status, 200);
  EXPECT_EQ(call(desk, {bhttp::verb::put, "/auth/business/print/routing", routing_body(1)}, {{kOperator, token}}).status,
            200);
  advance_ms(1);
  auto expired = call(desk, {bhttp::verb::put, "/auth/business/print/routing", routing_body(2)}, {{kOperator, token}});
  EXPECT_EQ(expired.status, 403);
  EXPECT_EQ(message(expired), kOwnerOnly);

  // Logging out ends it with the session.
  const std::string fresh = owner_unlock(desk);
  desk.post("/auth/business/logout");
  EXPECT_EQ(call(desk, {bhttp::verb::put, "/auth/business/print/routing", routing_body(2)}, {{kOperator, fresh}}).status,
            401);
}

TEST_P(Roles, OnlyTheOwnersUnlockCarriesAnOperatorToken) {
  const std::string waiter_pin = app::assign_new_pin(db(), demo_.restaurant_code, demo_.waiter.email, now_);
  Client desk = working_client("kasa@demo.velmor", port());
  auto waiter = desk.post("/auth/business/staff/unlock", {{"pin", waiter_pin}});
  ASSERT_EQ(waiter.status, 200) << waiter.body;
  EXPECT_EQ(waiter.body_json()["roleCode"], "garson");
  EXPECT_FALSE(waiter.body_json().contains("operatorToken"));

  // The preflight lets browsers send the header.
  auto pre = desk.send(bhttp::verb::options, "/auth/business/tables/layout", "",
                       {{"Access-Control-Request-Method", "PUT"}, {"Access-Control-Request-Headers", kOperator}});
  EXPECT_NE(pre.header("Access-Control-Allow-Headers").find(kOperator), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, Roles, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
