// The catalog endpoints through real HTTP, on both databases: revision check,
// 409 with the server's copy, refusals that change nothing, restaurant isolation.
#include <algorithm>
#include <thread>
#include <tuple>

#include "app/admin.h"
#include "catalog/demo_catalog.h"
#include "support.h"

namespace velmor::test {
namespace {

// Every catalog call goes through this one path: GET returns the stored revision and categories,
// and PUT replaces the whole catalog.
const std::string kPath = "/auth/business/catalog";

// Sends the body text exactly as given, so malformed JSON and a chosen key order reach the server
// unchanged; the stored-as-sent check depends on this overload rather than the json one.
Answer put(Client& c, const std::string& body) { return c.send(bhttp::verb::put, kPath, body); }

Answer put(Client& c, std::int64_t revision, const json& categories) {
  // The body is built as a json object and then dumped, so its key order is the library's, not the
  // caller's.
  return put(c, json{{"revision", revision}, {"categories", categories}}.dump());
}

// Sends only the head of a PUT announcing a body of `length` bytes and reads the answer.
bhttp::response<bhttp::string_body> announce_put(unsigned short port, const Client& c, std::size_t length) {
  // Opens its own raw TCP connection instead of using Client, because only the request head is
  // written. The answer can come back only if the server refuses from Content-Length alone; if it
  // waited for the announced body, the read below would block.
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  // The head carries the client's session cookies, so the request is logged in and has a business
  // chosen like the other calls, and the refusal can only come from the declared size.
  std::string head = "PUT " + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nx-velmor-pos: 1\r\n"
                     "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\nCookie: ";
  std::string cookies;
  // Cookies are joined with "; " and no leading separator; with no cookies the header ends as an
  // empty "Cookie: ".
  for (const auto& [k, v] : c.cookies) cookies += (cookies.empty() ? "" : "; ") + k + "=" + v;
  head += cookies + "\r\n\r\n";
  boost::asio::write(stream, boost::asio::buffer(head));
  beast::flat_buffer buffer;
  bhttp::response<bhttp::string_body> res;
  bhttp::read(stream, buffer, res);
  return res;
}

// Builds one category "kat-1" holding one product whose id and name are both `product`. The price
// is a double, so values such as 430.5 also exercise fractional prices.
json menu(const std::string& product, double price) {
  return json::array({{{"id", "kat-1"},
                       {"name", "Kebaplar"},
                       {"products", json::array({{{"id", product}, {"name", product}, {"price", price}}})}}});
}

class CatalogRoutes : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // If the base setup skipped or failed there is no server to add a business to, so the extra
    // business is added only on a clean start.
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }
};

TEST_P(CatalogRoutes, StartsEmptyThenSavesByRevisionAndAnswersConflictsWithTheServersCopy) {
  Client c = working_client("sahip@karsi.example", port());
  auto first = c.get(kPath);
  ASSERT_EQ(first.status, 200) << first.body;
  // A business with no saved catalog reads as revision 0 with an empty list, and each successful
  // PUT raises the revision by one.
  EXPECT_EQ(first.body_json(), (json{{"revision", 0}, {"categories", json::array()}}));

  // Stored as sent: key order and unknown fields come back unchanged.
  const std::string sent =
      R"([{"name":"Kebaplar","id":"kat-1","products":[{"price":420,"name":"Adana","id":"p1","extra":{"b":1,"a":2}}]}])";
  // The raw overload is used here so the server receives sent's key order and its unknown "extra"
  // field exactly.
  auto saved = put(c, R"({"revision":0,"categories":)" + sent + "}");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.body_json(), (json{{"revision", 1}}));
  auto read = c.get(kPath);
  // The comparison is on text, not parsed JSON, because parsed objects would compare equal
  // whatever their key order.
  EXPECT_EQ(read.body, R"({"revision":1,"categories":)" + sent + "}");

  // Another device still at revision 0 (or ahead of the server) is told what the server holds.
  for (std::int64_t stale : {0, 2, 7}) {
    // Only a revision equal to the stored one is accepted. 0 is behind and 2 and 7 are ahead of 1;
    // each gets 409 with the full current catalog, which stays unchanged at revision 1.
    auto conflict = put(c, stale, menu("p2", 99));
    EXPECT_EQ(conflict.status, 409) << stale;
    EXPECT_EQ(conflict.body, R"({"revision":1,"categories":)" + sent + "}");
  }

  // Revision 1 matches the stored one, so the save goes through and the server answers 2.
  auto next = put(c, 1, menu("p1", 430.5));
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.body_json()["revision"], 2);
  auto now = c.get(kPath).body_json();
  EXPECT_EQ(now["revision"], 2);
  EXPECT_EQ(now["categories"], menu("p1", 430.5));

  // An empty list is a catalog too.
  EXPECT_EQ(put(c, 2, json::array()).status, 200);
  // The empty save at revision 2 leaves revision 3 with no categories.
  EXPECT_EQ(c.get(kPath).body_json(), (json{{"revision", 3}, {"categories", json::array()}}));
}

TEST_P(CatalogRoutes, RefusesBadBodiesAndChangesNothing) {
  Client c = working_client("sahip@karsi.example", port());
  // A first save brings the catalog to revision 1. Several bad bodies below also send revision 1,
  // so their 400 must come from checking the body, not from the revision check.
  ASSERT_EQ(put(c, 0, menu("p1", 10)).status, 200);

  // Two hundred nested arrays stand in for a product list; a body this deep must be refused with
  // the same message as any other bad catalog.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // Covers text that is not JSON, a bare array, each missing key, and revisions that are negative,
  // fractional, a string or beyond a signed 64-bit integer. It also covers categories given as an
  // object or as numbers.
  const std::vector<std::string> bad = {
      "kebap",
      "[]",
      R"({"categories":[]})",
      R"({"revision":1})",
      R"({"revision":-1,"categories":[]})",
      R"({"revision":1.5,"categories":[]})",
      R"({"revision":"1","categories":[]})",
      R"({"revision":18446744073709551615,"categories":[]})",
      R"({"revision":1,"categories":{"id":"kat-1"}})",
      R"({"revision":1,"categories":[1,2]})",
      R"({"revision":1,"categories":[{"id":"k","products":)" + deep + "}]}",
  };
  for (const auto& body : bad) {
    auto a = put(c, body);
    // Only the first 80 characters go to the failure output, so the 400-character deep body does
    // not flood it.
    EXPECT_EQ(a.status, 400) << body.substr(0, 80);
    EXPECT_EQ(a.body_json()["message"], "Geçersiz katalog.") << body.substr(0, 80);
  }

  // A menu far beyond any restaurant's size is refused from its declared length, unread.
  auto too_big = announce_put(port(), c, 9 * 1024 * 1024);
  EXPECT_EQ(too_big.result_int(), 413u);
  // Parsing with exceptions off keeps a non-JSON body from throwing inside the test.
  EXPECT_FALSE(json::parse(too_big.body(), nullptr, false)["message"].get<std::string>().empty());

  // None of the refused bodies, and not the 413 either, moved the catalog off the revision 1 menu.
  EXPECT_EQ(c.get(kPath).body_json(), (json{{"revision", 1}, {"categories", menu("p1", 10)}}));
}

// The catalog record's rules: what the interface's normaliser would drop or replace
// is refused, so that every device reads back exactly the saved menu.
TEST_P(CatalogRoutes, RefusesRecordsTheCatalogRulesDoNotAllowAndChangesNothing) {
  Client c = working_client("sahip@karsi.example", port());
  ASSERT_EQ(put(c, 0, menu("p1", 10)).status, 200);

  // Each case starts from a valid product and merges its changes with update. Update overwrites
  // keys, so {"id", nullptr} gives a null id rather than removing the key.
  auto product = [](json changes) {
    json p = {{"id", "p1"}, {"name", "Adana"}, {"price", 420}};
    p.update(changes);
    return json::array({{{"id", "kat-1"}, {"name", "Kebaplar"}, {"products", json::array({p})}}});
  };
  // Puts one portion, with the given changes, inside the otherwise valid product.
  auto portion = [&](json changes) {
    json p = {{"id", "prs"}, {"name", "Tam"}, {"price", 420}};
    p.update(changes);
    return product({{"portions", json::array({p})}});
  };
  // Two categories, kat-1 with p1 and kat-2 with p2, used for the duplicate and allowed cases.
  json two_categories = menu("p1", 10);
  two_categories.push_back(menu("p2", 20)[0]);
  two_categories[1]["id"] = "kat-2";
  json same_product_twice = menu("p1", 10);
  same_product_twice[0]["products"].push_back({{"id", "p1"}, {"name", "Adana 2"}, {"price", 5}});
  // The refusal text itself states the allowed price range; the 21474836.48 case below sits one
  // kuruş above its top.
  const std::string price_refusal = "Ürün fiyatı geçersiz: \"Adana\". Fiyat 0 ile 21.474.836,47 TL arasında bir sayı olmalı.";
  // Each case is a name, the categories to send and the exact expected message. All are sent with
  // the matching revision 1, so only the record rules can refuse them.
  const std::vector<std::tuple<std::string, json, std::string>> cases = {
      {"a price in words", product({{"price", "bedava"}}), price_refusal},
      {"a negative price", product({{"price", -5}}), price_refusal},
      {"a price of 1e308", product({{"price", 1e308}}), price_refusal},
      {"a price above the kuruş range", product({{"price", 21474836.48}}), price_refusal},
      {"a price that is null", product({{"price", nullptr}}), price_refusal},
      {"a portion in words", portion({{"price", "yarım"}}), "Porsiyon fiyatı geçersiz: \"Adana\"."},
      {"a portion without price", product({{"portions", json::array({{{"id", "prs"}, {"name", "Tam"}}})}}),
       "Porsiyon fiyatı geçersiz: \"Adana\"."},
      {"a negative stock", product({{"stock", -3}}), "Stok adedi geçersiz: \"Adana\"."},
      {"a stock with a fraction", product({{"stock", 2.5}}), "Stok adedi geçersiz: \"Adana\"."},
      {"a product without name", product({{"name", "  "}}), "Katalogda adı olmayan bir ürün var."},
      {"a product named by a number", product({{"name", 7}}), "Katalogda adı olmayan bir ürün var."},
      {"a category without name", json::array({{{"id", "k"}, {"products", json::array()}}}),
       "Katalogda adı olmayan bir kategori var."},
      {"a removable without name", product({{"removables", json::array({{{"id", "r"}}})}}),
       "Katalogda adı olmayan bir çıkarılabilir malzeme var."},
      {"a product without id", product({{"id", nullptr}}), "Katalogda kimliği geçersiz bir kayıt var."},
      {"a product id with a NUL", product({{"id", std::string("p1\0x", 4)}}), "Katalogda kimliği geçersiz bir kayıt var."},
      {"the same category twice", json::array({two_categories[0], two_categories[0]}),
       "Katalogda aynı kimlik iki kez kullanılmış: \"kat-1\"."},
      {"the same product twice in a category", same_product_twice,
       "Katalogda aynı kimlik iki kez kullanılmış: \"p1\"."},
      {"the same portion twice", product({{"portions", json::array({{{"id", "a"}, {"name", "A"}, {"price", 1}},
                                                                    {{"id", "a"}, {"name", "B"}, {"price", 2}}})}}),
       "Katalogda aynı kimlik iki kez kullanılmış: \"a\"."},
      {"products that are not a list", json::array({{{"id", "k"}, {"name", "K"}, {"products", "yok"}}}), "Geçersiz katalog."},
      {"a product that is a number", json::array({{{"id", "k"}, {"name", "K"}, {"products", json::array({5})}}}),
       "Geçersiz katalog."},
      {"side products that are not ids", product({{"sideProductIds", json::array({1})}}), "Geçersiz katalog."},
      {"a flag in words", product({{"active", "hayır"}}), "Geçersiz katalog."},
  };
  for (const auto& [name, categories, message] : cases) {
    auto a = put(c, 1, categories);
    EXPECT_EQ(a.status, 400) << name << ": " << a.body;
    EXPECT_EQ(a.body_json()["message"], message) << name;
  }
  // After every refusal the catalog is still the revision 1 menu.
  EXPECT_EQ(c.get(kPath).body_json(), (json{{"revision", 1}, {"categories", menu("p1", 10)}}));

  // What the rules allow: a product in two categories, free products, counted stock of 0,
  // and a price at the top of the range.
  json allowed = two_categories;
  // p1 now appears in both categories. Ids must differ within one list, as the duplicate cases
  // show, but the same product may sit in two categories.
  allowed[1]["products"].push_back(allowed[0]["products"][0]);
  allowed[0]["products"].push_back({{"id", "p3"}, {"name", "Su"}, {"price", 0}, {"stock", 0}});
  // 21474836.47 is exactly the top of the range in the price refusal, and it must be accepted.
  allowed[0]["products"].push_back({{"id", "p4"}, {"name", "Ziyafet"}, {"price", 21474836.47}});
  auto saved = put(c, 1, allowed);
  EXPECT_EQ(saved.status, 200) << saved.body;
}

TEST_P(CatalogRoutes, EachRestaurantHasItsOwnCatalog) {
  Client other = working_client("sahip@karsi.example", port());
  Client owner = working_client("owner@demo.velmor", port());

  auto demo = owner.get(kPath).body_json();
  // The demo business starts with its seeded menu at revision 1.
  ASSERT_EQ(demo["revision"], 1);  // the demo menu
  ASSERT_EQ(put(owner, 1, menu("demo-urun", 5)).status, 200);
  EXPECT_EQ(owner.get(kPath).body_json()["categories"], menu("demo-urun", 5));

  // The other business neither sees nor changes the demo business's catalog.
  EXPECT_EQ(other.get(kPath).body_json(), (json{{"revision", 0}, {"categories", json::array()}}));
  // The other business is still at revision 0. Its 409 carries its own empty catalog, never the
  // demo's, so a conflict answer shows nothing across businesses.
  auto conflict = put(other, 2, menu("karsi", 1));
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.body_json(), (json{{"revision", 0}, {"categories", json::array()}}));
  ASSERT_EQ(put(other, 0, menu("karsi", 1)).status, 200);
  // The other business's save left the demo catalog at revision 2 with its own menu.
  EXPECT_EQ(owner.get(kPath).body_json(), (json{{"revision", 2}, {"categories", menu("demo-urun", 5)}}));
  EXPECT_EQ(other.get(kPath).body_json(), (json{{"revision", 1}, {"categories", menu("karsi", 1)}}));

  // Not logged in, or no business chosen yet.
  Client anonymous = client();
  // Without a login both reading and saving answer 401; logged in but with no business chosen,
  // reading answers 403.
  EXPECT_EQ(anonymous.get(kPath).status, 401);
  EXPECT_EQ(put(anonymous, 0, json::array()).status, 401);
  Client unchosen = client();
  ASSERT_EQ(login(unchosen, "owner@demo.velmor").status, 200);
  EXPECT_EQ(unchosen.get(kPath).status, 403);
}

TEST_P(CatalogRoutes, OnlyOneOfConcurrentSavesOnTheSameRevisionWins) {
  Client setup = working_client("sahip@karsi.example", port());
  ASSERT_EQ(put(setup, 0, menu("p0", 1)).status, 200);

  // All devices send revision 1 at once. Exactly one may win, which holds only if checking and
  // raising the revision happen as one step on the server.
  constexpr int kDevices = 6;
  std::vector<int> statuses(kDevices);
  std::vector<std::thread> threads;
  std::vector<Client> devices;
  // All logins finish before any thread starts, so only the PUTs race.
  for (int i = 0; i < kDevices; ++i) devices.push_back(working_client("sahip@karsi.example", port()));
  for (int i = 0; i < kDevices; ++i) {
    // Each device sends a different product and price, so each save would produce a distinct
    // catalog.
    threads.emplace_back([&, i] { statuses[i] = put(devices[i], 1, menu("p" + std::to_string(i), i)).status; });
  }
  for (auto& t : threads) t.join();
  // One save wins, the other five lose with 409, and the revision rose exactly once.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kDevices - 1);
  EXPECT_EQ(setup.get(kPath).body_json()["revision"], 2);
}

TEST_P(CatalogRoutes, DemoMenuIsARealisticTurkishMenu) {
  Client owner = working_client("owner@demo.velmor", port());
  auto demo = owner.get(kPath).body_json();
  ASSERT_EQ(demo["revision"], 1);
  const auto& categories = demo["categories"];
  EXPECT_GE(categories.size(), 4u);
  // Counts the products that carry each optional field, so every kind of field in the rules
  // appears at least once in the demo menu.
  int with_portions = 0, with_removables = 0, with_sides = 0, counted = 0, with_barcode = 0;
  for (const auto& category : categories) {
    for (const auto& product : category["products"]) {
      with_portions += product.contains("portions");
      with_removables += product.contains("removables");
      with_sides += product.contains("sideProductIds");
      counted += product.contains("stock");
      with_barcode += product.contains("barcode");
    }
  }
  EXPECT_GT(with_portions, 0);
  EXPECT_GT(with_removables, 0);
  EXPECT_GT(with_sides, 0);
  EXPECT_GT(counted, 0);
  EXPECT_GT(with_barcode, 0);
  // The served demo categories must equal the parsed text from catalog::demo_catalog_json exactly.
  EXPECT_EQ(json::parse(catalog::demo_catalog_json()), categories);
}

// Each test runs twice, once on SQLite and once on PostgreSQL, and db_name names the instances.
INSTANTIATE_TEST_SUITE_P(Databases, CatalogRoutes, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
