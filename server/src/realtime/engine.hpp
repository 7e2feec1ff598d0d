// Engine.IO 4 server: sessions, long-polling, the WebSocket upgrade and
// heartbeats. It knows nothing about sockets: the HTTP layer hands polling
// requests in with a continuation, and WebSocket connections attach through
// the WsTransport interface. Time comes from an injectable clock and
// heartbeats advance only through tick(), so every rule is testable offline.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmor::realtime {

using Clock = std::chrono::steady_clock;
using NowFn = std::function<Clock::time_point()>;

struct EngineOptions {
  std::chrono::milliseconds ping_interval{25000};
  std::chrono::milliseconds ping_timeout{20000};
  std::chrono::milliseconds upgrade_timeout{10000};
  std::size_t max_payload = 1'000'000;
  std::size_t max_sessions_per_address = 256;
};

// The part of a polling request the engine reads. Origin checks and CORS
// headers belong to the HTTP layer.
struct PollRequest {
  std::string method;  // "GET" or "POST"
  std::string target;  // path with query
  std::string body;
  std::string remote_address;
};

struct PollReply {
  unsigned status = 200;
  std::string content_type;
  std::string body;
};

using Respond = std::function<void(PollReply)>;

// One WebSocket connection as the engine sees it. send() only queues (it may
// be called under the engine's locks); close() ends the connection.
class WsTransport {
 public:
  virtual ~WsTransport() = default;
  virtual void send(std::string text) = 0;
  virtual void close() = 0;
};

struct Query {
  std::string eio, transport, sid;
};
Query parse_query(std::string_view target);

class Engine {
 public:
  using OpenHandler = std::function<void(const std::string& sid)>;
  using MessageHandler = std::function<void(const std::string& sid, std::string text)>;
  using CloseHandler = std::function<void(const std::string& sid)>;

  Engine(EngineOptions options, NowFn now);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Set once before serving.
  void on_open(OpenHandler handler) { on_open_ = std::move(handler); }
  void on_message(MessageHandler handler) { on_message_ = std::move(handler); }
  void on_close(CloseHandler handler) { on_close_ = std::move(handler); }

  void handle_polling(PollRequest request, Respond respond);

  // WebSocket: check() before accepting the handshake (a reply means refuse),
  // attach() once accepted, then frame() for every text message and closed()
  // when the connection ends.
  std::optional<PollReply> ws_check(std::string_view target, std::string_view remote_address);
  // Gives the session id, or nothing when the session can no longer upgrade.
  std::optional<std::string> ws_attach(std::string_view target, const std::string& remote_address,
                                       std::shared_ptr<WsTransport> transport);
  void ws_frame(const std::string& sid, const WsTransport* transport, std::string_view text);
  void ws_closed(const std::string& sid, const WsTransport* transport);

  // Sends one message packet; false when the session is gone.
  bool send(const std::string& sid, std::string_view text);
  void close(const std::string& sid);

  // Sends due pings, closes sessions whose pong is late, drops stale probes.
  void tick();

  std::size_t session_count() const;
  const EngineOptions& options() const { return options_; }

 private:
  struct Session;
  using Delivery = std::pair<Respond, PollReply>;

  std::shared_ptr<Session> find(const std::string& sid) const;
  std::shared_ptr<Session> create_session(const std::string& remote_address);
  std::string open_packet(const std::string& sid) const;
  std::optional<Delivery> enqueue_locked(Session& session, std::string packet);
  std::optional<Delivery> take_poll_locked(Session& session);
  void handle_post(const std::shared_ptr<Session>& session, PollRequest& request, Respond& respond);
  void handle_packet_locked(Session& session, std::string_view encoded, std::vector<std::string>& messages,
                            bool& close_requested);
  void close_session(const std::string& sid);

  EngineOptions options_;
  NowFn now_;
  OpenHandler on_open_;
  MessageHandler on_message_;
  CloseHandler on_close_;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
  std::map<std::string, std::size_t, std::less<>> per_address_;
};

std::string random_id();

}  // namespace velmor::realtime
