/*
 * Gives each parameterized test a throwaway SQLite or PostgreSQL database, migrated and seeded
 * with a demo business, and an HTTP server built over it whose clock reads the atomic counter that
 * advance_ms moves. Client objects act as separate devices: each request opens its own TCP
 * connection, sends the default headers plus the stored cookies, and folds Set-Cookie answers back
 * into the cookie map, so login state carries from one call to the next. Answer wraps the raw
 * response with its status, body, JSON parsing and cookie lines. SetUp must run before db(),
 * client() or port() are used. TearDown stops the server before the app and database it was built
 * from are released.
 */
#pragma once
// Shared fixture: a real server on a loopback port over a fresh database (a temporary
// SQLite file, or a fresh PostgreSQL database when VELMOR_TEST_POSTGRES_URL is set),
// with a manual clock, and a small cookie-keeping HTTP client.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pqxx/pqxx>
#include <random>

#include "app/admin.h"
#include "app/app.h"
#include "auth/crypto.h"
#include "db/migrations.h"
#include "http/server.h"

namespace velmor::test {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using nlohmann::json;
using tcp = boost::asio::ip::tcp;

// Joins two draws from std::random_device as decimal digits, so the suffix holds only digits and
// can follow a letter prefix in a directory name or an unquoted SQL database name.
inline std::string random_suffix() {
  std::random_device rd;
  return std::to_string(rd()) + std::to_string(rd());
}

// A throwaway database of the given kind; PostgreSQL ones are dropped afterwards.
class TestDatabase {
public:
  explicit TestDatabase(const std::string& kind) {
    if (kind == "sqlite") {
      dir_ = std::filesystem::temp_directory_path() / ("velmor-test-" + random_suffix());
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / "test.db").string();
    } else {
      const char* base = std::getenv("VELMOR_TEST_POSTGRES_URL");
      admin_url_ = base;
      name_ = "velmor_test_" + random_suffix();
      pqxx::connection c(admin_url_);
      pqxx::nontransaction(c).exec("CREATE DATABASE " + name_);
      // Swaps only the database name and keeps everything before the last '/' and any query string
      // after it: a base of ".../postgres?x=1" becomes ".../" plus the generated name plus "?x=1".
      auto slash = admin_url_.rfind('/');
      auto q = admin_url_.find('?', slash);
      url_ = admin_url_.substr(0, slash + 1) + name_ + (q == std::string::npos ? "" : admin_url_.substr(q));
    }
    db_ = db::open_database(url_);
  }
  ~TestDatabase() {
    // The connection is closed before the database is dropped, and WITH (FORCE) ends any other
    // sessions still attached; errors are swallowed because a destructor must not throw.
    db_.reset();
    if (!name_.empty()) {
      try {
        pqxx::connection c(admin_url_);
        pqxx::nontransaction(c).exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
      } catch (...) {
      }
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  db::Database& db() { return *db_; }
  const std::string& url() const { return url_; }

private:
  std::filesystem::path dir_;
  std::string admin_url_, name_, url_;
  std::unique_ptr<db::Database> db_;
};

inline bool postgres_configured() { return std::getenv("VELMOR_TEST_POSTGRES_URL") != nullptr; }
inline bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// PostgreSQL runs are skipped without a server, except in CI where they must fail.
#define VELMOR_REQUIRE_DATABASE(kind)                                                                   \
  do {                                                                                                  \
    if ((kind) == "postgres" && !::velmor::test::postgres_configured()) {                               \
      if (::velmor::test::running_in_ci())                                                              \
        FAIL() << "VELMOR_TEST_POSTGRES_URL is required when CI=true (run through scripts/with-postgres.sh)"; \
      GTEST_SKIP() << "VELMOR_TEST_POSTGRES_URL not set";                                               \
    }                                                                                                   \
  } while (0)

struct Answer {
  int status = 0;
  std::string body;
  bhttp::response<bhttp::string_body> raw;
  // Parses without throwing, so a body that is not JSON comes back as a discarded value rather
  // than an exception.
  json body_json() const { return json::parse(body, nullptr, false); }
  std::string header(const std::string& name) const {
    auto it = raw.find(name);
    return it == raw.end() ? "" : std::string(it->value());
  }
  std::vector<std::string> set_cookies() const {
    std::vector<std::string> out;
    for (const auto& f : raw)
      if (f.name() == bhttp::field::set_cookie) out.emplace_back(f.value());
    return out;
  }
};

// One "device": keeps the cookies it is given, like a browser.
class Client {
public:
  explicit Client(unsigned short port) : port_(port) {}

  // Keyed by cookie name, so a later Set-Cookie for the same name replaces the stored value; tests
  // copy this map between clients to present the same credentials from another device.
  std::map<std::string, std::string> cookies;
  // Sent on every request; send's extra headers override these, and an empty extra value removes
  // one.
  std::map<std::string, std::string> headers = {{"x-velmor-pos", "1"}, {"Origin", "velmor://app"}};

  Answer send(bhttp::verb verb, const std::string& target, const std::string& body = "",
              const std::map<std::string, std::string>& extra = {}, bool keep_cookies = true) {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
    bhttp::request<bhttp::string_body> req{verb, target, 11};
    req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port_));
    for (const auto& [k, v] : headers) req.set(k, v);
    for (const auto& [k, v] : extra) {
      if (v.empty()) req.erase(k);
      else req.set(k, v);
    }
    if (!cookies.empty()) {
      std::string c;
      for (const auto& [k, v] : cookies) c += (c.empty() ? "" : "; ") + k + "=" + v;
      req.set(bhttp::field::cookie, c);
    }
    if (!body.empty()) req.set(bhttp::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    bhttp::write(stream, req);
    beast::flat_buffer buffer;
    Answer a;
    bhttp::read(stream, buffer, a.raw);
    a.status = static_cast<int>(a.raw.result_int());
    a.body = a.raw.body();
    // Each Set-Cookie line is split at its first '=' and first ';': for "a=xyz; Path=/", eq is 1
    // and semi is 5, giving name "a" and value "xyz". A line containing Max-Age=0 deletes the
    // cookie instead of storing it.
    if (keep_cookies) {
      for (const auto& c : a.set_cookies()) {
        auto eq = c.find('=');
        auto semi = c.find(';');
        std::string name = c.substr(0, eq), value = c.substr(eq + 1, semi - eq - 1);
        if (c.find("Max-Age=0") != std::string::npos) cookies.erase(name);
        else cookies[name] = value;
      }
    }
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return a;
  }
  Answer get(const std::string& target) { return send(bhttp::verb::get, target); }
  Answer post(const std::string& target, const json& body = json::object()) {
    return send(bhttp::verb::post, target, body.dump());
  }

private:
  unsigned short port_;
};

// Logs in (the demo password unless given) and chooses the account's first restaurant and branch.
inline Client working_client(const std::string& email, unsigned short port,
                             const std::string& password = "demo-sifre-123") {
  // Logs in with remember set, then picks the first restaurant and its first branch, sending null
  // when it has no branches. Failures are only non-fatal expectations, so the returned client may
  // lack a session.
  Client c(port);
  auto s = c.post("/auth/business/login", {{"email", email}, {"password", password}, {"remember", true}});
  EXPECT_EQ(s.status, 200) << s.body;
  const json session = s.body_json();
  const json& r = session["restaurants"][0];
  json branch = r["branches"].empty() ? json(nullptr) : r["branches"][0]["id"];
  auto a = c.post("/auth/business/context", {{"restaurantId", r["id"]}, {"branchId", branch}});
  EXPECT_EQ(a.status, 200) << a.body;
  return c;
}

// A migrated database, the demo business, and the server on a free loopback port.
class ServerFixture : public ::testing::TestWithParam<std::string> {
protected:
  static constexpr const char* kPassword = "demo-sifre-123";

  // The database check may skip or fail before anything is built. Migrations run before the demo
  // seed, and configure() edits the config before App is built from it. The App's clock reads now_
  // on every call, so advance_ms takes effect at once. Port 0 lets the system pick a free port,
  // which port() reads back.
  void SetUp() override {
    VELMOR_REQUIRE_DATABASE(GetParam());
    auth::init_crypto();
    database_ = std::make_unique<TestDatabase>(GetParam());
    db::apply_migrations(db(), db::default_migrations_dir());
    demo_ = app::seed_demo(db(), "", std::string(kPassword), now_);
    configure(config_);
    app_ = std::make_unique<app::App>(db(), config_, [this] { return now_.load(); });
    before_start(*app_);
    auto options = app_->server_options();
    options.port = 0;
    options.threads = 2;
    server_ = std::make_unique<http::Server>(app_->router(), options);
    server_->start();
  }
  // server_ and app_ are checked because SetUp may have skipped before creating them. The server
  // stops and the hashing service finishes before anything is released, and then they are released
  // in the reverse order of construction.
  void TearDown() override {
    if (server_) server_->stop();
    if (app_) app_->services().hashing.finish();
    server_.reset();
    app_.reset();
    database_.reset();
  }

  virtual void configure(app::Config&) {}
  virtual void before_start(app::App&) {}

  db::Database& db() { return database_->db(); }
  Client client() { return Client(server_->port()); }
  unsigned short port() const { return server_->port(); }
  void advance_ms(std::int64_t ms) { now_ += ms; }

  Answer login(Client& c, const std::string& email, const std::string& password = kPassword) {
    return c.post("/auth/business/login", {{"email", email}, {"password", password}, {"remember", true}});
  }

  // A second business whose data the demo's users must never see.
  static constexpr const char* kOtherOwner = "sahip@karsi.example";
  void add_other_business() {
    app::NewBusiness other;
    other.name = "Karşı Lokanta";
    other.city = "İzmir";
    other.district = "Konak";
    other.branches = {"Merkez"};
    other.owner_email = kOtherOwner;
    other.owner_name = "Karşı Sahibi";
    app::add_business(db(), other, std::string(kPassword), now_);
  }

  // Atomic because the server's worker threads read it while the test thread advances it; every
  // run starts from the same instant, so the times the server sees are repeatable.
  std::atomic<std::int64_t> now_{1'800'000'000'000};
  app::Config config_;
  app::DemoResult demo_;
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<app::App> app_;
  std::unique_ptr<http::Server> server_;
};

inline std::string db_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace velmor::test
