/*
 * Drives a Channel entirely through its Engine.IO polling interface, without a network. Membership
 * and logout checks are fakes, and two clocks can be moved by the test. open makes a session,
 * connected adds a Socket.IO connect with a freshly issued token, and join sends an acknowledged
 * join event and returns the acknowledgement's arguments. Client::drain reads every queued packet
 * and, when none were queued, sends an empty message so the held poll ends. Tests move now and
 * wall to reach token expiry and the idle-session close.
 */
#include "realtime/channel.hpp"
#include "realtime/token.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace velmor::realtime;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string secret = "test-secret-0123456789abcdef";

class ChannelTest : public ::testing::Test {
 protected:
  // The tests show what these settings do: a token 121 s old is refused, and a session that never
  // connects is closed once 45 s have passed.
  ChannelTest()
      : channel(
            ChannelOptions{EngineOptions{}, secret, 120s, 45s},
            [](const std::string& user, const std::string& restaurant) {
              // Membership: u1 belongs to r1 and r2, u2 only to r2; "broken" throws to reach the
              // generic failure answer.
              if (restaurant == "broken") throw std::runtime_error("db down");
              return (user == "u1" && (restaurant == "r1" || restaurant == "r2")) ||
                     (user == "u2" && restaurant == "r2");
            },
            [this](const std::string& session) {
              // A login session is live unless it is in logged_out; "broken" throws instead.
              if (session == "broken") throw std::runtime_error("db down");
              return !logged_out.count(session);
            },
            [this] { return now; }, [this] { return wall; }) {}

  // A polling client that reads every packet the server sends.
  struct Client {
    ChannelTest* test;
    std::string sid;

    void post(const std::string& packet) {
      // The leading "4" wraps the Socket.IO packet as an Engine.IO message; the POST reply is
      // ignored.
      test->channel.engine().handle_polling(
          {"POST", "/socket.io/?EIO=4&transport=polling&sid=" + sid, "4" + packet, "127.0.0.1"}, [](PollReply) {});
    }
    // Socket.IO packets waiting for this client.
    std::vector<std::string> drain() {
      // The vector is shared because a held poll keeps the callback; in that case out is still
      // empty when read below.
      auto out = std::make_shared<std::vector<std::string>>();
      test->channel.engine().handle_polling(
          {"GET", "/socket.io/?EIO=4&transport=polling&sid=" + sid, "", "127.0.0.1"}, [out](PollReply reply) {
            std::string body = reply.body;
            std::size_t start = 0;
            // Splits the body on the 0x1e separator and keeps only message packets with content,
            // minus their '4'. For example, "40{..}\x1e2" yields "0{..}", and the ping "2" is
            // dropped.
            while (start <= body.size()) {
              auto end = body.find('\x1e', start);
              auto piece = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
              if (piece.size() > 1 && piece[0] == '4') out->push_back(piece.substr(1));
              if (end == std::string::npos) break;
              start = end + 1;
            }
          });
      // An empty queue leaves the poll held; an empty message ends it so the next drain starts clean.
      auto result = *out;
      if (result.empty()) test->channel.engine().send(sid, "");
      return result;
    }
  };

  Client open() {
    std::string sid;
    channel.engine().handle_polling({"GET", "/socket.io/?EIO=4&transport=polling", "", "127.0.0.1"},
                                    [&](PollReply reply) { sid = json::parse(reply.body.substr(1))["sid"]; });
    return Client{this, sid};
  }

  Client connected(const std::string& user) {
    auto client = open();
    // The token is bound to login session "s-" + user, so adding "s-u1" to logged_out would refuse
    // u1's later connects.
    client.post("0" + json{{"token", channel.issue_token(user, "s-" + user)}}.dump());
    auto packets = client.drain();
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].substr(0, 8), "0{\"sid\":");
    return client;
  }

  json join(Client& client, const std::string& area, const json& restaurant, int id = 1) {
    // For area "tables", restaurant "r1" and id 1 this posts
    // 21["tables:join",{"restaurantAccountId":"r1"}].
    client.post("2" + std::to_string(id) + json::array({area + ":join", {{"restaurantAccountId", restaurant}}}).dump());
    auto packets = client.drain();
    EXPECT_EQ(packets.size(), 1u);
    // Returning null here keeps parse from running on a missing packet; the EXPECT above already
    // failed.
    if (packets.empty()) return nullptr;
    // The acknowledgement starts with "3" and the same id, for example "31" for id 1.
    const std::string prefix = "3" + std::to_string(id);
    EXPECT_EQ(packets[0].substr(0, prefix.size()), prefix);
    return json::parse(packets[0].substr(prefix.size()));
  }

  std::set<std::string> logged_out;  // login sessions that ended
  Clock::time_point now{};
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{} + 1000h;
  // Declared last so logged_out, now and wall, read by the lambdas, are constructed before the
  // channel.
  Channel channel;
};

}  // namespace

TEST_F(ChannelTest, ConnectChecksTheToken) {
  TokenSigner other("another-secret-0123456789");
  struct Case {
    std::string auth;
    std::string refusal;
  };
  const auto valid = channel.issue_token("u1", "s1");
  auto tampered = valid;
  // Swapping between 'A' and 'B' always changes the character, so the signature no longer matches.
  tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
  // Missing, empty or non-string tokens get the "eksik" answer; malformed, tampered or
  // foreign-signed tokens get "geçersiz".
  for (const auto& c : std::vector<Case>{
           {"", "Gerçek zamanlı bağlantı için giriş bilgisi eksik."},
           {R"({"token":""})", "Gerçek zamanlı bağlantı için giriş bilgisi eksik."},
           {R"({"token":42})", "Gerçek zamanlı bağlantı için giriş bilgisi eksik."},
           {json{{"token", tampered}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
           {json{{"token", other.issue("u1", "s1", wall, 60s)}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
           {json{{"token", "no-dot"}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
           // Empty parts around the dot.
           {json{{"token", "."}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
           {json{{"token", valid.substr(0, valid.find('.') + 1)}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
           {json{{"token", valid.substr(valid.find('.'))}}.dump(), "Gerçek zamanlı bağlantı bilgisi geçersiz."},
       }) {
    auto client = open();
    client.post("0" + c.auth);
    auto packets = client.drain();
    ASSERT_EQ(packets.size(), 1u) << c.auth;
    EXPECT_EQ(json::parse(packets[0].substr(1))["message"], c.refusal) << c.auth;
    // A refusal is a Socket.IO connect_error packet, type '4'.
    EXPECT_EQ(packets[0][0], '4');
  }
}

TEST_F(ChannelTest, ExpiredTokenIsRefused) {
  auto token = channel.issue_token("u1", "s1");
  // 121 s is one second past the token's 120 s life.
  wall += 121s;
  auto client = open();
  client.post("0" + json{{"token", token}}.dump());
  auto packets = client.drain();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], ("4" + json{{"message", "Gerçek zamanlı bağlantı bilgisinin süresi doldu."}}.dump()));
}

TEST_F(ChannelTest, TokenOfAnEndedLoginSessionIsRefused) {
  struct Case {
    std::string session;
    std::string refusal;
  };
  logged_out.insert("s-out");
  // An ended login session has its own message; a check that throws gets the generic one.
  for (const auto& c : std::vector<Case>{{"s-out", "Oturum kapanmış. Lütfen yeniden giriş yapın."},
                                         {"broken", "İşlem tamamlanamadı."}}) {
    auto client = open();
    client.post("0" + json{{"token", channel.issue_token("u1", c.session)}}.dump());
    auto packets = client.drain();
    ASSERT_EQ(packets.size(), 1u) << c.session;
    const json refusal = {{"message", c.refusal}};
    EXPECT_EQ(packets[0], "4" + refusal.dump()) << c.session;
  }
}

TEST_F(ChannelTest, JoinAcknowledgesWithErrorAndJoinedFlag) {
  auto client = connected("u1");
  EXPECT_EQ(join(client, "tables", "r1"), json::array({"", {{"joined", true}}}));
  // r9 is not u1's; an empty or non-string id is refused before membership is asked; "broken"
  // makes the check throw.
  EXPECT_EQ(join(client, "tables", "r9", 2), json::array({"Bu işletmeye erişim yetkiniz yok.", {{"joined", false}}}));
  EXPECT_EQ(join(client, "tables", "", 3), json::array({"İşletme belirtilmedi.", {{"joined", false}}}));
  EXPECT_EQ(join(client, "tables", 5, 4), json::array({"İşletme belirtilmedi.", {{"joined", false}}}));
  EXPECT_EQ(join(client, "tables", "broken", 5), json::array({"İşlem tamamlanamadı.", {{"joined", false}}}));
}

TEST_F(ChannelTest, EventsBeforeConnectAreIgnored) {
  auto client = open();
  // An event before a Socket.IO connect is dropped with no acknowledgement.
  client.post(R"(21["tables:join",{"restaurantAccountId":"r1"}])");
  EXPECT_TRUE(client.drain().empty());
}

TEST_F(ChannelTest, ChangesReachOnlyTheRestaurantsAreaRoom) {
  auto a = connected("u1");
  auto b = connected("u2");
  auto c = connected("u1");
  join(a, "tables", "r1");
  join(b, "tables", "r2");
  join(c, "print", "r1");

  std::vector<std::pair<std::string, std::string>> published;
  // The publisher receives each accepted change; here it is recorded to see what would be passed
  // on.
  channel.set_publisher([&](const std::string& r, const std::string& area) { published.emplace_back(r, area); });
  channel.signal_change("r1", "tables");
  // Only a, in the tables room of r1, hears it; b is in r2 and c in the print area of r1.
  EXPECT_EQ(a.drain(), std::vector<std::string>{R"(2["tables:changed"])"});
  EXPECT_TRUE(b.drain().empty());
  EXPECT_TRUE(c.drain().empty());
  EXPECT_EQ(published, (std::vector<std::pair<std::string, std::string>>{{"r1", "tables"}}));

  // An unknown area and an empty restaurant are both dropped before publishing.
  channel.signal_change("r1", "unknown");  // not an area: nothing happens
  channel.signal_change("", "tables");
  EXPECT_EQ(published.size(), 1u);
  // deliver_change returns how many sockets it reached: b alone here.
  EXPECT_EQ(channel.deliver_change("r2", "tables"), 1u);
  EXPECT_EQ(b.drain(), std::vector<std::string>{R"(2["tables:changed"])"});
}

TEST_F(ChannelTest, DisconnectAndCloseLeaveRooms) {
  auto a = connected("u1");
  auto b = connected("u1");
  join(a, "packages", "r1");
  join(b, "packages", "r1");
  EXPECT_EQ(channel.deliver_change("r1", "packages"), 2u);
  // "1" is the client's Socket.IO disconnect; closing b's engine session leaves rooms too, and
  // empty rooms are removed.
  a.post("1");
  channel.engine().close(b.sid);
  EXPECT_EQ(channel.deliver_change("r1", "packages"), 0u);
  EXPECT_EQ(channel.sockets().rooms().room_count(), 0u);
}

TEST_F(ChannelTest, SessionsThatNeverConnectAreClosed) {
  auto idle = open();
  // 44 s is still inside the limit; one more second reaches 45 s and tick closes the idle session.
  now += 44s;
  channel.tick();
  EXPECT_EQ(channel.engine().session_count(), 1u);
  now += 1s;
  channel.tick();
  EXPECT_EQ(channel.engine().session_count(), 0u);
}
