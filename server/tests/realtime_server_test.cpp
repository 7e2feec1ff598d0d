// The realtime channel of a real server, spoken over raw HTTP and WebSocket: a
// packet nested far deeper than any of ours is refused on either transport and
// the server keeps answering; a token fetched before logout no longer connects.
#include <boost/beast/websocket.hpp>

#include "support.h"

namespace velmor::test {
namespace {

namespace websocket = boost::beast::websocket;

constexpr const char* kPolling = "/socket.io/?EIO=4&transport=polling";

// Far deeper than any stack holds when a value is copied or written out level by level.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
const std::string kDeep = nested(200'000);

class RealtimeServerTest : public ServerFixture {
protected:
  // Opens an Engine.IO session over polling; gives its id.
  std::string open(Client& c) {
    auto a = c.get(kPolling);
    EXPECT_EQ(a.status, 200) << a.body;
    return json::parse(a.body.substr(1))["sid"];
  }
  Answer send(Client& c, const std::string& sid, const std::string& packets) {
    return c.send(bhttp::verb::post, std::string(kPolling) + "&sid=" + sid, packets);
  }
  // The next packets the server has for the session (the poll returns at once
  // when something is waiting).
  Answer poll(Client& c, const std::string& sid) { return c.get(std::string(kPolling) + "&sid=" + sid); }

  std::string token(Client& c) {
    auto a = c.get("/auth/business/realtime/access");
    EXPECT_EQ(a.status, 200) << a.body;
    return a.body_json()["accessToken"];
  }

  // A connect with the token over polling; gives the server's answer packet.
  std::string connect_with(const std::string& access_token) {
    Client c = client();
    auto sid = open(c);
    EXPECT_EQ(send(c, sid, "40" + json{{"token", access_token}}.dump()).status, 200);
    return poll(c, sid).body;
  }

  void expect_still_serving() {
    EXPECT_EQ(client().get("/health").status, 200);
    Client owner = working_client("owner@demo.velmor", port());
    EXPECT_EQ(connect_with(token(owner)).substr(0, 10), "40{\"sid\":\"");
  }
};

TEST_P(RealtimeServerTest, DeepPacketsOverPollingEndTheSessionOnly) {
  Client owner = working_client("owner@demo.velmor", port());
  struct Case {
    const char* name;
    std::string packets;
  };
  for (const auto& c : std::vector<Case>{
           {"connect without login", "40{\"token\":" + kDeep + "}"},
           {"event of a logged-in user", "40" + json{{"token", token(owner)}}.dump() + "\x1e" +
                                             "421[\"tables:join\"," + kDeep + "]"},
       }) {
    Client poller = client();
    auto sid = open(poller);
    EXPECT_EQ(send(poller, sid, c.packets).status, 200) << c.name;
    // The session was closed for the packet; no answer to it was queued.
    auto after = poll(poller, sid);
    EXPECT_EQ(after.status, 400) << c.name << ": " << after.body;
    expect_still_serving();
  }
}

TEST_P(RealtimeServerTest, DeepPacketOverWebSocketClosesTheConnectionOnly) {
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port()));
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(bhttp::field::origin, "velmor://app"); }));
  ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket");
  beast::flat_buffer buffer;
  ws.read(buffer);
  ASSERT_EQ(beast::buffers_to_string(buffer.data()).substr(0, 1), "0");  // the Engine.IO open packet
  ws.text(true);
  ws.write(boost::asio::buffer("40{\"token\":" + kDeep + "}"));

  // The server says goodbye ("1") and closes; it never answers the connect.
  std::vector<std::string> received;
  beast::error_code ec;
  while (!ec) {
    buffer.clear();
    ws.read(buffer, ec);
    if (!ec) received.push_back(beast::buffers_to_string(buffer.data()));
  }
  EXPECT_EQ(received, std::vector<std::string>{"1"});
  EXPECT_EQ(ec, websocket::error::closed) << ec.message();
  expect_still_serving();
}

TEST_P(RealtimeServerTest, TokenFetchedBeforeLogoutNoLongerConnects) {
  Client owner = working_client("owner@demo.velmor", port());
  const std::string fetched = token(owner);
  EXPECT_EQ(connect_with(fetched).substr(0, 10), "40{\"sid\":\"");

  ASSERT_EQ(owner.post("/auth/business/logout").status, 200);
  const json refusal = {{"message", "Oturum kapanmış. Lütfen yeniden giriş yapın."}};
  EXPECT_EQ(connect_with(fetched), "44" + refusal.dump());
  // Another login of the same user keeps its own tokens working.
  Client again = working_client("owner@demo.velmor", port());
  EXPECT_EQ(connect_with(token(again)).substr(0, 10), "40{\"sid\":\"");
}

INSTANTIATE_TEST_SUITE_P(Databases, RealtimeServerTest, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
