// The realtime channel of the restaurants: areas, joining a restaurant's room
// and the one call every feature makes after a write, signal_change().
#pragma once

#include "realtime/engine.hpp"
#include "realtime/socket_server.hpp"
#include "realtime/token.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace velmor::realtime {

inline constexpr std::array<std::string_view, 4> areas = {"packages", "print", "tables", "callerid"};
bool is_area(std::string_view area);

struct ChannelOptions {
  EngineOptions engine;
  std::string secret;  // server secret the access tokens are signed with
  // The client fetches a token right before every connection attempt, and a
  // token is read only at CONNECT, so two minutes leave room for a slow link.
  std::chrono::seconds token_life{120};
  std::chrono::milliseconds connect_timeout{45000};
};

// Whether the user may use the restaurant (the membership lookup).
using MayUse = std::function<bool(const std::string& user_id, const std::string& restaurant_id)>;
// Whether the login session a token was fetched with is still open (not logged out, not expired).
using SessionLive = std::function<bool(const std::string& session_id)>;
using WallNowFn = std::function<std::chrono::system_clock::time_point()>;
// Carries a change to the other server processes.
using Publish = std::function<void(const std::string& restaurant_id, const std::string& area)>;

class Channel {
 public:
  Channel(ChannelOptions options, MayUse may_use, SessionLive session_live, NowFn now = Clock::now,
          WallNowFn wall_now = std::chrono::system_clock::now);

  Engine& engine() { return engine_; }
  SocketServer& sockets() { return sockets_; }

  // A token for GET /auth/business/realtime/access; it connects only while the
  // login session it was fetched with is open.
  std::string issue_token(std::string_view user_id, std::string_view session_id) const;

  // After a write: the restaurant's subscribers of the area reload. Reaches
  // this process's clients at once and the other processes through the publisher.
  void signal_change(std::string_view restaurant_id, std::string_view area);
  // Delivers to this process's clients only; gives how many were reached.
  std::size_t deliver_change(const std::string& restaurant_id, std::string_view area);
  // Set once before serving.
  void set_publisher(Publish publish) { publish_ = std::move(publish); }

  // Heartbeats and connect time-outs; call it often (every few hundred ms).
  void tick();

 private:
  AuthResult authenticate(const nlohmann::json& auth) const;
  void join(std::string_view area, const Peer& peer, const nlohmann::json& arguments,
            const SocketServer::Ack& ack);

  ChannelOptions options_;
  MayUse may_use_;
  SessionLive session_live_;
  WallNowFn wall_now_;
  TokenSigner signer_;
  Engine engine_;
  SocketServer sockets_;
  Publish publish_;
};

}  // namespace velmor::realtime
