// The WebSocket transport on Boost.Beast: accepts the upgrade handed over by
// the HTTP layer, feeds text frames to the engine and writes queued frames one
// at a time (Beast allows a single outstanding write).
#pragma once

#include "realtime/engine.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmor::realtime {

// Each connection owns its Beast stream and is kept alive by the shared_ptr copies captured in its
// pending handlers. send() and close() may be called from any thread: they take mutex_ and post
// work to the stream's executor. The handshake, reads and writes run as async chains on that
// executor.
template <class NextLayer>
class WsConnection : public WsTransport, public std::enable_shared_from_this<WsConnection<NextLayer>> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  // Answers the upgrade: an HTTP error when the engine refuses it, otherwise
  // the WebSocket handshake and the session.
  // `owners` live as long as the connection: what keeps the engine alive, and
  // the connection's place under the server's caps.
  static void start(Engine& engine, NextLayer&& stream, Request&& request, std::string remote_address,
                    std::vector<std::shared_ptr<void>> owners) {
    // Created through a shared_ptr so that shared_from_this works in the handlers. The constructor
    // is private, so start is the only way to make a connection.
    auto connection = std::shared_ptr<WsConnection>(
        new WsConnection(engine, std::move(stream), std::string(request.target()), std::move(remote_address)));
    // owners_ is the first member declared, so it is destroyed last, after the stream and all
    // other state.
    connection->owners_ = std::move(owners);
    // Kept in the object because async_accept still reads the request after start returns.
    connection->request_ = std::move(request);
    connection->accept();
  }

  void send(std::string text) override {
    std::lock_guard lock(mutex_);
    // Frames sent after close, or after a failed write, are dropped.
    if (closing_) return;
    queue_.push_back(std::move(text));
    // Only one write chain runs at a time. A running chain picks the new frame up from the queue.
    if (!writing_) {
      writing_ = true;
      boost::asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->write_next(); });
    }
  }

  void close() override {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    // While a write is running, its completion handler sends the close frame once the queue has
    // drained.
    if (!writing_) {
      boost::asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->shut(); });
    }
  }

 private:
  WsConnection(Engine& engine, NextLayer&& stream, std::string target, std::string remote_address)
      : engine_(engine), ws_(std::move(stream)), target_(std::move(target)), remote_(std::move(remote_address)) {}

  void accept() {
    const Request& request = request_;
    namespace http = boost::beast::http;
    namespace websocket = boost::beast::websocket;
    // A refusal is answered as plain HTTP with the engine's status, content type and body. The
    // socket is then shut down in both directions, whatever the write result was.
    if (auto refusal = engine_.ws_check(target_, remote_)) {
      auto response = std::make_shared<http::response<http::string_body>>(
          static_cast<http::status>(refusal->status), request.version());
      response->set(http::field::content_type, refusal->content_type);
      response->body() = refusal->body;
      response->keep_alive(false);
      response->prepare_payload();
      // The response is captured in the handler so it outlives the async write.
      http::async_write(ws_.next_layer(), *response,
                        [self = this->shared_from_this(), response](boost::beast::error_code, std::size_t) {
                          boost::beast::error_code ignored;
                          boost::beast::get_lowest_layer(self->ws_).socket().shutdown(
                              boost::asio::ip::tcp::socket::shutdown_both, ignored);
                        });
      return;
    }
    boost::beast::get_lowest_layer(ws_).expires_never();  // the engine's heartbeat watches the peer
    ws_.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    // A message larger than the engine's max_payload fails the read, which ends the session
    // through read's error path.
    ws_.read_message_max(engine_.options().max_payload);
    ws_.async_accept(request, [self = this->shared_from_this()](boost::beast::error_code error) {
      if (error) return;
      // Without a session id from ws_attach, the accepted socket is closed and no read is started.
      auto sid = self->engine_.ws_attach(self->target_, self->remote_, self);
      if (!sid) return self->close();
      self->sid_ = std::move(*sid);
      self->read();
    });
  }

  // Reads one message at a time and re-arms itself. Any read error, including the peer closing,
  // reports ws_closed to the engine once, ends the chain and marks the connection closing so later
  // sends are dropped.
  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](boost::beast::error_code error, std::size_t) {
      if (error) {
        self->engine_.ws_closed(self->sid_, self.get());
        std::lock_guard lock(self->mutex_);
        self->closing_ = true;
        return;
      }
      // Binary messages are read and discarded.
      if (self->ws_.got_text()) {
        self->engine_.ws_frame(self->sid_, self.get(), boost::beast::buffers_to_string(self->buffer_.data()));
      }
      // Empties the buffer so the next message starts clean.
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void write_next() {
    std::string* front;
    {
      std::lock_guard lock(mutex_);
      // The front element's address stays valid while more frames are appended, because deque
      // push_back keeps references to existing elements. The element is popped only in the
      // completion handler below.
      front = &queue_.front();
    }
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(*front),
                    [self = this->shared_from_this()](boost::beast::error_code error, std::size_t) {
                      bool more = false;
                      bool shut = false;
                      {
                        std::lock_guard lock(self->mutex_);
                        self->queue_.pop_front();
                        // A failed write drops the whole queue and stops further sends. No close
                        // frame is attempted on that stream.
                        if (error) {
                          self->queue_.clear();
                          self->closing_ = true;
                        }
                        more = !self->queue_.empty();
                        // writing_ stays true while frames remain, so send() does not start a
                        // second chain.
                        self->writing_ = more;
                        // A close requested while writing is carried out here, after the last
                        // queued frame has gone.
                        shut = !more && self->closing_ && !error;
                      }
                      if (more) self->write_next();
                      else if (shut) self->shut();
                    });
  }

  // Sends a normal close frame and ignores the result. The outstanding read then ends with an
  // error and runs the closed path.
  void shut() {
    ws_.async_close(boost::beast::websocket::close_code::normal,
                    [self = this->shared_from_this()](boost::beast::error_code) {});
  }

  std::vector<std::shared_ptr<void>> owners_;
  Engine& engine_;
  boost::beast::websocket::stream<NextLayer> ws_;
  std::string target_;
  std::string remote_;
  std::string sid_;
  Request request_;  // kept until the handshake answer is written
  boost::beast::flat_buffer buffer_;
  std::mutex mutex_;
  std::deque<std::string> queue_;  // front is being written while writing_
  bool writing_ = false;
  bool closing_ = false;
};

}  // namespace velmor::realtime
