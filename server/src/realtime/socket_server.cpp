/*
 * Runs Socket.IO on the default namespace over one Engine, whose open, message and close callbacks
 * the constructor replaces with its own. opened() records each session with its open time.
 * message() decodes packets, authenticates CONNECT, resets the peer on DISCONNECT and dispatches
 * EVENT to handlers_. closed() forgets the client and its rooms. clients_ is guarded by mutex_,
 * rooms_ by its own lock, and handlers_ by none, which is why handlers must be registered before
 * serving.
 */
#include "realtime/socket_server.hpp"

#include "realtime/packet.hpp"

namespace velmor::realtime {

SocketServer::SocketServer(Engine& engine, Authenticate authenticate, NowFn now,
                           std::chrono::milliseconds connect_timeout)
    : engine_(engine), authenticate_(std::move(authenticate)), now_(std::move(now)),
      connect_timeout_(connect_timeout) {
  engine_.on_open([this](const std::string& sid) { opened(sid); });
  engine_.on_message([this](const std::string& sid, std::string text) { message(sid, std::move(text)); });
  engine_.on_close([this](const std::string& sid) { closed(sid); });
}

void SocketServer::on(std::string event, EventHandler handler) { handlers_[std::move(event)] = std::move(handler); }

void SocketServer::opened(const std::string& sid) {
  std::lock_guard lock(mutex_);
  clients_[sid] = Client{now_(), std::nullopt};
}

void SocketServer::closed(const std::string& sid) {
  {
    std::lock_guard lock(mutex_);
    clients_.erase(sid);
  }
  rooms_.leave_all(sid);
}

void SocketServer::message(const std::string& sid, std::string text) {
  auto packet = decode_sio(text);
  if (!packet) {
    // Any undecodable packet, including binary types, ends the whole session.
    engine_.close(sid);  // a client that speaks garbage is not ours
    return;
  }
  // Other namespaces get a connect_error for CONNECT and silence for anything else; the session
  // stays open.
  if (packet->nsp != "/") {
    if (packet->type == SioType::connect) {
      engine_.send(sid, encode_sio({SioType::connect_error, packet->nsp, std::nullopt,
                                    {{"message", "Invalid namespace"}}}));
    }
    return;
  }

  std::optional<Peer> peer;
  {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(sid);
    if (it == clients_.end()) return;
    // The peer is copied so that authenticate_ and event handlers run without mutex_ held.
    peer = it->second.peer;
  }

  switch (packet->type) {
    case SioType::connect: {
      if (peer) return;  // already connected: the repeat changes nothing
      static const nlohmann::json no_auth = nlohmann::json::object();
      // A CONNECT without an auth object reaches authenticate_ as an empty object.
      auto result = authenticate_(packet->data.is_object() ? packet->data : no_auth);
      if (!result.user_id) {
        engine_.send(sid, encode_sio({SioType::connect_error, "/", std::nullopt, {{"message", result.refusal}}}));
        return;
      }
      {
        std::lock_guard lock(mutex_);
        auto it = clients_.find(sid);
        // Looked up again because the session may have closed while authentication ran unlocked.
        if (it == clients_.end()) return;
        it->second.peer = Peer{sid, *result.user_id};
      }
      // The Socket.IO id sent back is a fresh random id, not the Engine.IO session id.
      engine_.send(sid, encode_sio({SioType::connect, "/", std::nullopt, {{"sid", random_id()}}}));
      return;
    }
    case SioType::disconnect: {
      {
        std::lock_guard lock(mutex_);
        auto it = clients_.find(sid);
        if (it != clients_.end()) it->second.peer.reset();
      }
      // The session stays open without a peer, so tick() closes it once connect_timeout_ has
      // passed since it opened.
      rooms_.leave_all(sid);
      return;
    }
    case SioType::event: {
      if (!peer) return;  // events before CONNECT are not answered
      auto handler = handlers_.find(packet->data[0].get<std::string>());
      if (handler == handlers_.end()) return;
      Ack ack;
      if (packet->id) {
        ack = [this, sid, id = *packet->id](nlohmann::json arguments) {
          engine_.send(sid, encode_sio({SioType::ack, "/", id, std::move(arguments)}));
        };
      }
      nlohmann::json arguments = nlohmann::json::array();
      // For data ["update", {"id":7}, 3] the handler gets [{"id":7}, 3]; the elements are moved
      // out of the packet.
      for (std::size_t i = 1; i < packet->data.size(); ++i) arguments.push_back(std::move(packet->data[i]));
      handler->second(*peer, arguments, ack);
      return;
    }
    default:
      return;  // acknowledgements of our events: we ask for none
  }
}

std::size_t SocketServer::emit_to_room(const std::string& room, std::string_view event,
                                       const nlohmann::json& arguments) {
  nlohmann::json data = nlohmann::json::array({event});
  for (const auto& argument : arguments) data.push_back(argument);
  const std::string encoded = encode_sio({SioType::event, "/", std::nullopt, data});
  std::size_t delivered = 0;
  // Sessions that are gone make send false and are not counted.
  for (const auto& sid : rooms_.members(room)) {
    if (engine_.send(sid, encoded)) ++delivered;
  }
  return delivered;
}

void SocketServer::tick() {
  std::vector<std::string> late;
  {
    std::lock_guard lock(mutex_);
    auto now = now_();
    for (const auto& [sid, client] : clients_) {
      // With the 45 s default, a session opened at t=0 without CONNECT is closed by the first tick
      // at or after t=45 s.
      if (!client.peer && now - client.opened >= connect_timeout_) late.push_back(sid);
    }
  }
  // Closed after mutex_ is released, since closed() takes mutex_ when it runs.
  for (const auto& sid : late) engine_.close(sid);
}

}  // namespace velmor::realtime
