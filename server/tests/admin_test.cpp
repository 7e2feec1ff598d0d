// Migrations and the operator commands' building blocks, on both databases.
#include "support.h"
#include "auth/recovery.h"
#include "staff/staff_pins.h"

namespace velmor::test {
namespace {

// Every test runs once per database named in the instantiation below, on a freshly built
// TestDatabase with migrations already applied.
class AdminTest : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    VELMOR_REQUIRE_DATABASE(GetParam());
    auth::init_crypto();
    database_ = std::make_unique<TestDatabase>(GetParam());
    db::apply_migrations(db(), db::default_migrations_dir());
  }
  db::Database& db() { return database_->db(); }
  std::unique_ptr<TestDatabase> database_;
  // A fixed time passed as now, so results do not depend on the clock.
  const std::int64_t now_ = 1'800'000'000'000;
};

TEST_P(AdminTest, MigrationsApplyOnce) {
  // A second apply on a migrated database returns an empty list, meaning nothing ran again.
  EXPECT_TRUE(db::apply_migrations(db(), db::default_migrations_dir()).empty());
  EXPECT_FALSE(db().query("SELECT version FROM schema_migrations").empty());
}

TEST_P(AdminTest, SeedDemoCreatesOnlyOnFirstRun) {
  auto first = app::seed_demo(db(), "", std::nullopt, now_);
  EXPECT_TRUE(first.created);
  EXPECT_TRUE(auth::is_restaurant_code(first.restaurant_code));
  EXPECT_GE(first.owner.password.size(), 12u);
  EXPECT_NE(first.owner.password, first.waiter.password);
  EXPECT_EQ(first.waiter.email, "garson@demo.velmor");

  // The same call again reports not created and returns the existing code, and leaves one
  // restaurant with its two branches.
  auto second = app::seed_demo(db(), "", std::nullopt, now_);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.restaurant_code, first.restaurant_code);
  EXPECT_EQ(db().query("SELECT id FROM restaurants").size(), 1u);
  EXPECT_EQ(db().query("SELECT id FROM branches").size(), 2u);
  // The dining room comes with the business, once.
  EXPECT_EQ(db().query("SELECT revision FROM table_layouts").size(), 1u);
  // One layout and four tickets, one per visit seeded with the demo dining room, and not doubled
  // by the second run.
  EXPECT_EQ(db().query("SELECT table_id FROM table_tickets").size(), 4u);

  db().transact([&](db::Tx& tx) {
    auto owner = auth::find_user_by_email(tx, "owner@demo.velmor");
    ASSERT_TRUE(owner);
    EXPECT_TRUE(auth::verify_password(owner->password_hash, first.owner.password));
    // rfind at 0 tests that the stored hash begins with the argon2id prefix.
    EXPECT_EQ(owner->password_hash.rfind("$argon2id$", 0), 0u);
  });
}

TEST_P(AdminTest, BusinessesAndUsersAreAddedWithTheirRules) {
  app::NewBusiness b{"Çınar Lokantası", "", "Ankara", "Çankaya", {"Kızılay", "Bahçelievler"}, "Sahip@Cinar.example", "Ayşe"};
  // Adding a business whose owner has no password is refused.
  EXPECT_THROW(app::add_business(db(), b, std::nullopt, now_), app::AdminError);  // a new owner needs a password
  auto r = app::add_business(db(), b, std::string("cinar-sifre-1"), now_);
  // The new owner gets a first staff PIN in the new restaurant.
  auto pin = app::assign_new_pin(db(), r.code, b.owner_email, now_);
  // The new PIN is found in the restaurant's PIN book, keyed by the server secret, and verifies
  // against its entry.
  ASSERT_TRUE(staff::is_pin(pin));
  staff::PinBook pins(auth::server_secret(db(), "staff-pin-key"));
  std::optional<staff::PinBook::Entry> entry;
  db().transact([&](db::Tx& tx) { entry = pins.find(tx, r.id, pin); });
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(staff::PinBook::verify(*entry, pin));
  EXPECT_TRUE(auth::is_restaurant_code(r.code));

  auto taken = b;
  taken.code = r.code;
  // A code already taken is refused, and so is "1234", which is not a restaurant code.
  EXPECT_THROW(app::add_business(db(), taken, std::nullopt, now_), app::AdminError);
  auto bad_code = b;
  bad_code.code = "1234";
  EXPECT_THROW(app::add_business(db(), bad_code, std::nullopt, now_), app::AdminError);

  app::NewMember m{r.code, "kurye@cinar.example", "Mehmet", "kurye", {"Bahçelievler"}};
  app::add_user(db(), m, std::string("kurye-sifre-1"), now_);
  // Adding the same member twice is refused, as are the owner role through add_user and a branch
  // the business lacks.
  EXPECT_THROW(app::add_user(db(), m, std::string("kurye-sifre-1"), now_), app::AdminError);  // already a member
  auto owner_role = m;
  owner_role.role_code = "owner";
  EXPECT_THROW(app::add_user(db(), owner_role, std::nullopt, now_), app::AdminError);
  auto no_branch = m;
  no_branch.email = "x@cinar.example";
  no_branch.branches = {"Yok"};
  EXPECT_THROW(app::add_user(db(), no_branch, std::string("sifre-12345"), now_), app::AdminError);

  db().transact([&](db::Tx& tx) {
    auto courier = auth::find_user_by_email(tx, "kurye@cinar.example");
    auto record = auth::session_record(tx, courier->id, std::nullopt);
    ASSERT_EQ(record["restaurants"].size(), 1u);
    // The session shows the role's display name "Kurye" for role code "kurye", with only the
    // branch given.
    EXPECT_EQ(record["restaurants"][0]["role"], "Kurye");
    ASSERT_EQ(record["restaurants"][0]["branches"].size(), 1u);
    EXPECT_EQ(record["restaurants"][0]["branches"][0]["name"], "Bahçelievler");
    EXPECT_EQ(record["restaurants"][0]["city"], "Ankara");
  });
}

TEST_P(AdminTest, StandInOrdersGoToTheDemoBusinessOrTheGivenOne) {
  // Without a code and before any demo business exists, adding orders is refused.
  EXPECT_THROW(app::add_stand_in_orders(db(), "", "", 2, now_), app::AdminError);  // no demo business yet
  auto demo = app::seed_demo(db(), "", std::nullopt, now_);
  auto first = app::add_stand_in_orders(db(), "", "", 3, now_);
  // The second call names the demo business by code and uses a later time.
  auto second = app::add_stand_in_orders(db(), demo.restaurant_code, "", 2, now_ + 1);
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(second.size(), 2u);
  // A later run brings new orders rather than repeating the first ones.
  auto rows = db().query("SELECT p.id FROM packages p JOIN restaurants r ON r.id = p.restaurant_id WHERE r.code = $1",
                         {demo.restaurant_code});
  // 3 + 2 = 5 distinct packages, so the second run added new rows rather than reusing the first.
  EXPECT_EQ(rows.size(), 5u);
  // An unknown code is refused, and counts 0 and 51 are refused while 2 and 3 were accepted.
  EXPECT_THROW(app::add_stand_in_orders(db(), "99999", "", 2, now_), app::AdminError);
  EXPECT_THROW(app::add_stand_in_orders(db(), "", "", 0, now_), app::AdminError);
  EXPECT_THROW(app::add_stand_in_orders(db(), "", "", 51, now_), app::AdminError);
}

INSTANTIATE_TEST_SUITE_P(Databases, AdminTest, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
