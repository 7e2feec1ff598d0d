// The overview's summary call on both databases: over the shared fixture of sale records
// it answers exactly fixtures/report-summary.json, which the interface's tests hold to its
// own figures from the same records; sales kept before their figures are filled in at
// start-up; and the summary keeps the sales list's period rules, access and restaurants.
#include <fstream>

#include "packages/iso_time.h"
#include "reports/sale_figures.h"
#include "reports/sales_store.h"
#include "support.h"

namespace velmor::test {
namespace {

using ojson = nlohmann::ordered_json;

template <class Json>
Json read_fixture(const std::string& name) {
  std::ifstream in(std::string(VELMOR_MIGRATIONS_DIR) + "/../../fixtures/" + name);
  return Json::parse(in);
}

const std::string kSummary = "/auth/business/reports/summary";

// A period of local minutes in Istanbul (UTC+3), its end minute taken to its last millisecond.
std::string summary_of(const std::string& from_minute, const std::string& to_minute) {
  const auto from = packages::parse_iso_time(from_minute + ":00.000+03:00");
  const auto to = packages::parse_iso_time(to_minute + ":59.999+03:00");
  return kSummary + "?from=" + packages::format_iso_time(*from) + "&to=" + packages::format_iso_time(*to);
}

class ReportSummary : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
    restaurant_ = db()
                      .query("SELECT m.restaurant_id FROM memberships m JOIN users u ON u.id = m.user_id "
                             "WHERE u.email = $1",
                             {demo_.owner.email})
                      .front()
                      .text("restaurant_id");
  }
  std::string restaurant_;
};

TEST_P(ReportSummary, AnswersTheSharedFixturesFiguresAlsoForSalesKeptBeforeTheirFigures) {
  const auto fixture = read_fixture<ojson>("report-sales.json");
  // Compared as JSON values: the order of keys is free, the order of lists is not.
  const auto expected = read_fixture<json>("report-summary.json");
  db().transact([&](db::Tx& tx) {
    for (const auto& sale : fixture["sales"]) ASSERT_TRUE(reports::record_sale(tx, restaurant_, std::nullopt, sale));
  });

  Client owner = working_client(demo_.owner.email, port());
  auto check = [&](const char* when) {
    ASSERT_EQ(fixture["periods"].size(), expected["periods"].size());
    for (std::size_t i = 0; i < fixture["periods"].size(); ++i) {
      const auto& period = fixture["periods"][i];
      ASSERT_EQ(period["name"], expected["periods"][i]["name"]);
      auto a = owner.get(summary_of(period["from"], period["to"]));
      ASSERT_EQ(a.status, 200) << a.body;
      EXPECT_EQ(json::parse(a.body), expected["periods"][i]["summary"]) << when << ", " << period["name"] << ":\n" << a.body;
    }
  };
  check("kept now");

  // Sales kept before the figures existed get them at start-up, read the same way.
  db().exec("DELETE FROM sale_figure_lines");
  db().exec("DELETE FROM sale_figures");
  EXPECT_EQ(reports::fill_missing_sale_figures(db()), fixture["sales"].size());
  EXPECT_EQ(reports::fill_missing_sale_figures(db()), 0u);
  check("filled in");

  // Another restaurant's owner sees none of them.
  Client theirs = working_client(kOtherOwner, port());
  auto a = theirs.get(summary_of("2026-03-14T00:00", "2026-03-15T23:59"));
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body_json(), json({{"groups", json::array()}}));
}

TEST_P(ReportSummary, KeepsTheSalesListsPeriodRulesAndAccess) {
  Client owner = working_client(demo_.owner.email, port());
  const std::string ok_from = "from=2027-01-01T00:00:00.000Z", ok_to = "to=2027-01-01T23:59:59.999Z";
  for (const std::string& query : {ok_from, ok_to, ok_from + "&to=yar%C4%B1n", "from=2027-01-02T00:00:00.000Z&" + ok_to}) {
    auto a = owner.get(kSummary + "?" + query);
    EXPECT_EQ(a.status, 400) << query;
    EXPECT_EQ(a.body_json()["message"], "Geçersiz tarih aralığı.") << query;
  }
  EXPECT_EQ(owner.get(kSummary + "?" + ok_from + "&" + ok_to).status, 200);
  EXPECT_EQ(client().get(kSummary + "?" + ok_from + "&" + ok_to).status, 401);
  EXPECT_EQ(working_client(demo_.waiter.email, port()).get(kSummary + "?" + ok_from + "&" + ok_to).status, 403);
}

INSTANTIATE_TEST_SUITE_P(Databases, ReportSummary, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
