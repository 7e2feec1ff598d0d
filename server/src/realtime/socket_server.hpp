// Socket.IO 5 on the default namespace, on top of the Engine.IO sessions:
// CONNECT with an authentication check, EVENT with optional acknowledgement,
// DISCONNECT, and rooms with broadcast.
#pragma once

#include "realtime/engine.hpp"
#include "realtime/rooms.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmor::realtime {

struct Peer {
  std::string sid;      // Engine.IO session
  std::string user_id;  // from the CONNECT authentication
};

// Gives the user id of the connection, or a refusal message.
struct AuthResult {
  std::optional<std::string> user_id;
  std::string refusal;
};
using Authenticate = std::function<AuthResult(const nlohmann::json& auth)>;

class SocketServer {
 public:
  // Acknowledges with these arguments (a JSON array).
  using Ack = std::function<void(nlohmann::json arguments)>;
  // `ack` is empty when the client asked for no acknowledgement.
  using EventHandler = std::function<void(const Peer& peer, const nlohmann::json& arguments, const Ack& ack)>;

  SocketServer(Engine& engine, Authenticate authenticate, NowFn now,
               std::chrono::milliseconds connect_timeout = std::chrono::seconds(45));

  // Register every handler before serving.
  void on(std::string event, EventHandler handler);

  void join(const std::string& sid, const std::string& room) { rooms_.join(sid, room); }
  // Gives the number of connections the event went to.
  std::size_t emit_to_room(const std::string& room, std::string_view event,
                           const nlohmann::json& arguments = nlohmann::json::array());

  // Closes sessions that never sent CONNECT.
  void tick();

  const Rooms& rooms() const { return rooms_; }

 private:
  struct Client {
    Clock::time_point opened;
    std::optional<Peer> peer;  // set once connected
  };

  void opened(const std::string& sid);
  void message(const std::string& sid, std::string text);
  void closed(const std::string& sid);

  Engine& engine_;
  Authenticate authenticate_;
  NowFn now_;
  std::chrono::milliseconds connect_timeout_;
  std::unordered_map<std::string, EventHandler> handlers_;
  Rooms rooms_;
  std::mutex mutex_;
  std::unordered_map<std::string, Client> clients_;
};

}  // namespace velmor::realtime
