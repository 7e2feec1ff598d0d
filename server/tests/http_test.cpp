// Transport rules through real HTTP: CORS, forgery guard, static files, body limits,
// restaurant scope, handlers that answer later, and the WebSocket hand-over.
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <thread>

#include "support.h"

namespace velmor::test {
namespace {

namespace websocket = boost::beast::websocket;

// Runs each test against a live server over real sockets. The fixture writes a fresh static
// directory and registers extra routes before the server starts, so every test sees the same files
// and handlers.
class HttpTest : public ServerFixture {
protected:
  // A random suffix gives each test its own directory. The files are written before
  // config.static_dir points at it, and "assets" is created first because write() makes no
  // directories. Only one extra origin is listed here; the other origins the CORS test accepts are
  // accepted without being listed.
  void configure(app::Config& config) override {
    static_dir_ = std::filesystem::temp_directory_path() / ("velmor-static-" + random_suffix());
    std::filesystem::create_directories(static_dir_ / "assets");
    write("index.html", "<title>VELMOR POS</title>");
    write("garson.html", "<title>Garson Girişi</title>");
    write("assets/app.js", "export {};");
    write("assets/style.css", "body{}");
    config.static_dir = static_dir_.string();
    config.allowed_origins = {"https://kasa.example.com"};
  }

  // Registers three test-only routes: a restaurant-scoped one that echoes its scope, an async one
  // that answers from a detached thread, and an upgrade handler for /socket.io/ that echoes one
  // WebSocket message.
  void before_start(app::App& a) override {
    using namespace http;
    // {name} arrives percent-decoded: the scope test sends "%C3%A7ay%20evi" and reads back "çay
    // evi".
    a.router().add(Verb::get, "/auth/business/test/scope/{name}", {Access::restaurant}, [](RequestContext& ctx) {
      return json_response(Status::ok, {{"restaurantId", ctx.restaurant_id()},
                                        {"role", ctx.scope().role_code},
                                        {"name", ctx.param("name")}});
    });
    a.router().add_async(Verb::get, "/auth/business/test/later", {Access::open},
                         [](std::shared_ptr<RequestContext> ctx, Respond respond) {
                           // The thread holds copies of the ctx shared_ptr and of respond. The
                           // request therefore outlives the handler's return, and the answer is
                           // sent from a thread the server did not start.
                           std::thread([ctx, respond] {
                             respond(json_response(Status::ok, {{"later", ctx->query["x"]}}));
                           }).detach();
                         });
    a.router().set_upgrade("/socket.io/", UpgradeHandler{
        [](PlainStream&& stream, Request&& req, ConnectionLease) {
          // The stream moves into a shared_ptr, and each completion handler captures ws (and later
          // buf) so the socket and buffer stay alive through accept, read and write. Dropping a
          // capture would free them while an operation is still pending.
          auto ws = std::make_shared<websocket::stream<PlainStream>>(std::move(stream));
          ws->async_accept(req, [ws](beast::error_code ec) {
            if (ec) return;
            auto buf = std::make_shared<beast::flat_buffer>();
            ws->async_read(*buf, [ws, buf](beast::error_code ec, std::size_t) {
              if (ec) return;
              // Sends the frame back as text, so the client that wrote "2probe" reads "2probe".
              ws->text(true);
              // The write's result is ignored; this handler only keeps ws and buf alive until the
              // write completes.
              ws->async_write(buf->data(), [ws, buf](beast::error_code, std::size_t) {});
            });
          });
        },
        nullptr});
  }

  // The base teardown runs first, then the directory is removed; an empty path means configure
  // never set it.
  void TearDown() override {
    ServerFixture::TearDown();
    if (!static_dir_.empty()) std::filesystem::remove_all(static_dir_);
  }

  // The temporary ofstream is flushed and closed at the end of the statement and overwrites any
  // existing file.
  void write(const std::string& name, const std::string& text) { std::ofstream(static_dir_ / name) << text; }

  std::filesystem::path static_dir_;
};

// Each origin gets its own client, so nothing from one origin's exchange carries over to the next.
TEST_P(HttpTest, CorsAnswersOnlyAllowedOrigins) {
  // The server's own address and port are accepted like the other listed origins, as for a page it
  // served itself.
  std::string own = "http://127.0.0.1:" + std::to_string(port());
  for (std::string origin : {"velmor://app", "http://localhost:5173", "http://127.0.0.1:5173",
                             "https://kasa.example.com", own.c_str()}) {
    Client c = client();
    auto pre = c.send(bhttp::verb::options, "/auth/business/login", "",
                      {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
    // An accepted preflight is 204, echoes the exact origin, allows credentials, lists these four
    // headers and includes PATCH among the methods.
    EXPECT_EQ(pre.status, 204) << origin;
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(pre.header("Access-Control-Allow-Credentials"), "true");
    EXPECT_EQ(pre.header("Access-Control-Allow-Headers"), "content-type, x-velmor-pos, x-velmor-operator, authorization");
    EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
    EXPECT_EQ(pre.header("Vary"), "Origin");
    // Even a plain GET echoes the allowed origin and is marked no-store.
    auto health = c.send(bhttp::verb::get, "/health", "", {{"Origin", origin}, {"x-velmor-pos", ""}});
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.header("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(health.header("Cache-Control"), "no-store");
  }
  // Port 5174 is refused while 5173 is accepted, so the port takes part in the match. The literal
  // "null" origin is refused too.
  for (std::string origin : {"https://evil.example", "null", "http://127.0.0.1:5174"}) {
    Client c = client();
    // A refused preflight is 403 with no Allow-Origin. The GET below still gets an answer (its
    // status is not checked) but carries no CORS header, so a browser will not expose it to the
    // page.
    auto pre = c.send(bhttp::verb::options, "/auth/business/login", "", {{"Origin", origin}});
    EXPECT_EQ(pre.status, 403) << origin;
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "");
    auto get = c.send(bhttp::verb::get, "/health", "", {{"Origin", origin}});
    EXPECT_EQ(get.header("Access-Control-Allow-Origin"), "") << origin;
  }
}

TEST_P(HttpTest, StateChangingCallsNeedTheHeaderAndAnAllowedOrigin) {
  json body = {{"email", "owner@demo.velmor"}, {"password", kPassword}};
  struct Case {
    std::map<std::string, std::string> headers;
    int status;
  } cases[] = {
      {{{"x-velmor-pos", ""}}, 403},                                         // a plain form post
      {{{"Origin", "https://evil.example"}}, 403},                          // a foreign page
      {{{"Origin", "null"}}, 403},
      {{{"Origin", ""}}, 200},                                              // a program, not a browser
      {{{"Origin", "http://127.0.0.1:" + std::to_string(port())}}, 200},    // the served page itself
      {{}, 200},                                                            // the desktop host
  };
  for (const auto& k : cases) {
    Client c = client();
    auto a = c.send(bhttp::verb::post, "/auth/business/login", body.dump(), k.headers);
    EXPECT_EQ(a.status, k.status) << json(k.headers).dump() << a.body;
    // A refused login must leave no cookie behind.
    if (a.status == 403) {
      EXPECT_TRUE(a.set_cookies().empty());
    }
  }
  // Reading needs no header.
  Client c = client();
  EXPECT_EQ(c.send(bhttp::verb::get, "/health", "", {{"x-velmor-pos", ""}}).status, 200);
}

// One client serves every case. "/garson" finds garson.html without its extension, and unknown
// non-API paths get index.html. Paths that climb upward, raw or percent-encoded, and dot-files get
// index.html too, not a file.
TEST_P(HttpTest, BuiltInterfaceIsServedWithFallbacks) {
  Client c = client();
  struct Case {
    std::string path, body_has, type;
  } cases[] = {
      {"/", "VELMOR POS", "text/html"},
      {"/index.html", "VELMOR POS", "text/html"},
      {"/garson.html", "Garson", "text/html"},
      {"/garson", "Garson", "text/html"},
      {"/assets/app.js", "export", "text/javascript"},
      {"/assets/style.css", "body", "text/css"},
      {"/masalar/12?x=1", "VELMOR POS", "text/html"},
      {"/../../etc/passwd", "VELMOR POS", "text/html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "VELMOR POS", "text/html"},
      {"/.hidden", "VELMOR POS", "text/html"},
  };
  for (const auto& k : cases) {
    auto a = c.get(k.path);
    EXPECT_EQ(a.status, 200) << k.path;
    EXPECT_NE(a.body.find(k.body_has), std::string::npos) << k.path << ": " << a.body;
    // rfind(type, 0) == 0 is a prefix test, so a Content-Type with a charset suffix still matches.
    EXPECT_EQ(a.header("Content-Type").rfind(k.type, 0), 0u) << k.path << ": " << a.header("Content-Type");
  }
  // API paths never fall back to the page.
  for (std::string path : {"/auth/business/yok", "/auth/yok"}) {
    auto a = c.get(path);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_EQ(a.body_json()["message"], "Bulunamadı.");
  }
  // The realtime channel answers a request without its protocol version itself.
  auto channel = c.get("/socket.io/");
  EXPECT_EQ(channel.status, 400);
  EXPECT_EQ(channel.header("Content-Type").rfind("application/json", 0), 0u);
  // A GET-only route answers POST with 405, not 404.
  EXPECT_EQ(c.post("/health").status, 405);
}

// Walks three states in order: no login gives 401, a login with no restaurant chosen gives 403,
// and after POST /auth/business/context the route sees the chosen restaurant and the owner role.
TEST_P(HttpTest, RestaurantRoutesNeedALoginAndAChoice) {
  Client c = client();
  EXPECT_EQ(c.get("/auth/business/test/scope/a").status, 401);
  auto s = login(c, "owner@demo.velmor").body_json();
  auto before = c.get("/auth/business/test/scope/a");
  EXPECT_EQ(before.status, 403);
  EXPECT_EQ(before.body_json()["message"], "Önce bir işletme seçin.");
  std::string rid = s["restaurants"][0]["id"];
  // The context call's answer is not checked; the 200 that follows is what shows it took effect.
  c.post("/auth/business/context", {{"restaurantId", rid}, {"branchId", s["restaurants"][0]["branches"][0]["id"]}});
  auto after = c.get("/auth/business/test/scope/%C3%A7ay%20evi");
  ASSERT_EQ(after.status, 200) << after.body;
  EXPECT_EQ(after.body_json()["restaurantId"], rid);
  EXPECT_EQ(after.body_json()["role"], "owner");
  EXPECT_EQ(after.body_json()["name"], "çay evi");

  // A membership taken away ends the scope at once.
  db().exec("UPDATE memberships SET active = 0 WHERE restaurant_id = $1", {rid});
  EXPECT_EQ(c.get("/auth/business/test/scope/a").status, 403);
  auto session = c.get("/auth/business/session").body_json();
  EXPECT_TRUE(session["selection"].is_null());
  EXPECT_FALSE(session.contains("entry"));
}

// A 2 MiB body gets 413. A new client then confirms the server still answers.
TEST_P(HttpTest, OversizedBodiesAreRefused) {
  Client c = client();
  auto a = c.send(bhttp::verb::post, "/auth/business/login", std::string(2 * 1024 * 1024, 'x'));
  EXPECT_EQ(a.status, 413);
  EXPECT_EQ(client().get("/health").status, 200);
}

// "%C3%BC" is decoded to "ü" before the handler reads ctx->query. The answer sent from the
// detached thread still reaches this client on the original request.
TEST_P(HttpTest, HandlersMayAnswerLaterFromAnotherThread) {
  Client c = client();
  auto a = c.get("/auth/business/test/later?x=%C3%BC");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body_json()["later"], "ü");
}

// A blocking client on its own io_context talks to the echo handler registered in before_start.
TEST_P(HttpTest, WebSocketUpgradesAreHandedOver) {
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port()));
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(bhttp::field::origin, "velmor://app"); }));
  // The query carries EIO=4 and transport=websocket; the same path without them got the JSON 400
  // above.
  ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket");
  ws.write(boost::asio::buffer(std::string("2probe")));
  beast::flat_buffer buf;
  ws.read(buf);
  EXPECT_EQ(beast::buffers_to_string(buf.data()), "2probe");

  // A foreign page may not open the channel.
  websocket::stream<beast::tcp_stream> evil(io);
  beast::get_lowest_layer(evil).connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port()));
  evil.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(bhttp::field::origin, "https://evil.example"); }));
  beast::error_code ec;
  // The error_code overload keeps a refused handshake from throwing, so the test can assert on ec.
  evil.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket", ec);
  EXPECT_TRUE(ec);
}

// Each test runs once per database, and db_name labels the two instances.
INSTANTIATE_TEST_SUITE_P(Databases, HttpTest, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
