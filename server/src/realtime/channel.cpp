/*
 * Authenticates realtime connections and carries restaurant change notices to rooms. The socket
 * server calls authenticate() at connect with the client's auth object. Each area registers an
 * "<area>:join" event, whose handler checks the restaurant id and the user's membership before
 * adding the socket to the room "<area>:<restaurant id>". signal_change() emits "<area>:changed"
 * to that room in this process and then hands the same pair to the publisher; other processes
 * deliver it with deliver_change(). tick() drives the engine's heartbeats and the socket server's
 * timers.
 */
#include "realtime/channel.hpp"

#include <algorithm>

namespace velmor::realtime {

namespace {
constexpr std::string_view refused_missing = "Gerçek zamanlı bağlantı için giriş bilgisi eksik.";
constexpr std::string_view refused_invalid = "Gerçek zamanlı bağlantı bilgisi geçersiz.";
constexpr std::string_view refused_expired = "Gerçek zamanlı bağlantı bilgisinin süresi doldu.";
constexpr std::string_view refused_logged_out = "Oturum kapanmış. Lütfen yeniden giriş yapın.";
constexpr std::string_view join_no_restaurant = "İşletme belirtilmedi.";
constexpr std::string_view join_forbidden = "Bu işletmeye erişim yetkiniz yok.";
constexpr std::string_view join_failed = "İşlem tamamlanamadı.";
// A longer restaurant id gets the same answer as a missing one.
constexpr std::size_t max_restaurant_id_length = 200;
}  // namespace

// A linear scan over the names in areas; signal_change and deliver_change ignore any area outside
// the list.
bool is_area(std::string_view area) { return std::find(areas.begin(), areas.end(), area) != areas.end(); }

// Initialisation order matters: signer_ is built from options_.secret and sockets_ from engine_.
// That works only because options_ and engine_ are declared before them in the class.
Channel::Channel(ChannelOptions options, MayUse may_use, SessionLive session_live, NowFn now, WallNowFn wall_now)
    : options_(std::move(options)),
      may_use_(std::move(may_use)),
      session_live_(std::move(session_live)),
      wall_now_(std::move(wall_now)),
      signer_(options_.secret),
      engine_(options_.engine, now),
      sockets_(engine_, [this](const nlohmann::json& auth) { return authenticate(auth); }, now,
               options_.connect_timeout) {
  // One join handler per area. The lambda captures area by value, a string_view into the static
  // areas array, so it stays valid for the channel's life.
  for (auto area : areas) {
    sockets_.on(std::string(area) + ":join",
                [this, area](const Peer& peer, const nlohmann::json& arguments, const SocketServer::Ack& ack) {
                  join(area, peer, arguments, ack);
                });
  }
}

std::string Channel::issue_token(std::string_view user_id, std::string_view session_id) const {
  return signer_.issue(user_id, session_id, wall_now_(), options_.token_life);
}

AuthResult Channel::authenticate(const nlohmann::json& auth) const {
  std::string token;
  // An absent or non-string token is passed to verify as an empty string.
  if (auth.contains("token") && auth["token"].is_string()) token = auth["token"].get<std::string>();
  auto checked = signer_.verify(token, wall_now_());
  // Each refusal carries its own message. Only an ok token reaches the session lookup, so a
  // logged-out session is refused even when its token is valid. The invalid verdict, and any
  // verdict not listed, falls out of the switch to refused_invalid.
  switch (checked.verdict) {
    case TokenSigner::Verdict::ok:
      try {
        if (!session_live_(checked.session_id)) return {std::nullopt, std::string(refused_logged_out)};
      } catch (const std::exception&) {
        return {std::nullopt, std::string(join_failed)};  // the lookup failed: the client retries
      }
      return {checked.user_id, {}};
    case TokenSigner::Verdict::missing:
      return {std::nullopt, std::string(refused_missing)};
    case TokenSigner::Verdict::expired:
      return {std::nullopt, std::string(refused_expired)};
    case TokenSigner::Verdict::invalid:
      break;
  }
  return {std::nullopt, std::string(refused_invalid)};
}

// Every outcome is acked as [error, {joined}], with an empty error on success. A peer that sent no
// ack callback gets no answer, but it is still joined when allowed.
void Channel::join(std::string_view area, const Peer& peer, const nlohmann::json& arguments,
                   const SocketServer::Ack& ack) {
  auto answer = [&](std::string_view error, bool joined) {
    if (ack) ack(nlohmann::json::array({error, {{"joined", joined}}}));
  };
  std::string restaurant_id;
  // The id comes only from the first argument's string restaurantAccountId. Any other shape leaves
  // it empty and is answered as no restaurant.
  if (!arguments.empty() && arguments[0].is_object() && arguments[0].contains("restaurantAccountId") &&
      arguments[0]["restaurantAccountId"].is_string()) {
    restaurant_id = arguments[0]["restaurantAccountId"].get<std::string>();
  }
  if (restaurant_id.empty() || restaurant_id.size() > max_restaurant_id_length) {
    return answer(join_no_restaurant, false);
  }
  bool allowed = false;
  try {
    allowed = may_use_(peer.user_id, restaurant_id);
  } catch (const std::exception&) {
    return answer(join_failed, false);  // the lookup failed: the client retries on its next connect
  }
  if (!allowed) return answer(join_forbidden, false);
  // The room name is built the same way deliver_change builds the room it emits to.
  sockets_.join(peer.sid, std::string(area) + ":" + restaurant_id);
  answer("", true);
}

// Empty ids and unknown areas are dropped before anything is sent, so neither local clients nor
// the publisher see them. Local delivery happens first. With no publisher set, only this process's
// clients hear of the change.
void Channel::signal_change(std::string_view restaurant_id, std::string_view area) {
  if (restaurant_id.empty() || !is_area(area)) return;
  const std::string restaurant(restaurant_id);
  deliver_change(restaurant, area);
  if (publish_) publish_(restaurant, std::string(area));
}

// Returns 0 for an unknown area; otherwise returns the count that emit_to_room reports.
std::size_t Channel::deliver_change(const std::string& restaurant_id, std::string_view area) {
  if (!is_area(area)) return 0;
  return sockets_.emit_to_room(std::string(area) + ":" + restaurant_id, std::string(area) + ":changed");
}

void Channel::tick() {
  engine_.tick();
  sockets_.tick();
}

}  // namespace velmor::realtime
