/*
 * Serves Engine.IO protocol 4 over HTTP long polling and WebSocket, keeping one Session per sid in
 * a map guarded by mutex_, and each session guarded by its own mutex. A connection starts with a
 * sid-less polling GET or a sid-less WebSocket. A polling session can upgrade: ws_attach marks it
 * upgrading, ws_frame answers the probe, and on "5" the session switches to websocket and flushes
 * its outbox. Outgoing packets pass through enqueue_locked. Poll responders and the on_message_
 * and on_close_ callbacks run after session locks are released, collected as Delivery values.
 * tick() sends pings and expires sessions.
 */
#include "realtime/engine.hpp"

#include "realtime/packet.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace velmor::realtime {

namespace {

// polling: HTTP only. upgrading: a probe socket is attached, but polls still carry the data.
// websocket: packets go to the socket. closed: the session is out of the map and every send is
// refused.
enum class State { polling, upgrading, websocket, closed };

constexpr std::string_view text_type = "text/plain; charset=UTF-8";

// Builds a JSON body of the form {code, message}, sent with the given HTTP status.
PollReply error_reply(unsigned status, int code, std::string_view message) {
  nlohmann::json body = {{"code", code}, {"message", message}};
  return PollReply{status, "application/json", body.dump()};
}

PollReply data_reply(std::string body) { return PollReply{200, std::string(text_type), std::move(body)}; }

// -1 marks a character that is not a hex digit, so url_decode copies that % sequence unchanged.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XY with two hex digits becomes one byte and + becomes a space. Anything else, including a
// truncated or malformed %, is copied as is. Example: "a%2Bb+c" decodes to "a+b c".
std::string url_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && hex_value(in[i + 1]) >= 0 && hex_value(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i] == '+' ? ' ' : in[i]);
    }
  }
  return out;
}

}  // namespace

// Held by shared_ptr, both in the map and by callers, so it outlives close_session while someone
// still uses it.
struct Engine::Session {
  std::mutex mutex;
  std::string sid;
  std::string remote_address;
  State state = State::polling;
  std::deque<std::string> outbox;  // encoded packets waiting for a poll
  // The responder of the held GET. There is at most one; a second concurrent GET closes the
  // session.
  Respond pending_poll;
  // Stays set through the on_message_ calls made outside the lock, so a concurrent POST is
  // refused.
  bool post_busy = false;
  // The probe while upgrading, then the transport. Weak: the connection lives
  // by its pending reads on the server's executor, never longer.
  std::weak_ptr<WsTransport> ws;
  // While awaiting_pong is false, a ping is due at next_ping. Once the ping is sent, the session
  // expires at pong_deadline unless a pong arrives first.
  Clock::time_point next_ping;
  Clock::time_point pong_deadline;
  // Past this time, tick() drops the probe and returns the session to polling.
  Clock::time_point upgrade_deadline;
  bool awaiting_pong = false;
};

// 15 random bytes encode to a 20-character unpadded URL-safe base64 sid. create_session draws
// again if the sid already exists.
std::string random_id() {
  unsigned char bytes[15];
  randombytes_buf(bytes, sizeof bytes);
  char out[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

// Keeps only EIO, transport and sid; a later duplicate key overwrites an earlier one, and a key
// without "=" gets an empty value. Keys are compared undecoded. Example:
// "/?EIO=4&transport=polling&sid=ab%2Dc" gives eio "4", transport "polling" and sid "ab-c".
Query parse_query(std::string_view target) {
  Query query;
  auto question = target.find('?');
  if (question == std::string_view::npos) return query;
  auto rest = target.substr(question + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    auto pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    auto key = pair.substr(0, eq);
    auto value = eq == std::string_view::npos ? std::string() : url_decode(pair.substr(eq + 1));
    if (key == "EIO") query.eio = value;
    else if (key == "transport") query.transport = value;
    else if (key == "sid") query.sid = value;
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return query;
}

Engine::Engine(EngineOptions options, NowFn now) : options_(options), now_(std::move(now)) {
  // random_id relies on libsodium having started, so a failure here makes construction throw.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

Engine::~Engine() = default;

// Returns a shared_ptr copy, or nullptr for an unknown sid.
std::shared_ptr<Engine::Session> Engine::find(const std::string& sid) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(sid);
  return it == sessions_.end() ? nullptr : it->second;
}

std::size_t Engine::session_count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

// The per-address limit is checked and raised under mutex_, so concurrent handshakes from one
// address cannot pass max_sessions_per_address. operator[] inserts a zero entry for a new address;
// when even that is refused, the entry is erased again. Example with a limit of 2: a third session
// from the same address gets nullptr until close_session lowers the count.
std::shared_ptr<Engine::Session> Engine::create_session(const std::string& remote_address) {
  auto session = std::make_shared<Session>();
  session->remote_address = remote_address;
  session->next_ping = now_() + options_.ping_interval;
  std::lock_guard lock(mutex_);
  auto& count = per_address_[remote_address];
  if (count >= options_.max_sessions_per_address) {
    if (count == 0) per_address_.erase(remote_address);
    return nullptr;
  }
  ++count;
  do session->sid = random_id();
  while (sessions_.count(session->sid));
  sessions_.emplace(session->sid, session);
  return session;
}

// The first packet the client reads: its sid, websocket as the only upgrade, the ping interval and
// timeout as counts of their duration units, and the payload limit.
std::string Engine::open_packet(const std::string& sid) const {
  nlohmann::json handshake = {{"sid", sid},
                              {"upgrades", nlohmann::json::array({"websocket"})},
                              {"pingInterval", options_.ping_interval.count()},
                              {"pingTimeout", options_.ping_timeout.count()},
                              {"maxPayload", options_.max_payload}};
  return encode_eio({EioType::open, handshake.dump()});
}

// Acts only when a poll is held and something is queued. The whole outbox goes out as one payload,
// and the responder is taken out of the session; the caller runs that Delivery after unlocking.
std::optional<Engine::Delivery> Engine::take_poll_locked(Session& session) {
  if (!session.pending_poll || session.outbox.empty()) return std::nullopt;
  std::vector<std::string> packets(session.outbox.begin(), session.outbox.end());
  session.outbox.clear();
  return Delivery{std::exchange(session.pending_poll, nullptr), data_reply(encode_payload(packets))};
}

// A closed session drops the packet. A websocket session sends it at once, and it is lost if the
// socket is already gone. Polling and upgrading sessions queue it and answer a held poll. While
// upgrading, data keeps flowing over polling until the client sends "5".
std::optional<Engine::Delivery> Engine::enqueue_locked(Session& session, std::string packet) {
  switch (session.state) {
    case State::closed:
      return std::nullopt;
    case State::websocket:
      if (auto ws = session.ws.lock()) ws->send(std::move(packet));
      return std::nullopt;
    case State::polling:
    case State::upgrading:
      session.outbox.push_back(std::move(packet));
      return take_poll_locked(session);
  }
  return std::nullopt;
}

void Engine::handle_polling(PollRequest request, Respond respond) {
  Query query = parse_query(request.target);
  auto reply_with = [&](PollReply reply) { respond(std::move(reply)); };
  // The version and transport are checked on every request. A sid-less GET is a handshake;
  // on_open_ runs before the open packet is sent.
  if (query.eio != "4") return reply_with(error_reply(400, 5, "Unsupported protocol version"));
  if (query.transport != "polling") return reply_with(error_reply(400, 0, "Transport unknown"));

  if (query.sid.empty()) {
    if (request.method != "GET") return reply_with(error_reply(400, 2, "Bad handshake method"));
    auto session = create_session(request.remote_address);
    if (!session) return reply_with(error_reply(429, 4, "Too many connections"));
    if (on_open_) on_open_(session->sid);
    return reply_with(data_reply(open_packet(session->sid)));
  }

  auto session = find(query.sid);
  if (!session) return reply_with(error_reply(400, 1, "Session ID unknown"));

  if (request.method == "POST") return handle_post(session, request, respond);
  if (request.method != "GET") return reply_with(error_reply(400, 3, "Bad request"));

  std::optional<Delivery> delivery;
  bool duplicate = false;
  {
    std::lock_guard lock(session->mutex);
    // Closed and websocket sessions fall through to the Bad request reply without being closed
    // here.
    if (session->state == State::closed || session->state == State::websocket) {
      // handled below, outside the lock
    } else if (session->pending_poll) {
      duplicate = true;
    } else {
      // The GET is held. Its responder is stored and answered now only if packets are already
      // queued.
      session->pending_poll = std::move(respond);
      delivery = take_poll_locked(*session);
      if (!delivery && session->state == State::upgrading) {
        // The client waits for this poll to end before it sends the upgrade.
        delivery = Delivery{std::exchange(session->pending_poll, nullptr),
                            data_reply(encode_eio({EioType::noop, ""}))};
      }
      if (!delivery) return;  // held until data, a ping or the end of the session
    }
  }
  if (delivery) return delivery->first(std::move(delivery->second));
  if (duplicate) close_session(session->sid);  // two concurrent polls break the protocol
  reply_with(error_reply(400, 3, "Bad request"));
}

// An oversized body closes the session before anything is decoded. A session that has upgraded, a
// second POST still in flight or an undecodable payload also closes it.
void Engine::handle_post(const std::shared_ptr<Session>& session, PollRequest& request, Respond& respond) {
  auto reply_with = [&](PollReply reply) { respond(std::move(reply)); };
  if (request.body.size() > options_.max_payload) {
    close_session(session->sid);
    return reply_with(error_reply(413, 3, "Payload too large"));
  }
  auto packets = decode_payload(request.body);
  std::vector<std::string> messages;
  bool close_requested = false;
  bool refused = false;
  {
    std::lock_guard lock(session->mutex);
    if (session->state == State::closed || session->state == State::websocket || session->post_busy || !packets) {
      refused = true;
    } else {
      session->post_busy = true;
      for (const auto& packet : *packets) {
        // Each packet is encoded again so that POST and WebSocket frames share
        // handle_packet_locked.
        handle_packet_locked(*session, encode_eio(packet), messages, close_requested);
      }
    }
  }
  if (refused) {
    close_session(session->sid);
    return reply_with(error_reply(400, 3, "Bad request"));
  }
  // Messages reach on_message_ outside the lock, in the order they were sent, while post_busy
  // still blocks other POSTs.
  for (auto& message : messages) {
    if (on_message_) on_message_(session->sid, std::move(message));
  }
  {
    std::lock_guard lock(session->mutex);
    session->post_busy = false;
  }
  // A close the client asked for takes effect only after its earlier messages have been delivered;
  // the POST itself is still answered ok.
  if (close_requested) close_session(session->sid);
  reply_with(PollReply{200, "text/html", "ok"});
}

// A packet that does not decode asks for a close. A pong ends the wait and schedules the next ping
// one interval later.
void Engine::handle_packet_locked(Session& session, std::string_view encoded, std::vector<std::string>& messages,
                                  bool& close_requested) {
  auto packet = decode_eio(encoded);
  if (!packet) {
    close_requested = true;
    return;
  }
  switch (packet->type) {
    case EioType::pong:
      session.awaiting_pong = false;
      session.next_ping = now_() + options_.ping_interval;
      break;
    case EioType::message:
      messages.push_back(std::move(packet->data));
      break;
    case EioType::close:
      close_requested = true;
      break;
    default:
      break;  // ping, noop and stray upgrade packets carry nothing for us
  }
}

// Lets the caller refuse with an HTTP error before the WebSocket handshake. A new connection is
// refused only when its address is already at the limit; create_session in ws_attach checks again
// and can still refuse. An upgrade is allowed only while the session is polling.
std::optional<PollReply> Engine::ws_check(std::string_view target, std::string_view remote_address) {
  Query query = parse_query(target);
  if (query.eio != "4") return error_reply(400, 5, "Unsupported protocol version");
  if (query.transport != "websocket") return error_reply(400, 0, "Transport unknown");
  if (query.sid.empty()) {
    std::lock_guard lock(mutex_);
    auto it = per_address_.find(remote_address);
    if (it != per_address_.end() && it->second >= options_.max_sessions_per_address) {
      return error_reply(429, 4, "Too many connections");
    }
    return std::nullopt;
  }
  auto session = find(query.sid);
  if (!session) return error_reply(400, 1, "Session ID unknown");
  std::lock_guard lock(session->mutex);
  if (session->state != State::polling) return error_reply(400, 3, "Bad request");
  return std::nullopt;
}

// Without a sid, a session starts directly in websocket state and receives its open packet on the
// socket. With a sid, a polling session becomes upgrading with a deadline, and the socket stays a
// probe until "5". Returns nullopt when the session cannot be created, is unknown or is not
// polling.
std::optional<std::string> Engine::ws_attach(std::string_view target, const std::string& remote_address,
                                             std::shared_ptr<WsTransport> transport) {
  Query query = parse_query(target);
  if (query.sid.empty()) {
    auto session = create_session(remote_address);
    if (!session) return std::nullopt;
    {
      std::lock_guard lock(session->mutex);
      session->state = State::websocket;
      session->ws = transport;
      transport->send(open_packet(session->sid));
    }
    if (on_open_) on_open_(session->sid);
    return session->sid;
  }
  auto session = find(query.sid);
  if (!session) return std::nullopt;
  std::lock_guard lock(session->mutex);
  if (session->state != State::polling) return std::nullopt;
  session->state = State::upgrading;
  session->ws = transport;
  session->upgrade_deadline = now_() + options_.upgrade_timeout;
  return session->sid;
}

void Engine::ws_frame(const std::string& sid, const WsTransport* transport, std::string_view text) {
  auto session = find(sid);
  if (!session) return;
  std::optional<Delivery> delivery;
  std::vector<std::string> messages;
  bool close_requested = false;
  {
    std::lock_guard lock(session->mutex);
    auto ws = session->ws.lock();
    // Frames from a socket that is no longer the session's current one are ignored.
    if (!ws || ws.get() != transport) return;
    // A "2probe" frame is answered with "3probe", and a held poll is ended with a noop so the
    // client can send "5". A "5" frame switches the session to websocket and moves queued packets
    // to the socket in order. Other frames during the upgrade are ignored.
    if (session->state == State::upgrading) {
      if (text == "2probe") {
        ws->send("3probe");
        if (session->pending_poll) {
          delivery = Delivery{std::exchange(session->pending_poll, nullptr),
                              data_reply(encode_eio({EioType::noop, ""}))};
        }
      } else if (text == "5") {
        session->state = State::websocket;
        for (auto& packet : session->outbox) ws->send(std::move(packet));
        session->outbox.clear();
        if (session->pending_poll) {
          delivery = Delivery{std::exchange(session->pending_poll, nullptr),
                              data_reply(encode_eio({EioType::noop, ""}))};
        }
      }
    } else if (session->state == State::websocket) {
      // An oversized frame closes the session.
      if (text.size() > options_.max_payload) close_requested = true;
      else handle_packet_locked(*session, text, messages, close_requested);
    }
  }
  if (delivery) delivery->first(std::move(delivery->second));
  for (auto& message : messages) {
    if (on_message_) on_message_(sid, std::move(message));
  }
  if (close_requested) close_session(sid);
}

// Only the session's current socket counts. A closing probe returns the session to polling; any
// other socket close ends the session.
void Engine::ws_closed(const std::string& sid, const WsTransport* transport) {
  auto session = find(sid);
  if (!session) return;
  bool close_it = false;
  {
    std::lock_guard lock(session->mutex);
    if (session->ws.lock().get() != transport) return;
    if (session->state == State::upgrading) {
      session->state = State::polling;  // a failed probe leaves polling working
      session->ws.reset();
    } else {
      close_it = true;
    }
  }
  if (close_it) close_session(sid);
}

// Returns false for an unknown or closed session. True means the packet was queued or handed to
// the socket, not that it arrived.
bool Engine::send(const std::string& sid, std::string_view text) {
  auto session = find(sid);
  if (!session) return false;
  std::optional<Delivery> delivery;
  {
    std::lock_guard lock(session->mutex);
    if (session->state == State::closed) return false;
    delivery = enqueue_locked(*session, encode_eio({EioType::message, std::string(text)}));
  }
  if (delivery) delivery->first(std::move(delivery->second));
  return true;
}

void Engine::close(const std::string& sid) { close_session(sid); }

// The session leaves the map and its address count first, so a repeated call returns early and
// on_close_ runs once per sid. Then a held poll gets a close packet, a websocket client is sent
// one, and the socket is closed after unlocking.
void Engine::close_session(const std::string& sid) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sid);
    if (it == sessions_.end()) return;
    session = it->second;
    sessions_.erase(it);
    auto count = per_address_.find(session->remote_address);
    if (count != per_address_.end() && --count->second == 0) per_address_.erase(count);
  }
  std::optional<Delivery> delivery;
  std::shared_ptr<WsTransport> ws;
  {
    std::lock_guard lock(session->mutex);
    if (session->pending_poll) {
      delivery = Delivery{std::exchange(session->pending_poll, nullptr),
                          data_reply(encode_eio({EioType::close, ""}))};
    }
    ws = session->ws.lock();
    if (ws && session->state == State::websocket) ws->send(encode_eio({EioType::close, ""}));
    session->state = State::closed;
    session->outbox.clear();
    session->ws.reset();
  }
  if (ws) ws->close();
  if (delivery) delivery->first(std::move(delivery->second));
  if (on_close_) on_close_(sid);
}

// Works on a snapshot, so mutex_ is never held while a session is locked. An upgrade past its
// deadline loses its probe and goes back to polling. A session waiting for a pong expires at
// pong_deadline; otherwise a due ping is queued and the wait starts. On polling, the ping leaves
// only with the next held poll.
void Engine::tick() {
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard lock(mutex_);
    sessions.reserve(sessions_.size());
    for (auto& entry : sessions_) sessions.push_back(entry.second);
  }
  auto now = now_();
  std::vector<std::string> expired;
  std::vector<Delivery> deliveries;
  std::vector<std::shared_ptr<WsTransport>> stale_probes;
  for (auto& session : sessions) {
    std::lock_guard lock(session->mutex);
    if (session->state == State::closed) continue;
    if (session->state == State::upgrading && now >= session->upgrade_deadline) {
      if (auto probe = session->ws.lock()) stale_probes.push_back(std::move(probe));
      session->ws.reset();
      session->state = State::polling;
    }
    if (session->awaiting_pong) {
      if (now >= session->pong_deadline) expired.push_back(session->sid);
    } else if (now >= session->next_ping) {
      session->awaiting_pong = true;
      session->pong_deadline = now + options_.ping_timeout;
      if (auto delivery = enqueue_locked(*session, encode_eio({EioType::ping, ""}))) {
        deliveries.push_back(std::move(*delivery));
      }
    }
  }
  for (auto& probe : stale_probes) probe->close();
  for (auto& delivery : deliveries) delivery.first(std::move(delivery.second));
  // Closing comes last, after every lock is released, because close_session takes mutex_ and the
  // session's mutex itself.
  for (auto& sid : expired) close_session(sid);
}

}  // namespace velmor::realtime
