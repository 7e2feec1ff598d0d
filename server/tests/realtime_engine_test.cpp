/*
 * Tests the Engine.IO engine alone, against a clock the test moves. Polling requests go in through
 * handle_polling with a Respond callback, and Pending captures the reply, staying unfilled while
 * the engine holds the poll. FakeWs records the frames sent over a WebSocket and whether it was
 * closed, which covers upgrades and WebSocket-only sessions. Messages and closes reported by the
 * engine are collected in received and closed. Small limits make ping time-outs, payload refusals
 * and per-address refusals reachable in a few steps: a 1 s ping, a 0.5 s time-out, a 64-byte
 * payload and two sessions per address.
 */
#include "realtime/engine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

using namespace velmor::realtime;
using namespace std::chrono_literals;

namespace {

struct FakeWs : WsTransport {
  std::vector<std::string> sent;
  bool closed = false;
  void send(std::string text) override { sent.push_back(std::move(text)); }
  void close() override { closed = true; }
};

// A polling reply that may come later.
struct Pending {
  // The slot is shared so the callback's copy writes where the returned Pending reads, even after
  // poll has returned.
  std::shared_ptr<std::optional<PollReply>> reply = std::make_shared<std::optional<PollReply>>();
  Respond respond() {
    return [r = reply](PollReply value) { *r = std::move(value); };
  }
  bool done() const { return reply->has_value(); }
  // Dereferences without a check; call only after done() is true.
  const PollReply& get() const { return **reply; }
};

class EngineTest : public ::testing::Test {
 protected:
  // The engine reads time through this lambda, so adding to now before tick moves its clock.
  EngineTest() : engine(options(), [this] { return now; }) {
    engine.on_message([this](const std::string& sid, std::string text) { received.emplace_back(sid, text); });
    engine.on_close([this](const std::string& sid) { closed.push_back(sid); });
  }

  static EngineOptions options() {
    EngineOptions o;
    o.ping_interval = 1000ms;
    o.ping_timeout = 500ms;
    o.max_payload = 64;
    o.max_sessions_per_address = 2;
    return o;
  }

  Pending poll(const std::string& method, const std::string& query, std::string body = "",
               std::string remote = "127.0.0.1") {
    Pending pending;
    // The remote address is what the per-address session limit counts.
    engine.handle_polling({method, "/socket.io/?" + query, std::move(body), std::move(remote)}, pending.respond());
    return pending;
  }

  std::string handshake(std::string remote = "127.0.0.1") {
    auto reply = poll("GET", "EIO=4&transport=polling&t=x", "", std::move(remote));
    EXPECT_TRUE(reply.done());
    // An open reply starts with type '0' followed by its JSON.
    EXPECT_EQ(reply.get().body[0], '0');
    return nlohmann::json::parse(reply.get().body.substr(1))["sid"];
  }

  Clock::time_point now{};
  Engine engine;
  std::vector<std::pair<std::string, std::string>> received;
  std::vector<std::string> closed;
};

}  // namespace

TEST_F(EngineTest, HandshakeAnnouncesSessionAndLimits) {
  auto reply = poll("GET", "EIO=4&transport=polling");
  ASSERT_TRUE(reply.done());
  EXPECT_EQ(reply.get().status, 200u);
  auto open = nlohmann::json::parse(reply.get().body.substr(1));
  EXPECT_EQ(open["upgrades"], nlohmann::json::array({"websocket"}));
  EXPECT_EQ(open["pingInterval"], 1000);
  EXPECT_EQ(open["pingTimeout"], 500);
  EXPECT_EQ(open["maxPayload"], 64);
  EXPECT_EQ(open["sid"].get<std::string>().size(), 20u);
}

TEST_F(EngineTest, BadRequestsGetProtocolErrors) {
  struct Case {
    std::string method, query;
    unsigned status;
    int code;
  };
  // Each case gets HTTP 400 with its own JSON code: EIO=3 gives 5, an unknown transport 0, a POST
  // without a session 2, and an unknown sid 1.
  for (const auto& c : std::vector<Case>{{"GET", "EIO=3&transport=polling", 400, 5},
                                         {"GET", "EIO=4&transport=flash", 400, 0},
                                         {"POST", "EIO=4&transport=polling", 400, 2},
                                         {"GET", "EIO=4&transport=polling&sid=unknown", 400, 1}}) {
    auto reply = poll(c.method, c.query);
    ASSERT_TRUE(reply.done());
    EXPECT_EQ(reply.get().status, c.status) << c.query;
    EXPECT_EQ(nlohmann::json::parse(reply.get().body)["code"], c.code) << c.query;
  }
}

TEST_F(EngineTest, HeldPollIsAnsweredWhenDataArrives) {
  auto sid = handshake();
  auto held = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  // Nothing is queued yet, so the GET is held open.
  EXPECT_FALSE(held.done());
  engine.send(sid, "2[\"a\"]");
  engine.send(sid, "2[\"b\"]");  // the poll already ended: waits for the next one
  ASSERT_TRUE(held.done());
  EXPECT_EQ(held.get().body, "42[\"a\"]");
  auto next = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  ASSERT_TRUE(next.done());
  EXPECT_EQ(next.get().body, "42[\"b\"]");
}

TEST_F(EngineTest, PostDeliversMessagesInOrder) {
  auto sid = handshake();
  // Two packets joined by 0x1e reach on_message one by one, in order, without their Engine.IO
  // type.
  auto reply = poll("POST", "EIO=4&transport=polling&sid=" + sid, "40{}\x1e" "42[\"x\"]");
  ASSERT_TRUE(reply.done());
  EXPECT_EQ(reply.get().body, "ok");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].second, "0{}");
  EXPECT_EQ(received[1].second, "2[\"x\"]");
}

TEST_F(EngineTest, OversizedOrMalformedPostClosesTheSession) {
  // 100 bytes is over the 64-byte max_payload, and "x" is no packet type; either closes the
  // session.
  for (std::string body : {std::string(100, '4'), std::string("x")}) {
    auto sid = handshake();
    auto reply = poll("POST", "EIO=4&transport=polling&sid=" + sid, body);
    ASSERT_TRUE(reply.done());
    EXPECT_GE(reply.get().status, 400u);
    EXPECT_EQ(closed.back(), sid);
  }
  EXPECT_EQ(engine.session_count(), 0u);
}

TEST_F(EngineTest, SecondConcurrentPollClosesTheSession) {
  auto sid = handshake();
  auto first = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  // A second GET while one is held is refused with 400, and the first is ended with the close
  // packet "1".
  auto second = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  ASSERT_TRUE(second.done());
  EXPECT_EQ(second.get().status, 400u);
  ASSERT_TRUE(first.done());
  EXPECT_EQ(first.get().body, "1");
  EXPECT_EQ(engine.session_count(), 0u);
}

TEST_F(EngineTest, PingEveryIntervalAndCloseWithoutPong) {
  auto sid = handshake();
  auto held = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  // The first ping falls due exactly 1000 ms after the handshake: 999 ms is too early.
  now += 999ms;
  engine.tick();
  EXPECT_FALSE(held.done());
  now += 1ms;
  engine.tick();
  ASSERT_TRUE(held.done());
  EXPECT_EQ(held.get().body, "2");

  // A pong in time keeps the session and schedules the next ping an interval later.
  now += 400ms;
  poll("POST", "EIO=4&transport=polling&sid=" + sid, "3");
  now += 999ms;
  engine.tick();
  EXPECT_EQ(engine.session_count(), 1u);
  now += 1ms;
  engine.tick();  // second ping
  // The 500 ms time-out counts from the second ping at 2400 ms, so 2899 ms keeps the session and
  // 2900 ms closes it.
  now += 499ms;
  engine.tick();
  EXPECT_EQ(engine.session_count(), 1u);
  now += 1ms;
  engine.tick();  // no pong within the time-out
  EXPECT_EQ(engine.session_count(), 0u);
  EXPECT_EQ(closed, std::vector<std::string>{sid});
}

TEST_F(EngineTest, UpgradeProbeThenSwitchFlushesBufferedPackets) {
  auto sid = handshake();
  auto held = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  auto ws = std::make_shared<FakeWs>();
  const std::string target = "/socket.io/?EIO=4&transport=websocket&sid=" + sid;
  // ws_check gives no refusal for an acceptable upgrade; ws_attach then returns the session id.
  EXPECT_FALSE(engine.ws_check(target, "127.0.0.1"));
  ASSERT_EQ(engine.ws_attach(target, "127.0.0.1", ws), sid);

  // The probe is answered on the socket only, and the held poll is released with the noop "6".
  engine.ws_frame(sid, ws.get(), "2probe");
  EXPECT_EQ(ws->sent, std::vector<std::string>{"3probe"});
  ASSERT_TRUE(held.done());
  EXPECT_EQ(held.get().body, "6");  // the client pauses polling before it upgrades

  engine.send(sid, "2[\"queued\"]");
  // While the probe is pending, packets still travel over polling.
  auto during = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  ASSERT_TRUE(during.done());
  EXPECT_EQ(during.get().body, "42[\"queued\"]");
  engine.send(sid, "2[\"late\"]");

  // "5" completes the upgrade: packets queued since then are flushed to the socket, and later
  // sends go straight to it.
  engine.ws_frame(sid, ws.get(), "5");
  EXPECT_EQ(ws->sent.back(), "42[\"late\"]");
  engine.send(sid, "2[\"direct\"]");
  EXPECT_EQ(ws->sent.back(), "42[\"direct\"]");

  engine.ws_frame(sid, ws.get(), "42[\"from client\"]");
  EXPECT_EQ(received.back().second, "2[\"from client\"]");

  auto after = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  ASSERT_TRUE(after.done());
  EXPECT_EQ(after.get().status, 400u);  // polling ended with the upgrade

  engine.ws_closed(sid, ws.get());
  // Closing the upgraded socket closes the whole session.
  EXPECT_EQ(engine.session_count(), 0u);
}

TEST_F(EngineTest, FailedProbeLeavesPollingWorking) {
  auto sid = handshake();
  auto ws = std::make_shared<FakeWs>();
  ASSERT_TRUE(engine.ws_attach("/socket.io/?EIO=4&transport=websocket&sid=" + sid, "127.0.0.1", ws));
  // Closing the socket before "5" only drops the probe; the session stays on polling.
  engine.ws_closed(sid, ws.get());
  EXPECT_EQ(engine.session_count(), 1u);
  auto held = poll("GET", "EIO=4&transport=polling&sid=" + sid);
  engine.send(sid, "x");
  ASSERT_TRUE(held.done());
  EXPECT_EQ(held.get().body, "4x");

  // A probe that never finishes is dropped after the upgrade time-out.
  auto stale = std::make_shared<FakeWs>();
  ASSERT_TRUE(engine.ws_attach("/socket.io/?EIO=4&transport=websocket&sid=" + sid, "127.0.0.1", stale));
  now += 10s;
  engine.tick();
  EXPECT_TRUE(stale->closed);
}

TEST_F(EngineTest, WebSocketOnlySessionStartsWithOpenPacket) {
  auto ws = std::make_shared<FakeWs>();
  // Without a sid, ws_attach opens a new session and sends the open packet first.
  auto sid = engine.ws_attach("/socket.io/?EIO=4&transport=websocket", "127.0.0.1", ws);
  ASSERT_TRUE(sid);
  ASSERT_EQ(ws->sent.size(), 1u);
  EXPECT_EQ(ws->sent[0][0], '0');
  engine.ws_frame(*sid, ws.get(), "41");
  engine.close(*sid);
  EXPECT_EQ(ws->sent.back(), "1");
  EXPECT_TRUE(ws->closed);
}

TEST_F(EngineTest, SessionsPerAddressAreLimited) {
  handshake("10.0.0.1");
  auto second = handshake("10.0.0.1");
  auto refused = poll("GET", "EIO=4&transport=polling", "", "10.0.0.1");
  EXPECT_EQ(refused.get().status, 429u);
  auto ws_refusal = engine.ws_check("/socket.io/?EIO=4&transport=websocket", "10.0.0.1");
  ASSERT_TRUE(ws_refusal);
  EXPECT_EQ(ws_refusal->status, 429u);
  handshake("10.0.0.2");  // other addresses are not affected
  engine.close(second);
  handshake("10.0.0.1");  // a closed session frees its place
}
