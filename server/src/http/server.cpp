/*
 * Accepts TCP connections, optionally wraps them in TLS, and runs each one as a Connection. A
 * Connection reads a request head, applies the route's body limit, reads the body, and then hands
 * the request either to a WebSocket upgrade handler or to the Router, writing the answer and
 * looping while keep-alive holds. Server::start builds the ConnectionLimits, binds the acceptor on
 * its own strand and starts the io_context threads. accept admits each socket through the limits,
 * and the resulting lease stays with the Connection until it ends. A connection that only got a
 * reserve place may ask for /health once within a short deadline; anything else it sends is
 * refused with a status.
 */
#include "http/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <iostream>

#include "http/request_head.h"

namespace velmor::http {
namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

namespace {

using Admission = ConnectionLimits::Admission;
using Kind = ConnectionLimits::Kind;

// A connection from the reserve has this long to send its one request.
constexpr int reserve_timeout_seconds = 5;
// Open files the server needs besides connections: database, pooled database
// connections, static files being served, the listener and the event loop.
constexpr std::size_t files_for_the_rest = 64;
// Places beyond the normal cap, passed to ConnectionLimits; a connection admitted into them gets
// the reserve treatment in Connection.
constexpr std::size_t connection_reserve = 16;
// Wait before retrying accept when every place is taken or the process ran out of files.
constexpr auto accept_pause = std::chrono::milliseconds(100);

// One client connection, held only through shared pointers: each pending asynchronous operation
// captures self, so the object lives until the last handler returns without starting new work.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
  Connection(Stream stream, const Router& router, const ServerOptions& options, std::string remote, Admission admission)
      : stream_(std::move(stream)), router_(router), options_(options), remote_(std::move(remote)),
        admission_(std::move(admission)) {}

  void run() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // The handshake is bounded by the body-read deadline on a normal place, or by the short
      // reserve deadline.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(
          admission_.kind == Kind::normal ? options_.read_timeout_seconds : reserve_timeout_seconds));
      stream_.async_handshake(net::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                // A failed handshake starts nothing further, so the connection and
                                // its lease are released.
                                if (!ec) self->read_head();
                              });
    } else {
      read_head();
    }
  }

private:
  void read_head() {
    // A fresh parser for every request, because a released parser holds no message to continue
    // with.
    parser_.emplace();
    prepare_parser(*parser_);  // the route's body limit is applied once the head is known (on_head)
    const bool reserve = admission_.kind != Kind::normal;
    // A normal place waits for the next head with the idle time-out; a reserve place gets five
    // seconds.
    beast::get_lowest_layer(stream_).expires_after(
        std::chrono::seconds(reserve ? reserve_timeout_seconds : options_.idle_timeout_seconds));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               self->on_head(ec);
                             });
  }

  void on_head(beast::error_code ec) {
    if (ec) return refuse(ec);
    if (admission_.kind != Kind::normal) {
      // From the reserve: a health check is answered, everything else refused.
      const auto target = parser_->get().target();
      // The query string is cut off first, so /health?x=1 still counts as the health check.
      if (target.substr(0, target.find('?')) != "/health") return refuse_over_cap();
    }
    auto limit = router_.body_limit(parser_->get().method(), parser_->get().target());
    // A declared Content-Length over the limit is refused before any body byte is read; the
    // parser's own limit then stops chunked bodies that grow past it.
    if (parser_->content_length() && *parser_->content_length() > limit)
      return refuse(make_error_code(bhttp::error::body_limit));
    parser_->body_limit(limit);
    // The body read replaces the idle deadline with the read deadline.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.read_timeout_seconds));
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
  }

  void on_body(beast::error_code ec) {
    if (ec) return refuse(ec);
    Request req = parser_->release();
    if (admission_.kind != Kind::normal) req.keep_alive(false);  // one answer from the reserve

    // Upgrade requests bypass the Router; an Origin header, when present, must pass the policy,
    // while a request without one is let through.
    if (const UpgradeHandler* up = router_.upgrade_for(req)) {
      auto origin = req.find(bhttp::field::origin);
      if (origin != req.end() && !router_.origins().allowed(req, origin->value())) {
        auto res = error_response(Status::forbidden, "Bu adresten erişime izin verilmiyor.");
        res.keep_alive(false);
        return write(std::move(res));
      }
      // The timer is cleared before hand-over because the new owner keeps the stream open beyond
      // any HTTP deadline; without a handler for this stream type the request falls through to
      // dispatch.
      beast::get_lowest_layer(stream_).expires_never();
      if constexpr (std::is_same_v<Stream, TlsStream>) {
        if (up->tls) return up->tls(std::move(stream_), std::move(req), std::move(admission_.lease));
      } else {
        if (up->plain) return up->plain(std::move(stream_), std::move(req), std::move(admission_.lease));
      }
    }

    // This deadline covers the time a handler holds the answer, for example during long polling.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.handler_timeout_seconds));
    // respond may run on any thread, so the write is posted to the stream's strand executor,
    // serializing it with the connection's other I/O.
    router_.dispatch(std::move(req), remote_, [self = this->shared_from_this()](Response res) {
      auto ex = self->stream_.get_executor();
      net::post(ex, [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
    });
  }

  // Answers a request that could not be read, when there is anyone to answer, and closes.
  void refuse(beast::error_code ec) {
    // refusal_for picks an answer for the error; when it gives none, the connection closes
    // silently.
    auto res = refusal_for(ec);
    if (!res) return close();
    res->keep_alive(false);
    write(std::move(*res));
  }

  void refuse_over_cap() {
    // over_address means this client address holds too many connections (429); otherwise the whole
    // server is full (503). Both ask for a retry after one second and then close.
    auto res = admission_.kind == Kind::over_address
                   ? error_response(Status::too_many_requests, "Bu adresten çok fazla bağlantı açık.")
                   : error_response(Status::service_unavailable,
                                    "Sunucu şu anda çok yoğun. Lütfen biraz sonra tekrar deneyin.");
    res.set(bhttp::field::retry_after, "1");
    res.keep_alive(false);
    write(std::move(res));
  }

  void write(Response res) {
    // keep_alive is read before the move, and the shared pointer captured by the callback keeps
    // the message alive until async_write finishes.
    bool keep = res.keep_alive();
    auto sp = std::make_shared<Response>(std::move(res));
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.write_timeout_seconds));
    bhttp::async_write(stream_, *sp, [self = this->shared_from_this(), sp, keep](beast::error_code ec, std::size_t) {
      // After a write error nothing new starts, so the last reference drops and the socket closes
      // with the object.
      if (ec) return;
      if (!keep) return self->close();
      // Keep-alive: the same connection waits for its next request head.
      self->read_head();
    });
  }

  void close() {
    // TLS sends its close notification within five seconds; the result is ignored.
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    } else {
      beast::error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      // Read what the client still sends (e.g. the rest of a refused body) before the
      // socket closes; closing with unread data would reset the connection and the
      // client would lose our answer.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      drain();
    }
  }

  void drain() {
    // The buffer is shared with the callback so it stays valid while the read is pending; reading
    // repeats until end of stream, an error, or the five-second deadline.
    auto buf = std::make_shared<std::array<char, 16 * 1024>>();
    stream_.async_read_some(net::buffer(*buf), [self = this->shared_from_this(), buf](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  // These are references into the Router and the Server, so both must outlive every connection.
  const Router& router_;
  const ServerOptions& options_;
  std::string remote_;
  Admission admission_;  // its lease frees the place when the connection ends
};

// The normal cap, when not set: what the open-file limit leaves after the
// reserve and the server's other files. The soft limit is raised to the hard
// one first; the event loop has no use for a low one.
std::size_t connection_cap(std::size_t configured) {
  // When the limit cannot be read, the configured cap or 1024 is used and nothing is raised.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return configured != 0 ? configured : 1024;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    // If raising fails, the current limit is read back so the calculation uses the limit actually
    // in force.
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) getrlimit(RLIMIT_NOFILE, &files);
  }
  // A configured cap wins, but only after the soft limit was raised.
  if (configured != 0) return configured;
  constexpr std::size_t most = 10000, least = 16;
  // An unlimited soft limit counts as 20000, which the clamp brings down to 10000.
  const std::size_t open_files = files.rlim_cur == RLIM_INFINITY ? most * 2 : files.rlim_cur;
  const std::size_t spare = files_for_the_rest + connection_reserve;
  // Example: a soft limit of 1024 leaves 1024 − (64 + 16) = 944 places; a limit of 50 gives 0,
  // lifted to 16; 65536 is cut to 10000.
  return std::clamp(open_files > spare ? open_files - spare : 0, least, most);
}

}  // namespace

Server::Server(const Router& router, ServerOptions options) : router_(router), options_(std::move(options)) {}

Server::~Server() { stop(); }

void Server::start() {
  // A TLS context is built when a certificate or key file is named; SSLv2, SSLv3, TLS 1.0 and TLS
  // 1.1 are turned off.
  if (!options_.tls_cert_file.empty() || !options_.tls_key_file.empty()) {
    ssl_ = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    ssl_->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                      net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
    ssl_->use_certificate_chain_file(options_.tls_cert_file);
    ssl_->use_private_key_file(options_.tls_key_file, net::ssl::context::pem);
  }
  // The caps are the normal cap, the per-address cap and the reserve size.
  limits_ = std::make_unique<ConnectionLimits>(ConnectionLimits::Caps{
      connection_cap(options_.max_connections), options_.max_connections_per_address, connection_reserve});
  tcp::endpoint ep{net::ip::make_address(options_.host), options_.port};
  // The accept timer shares the acceptor's strand, so accept callbacks, timer callbacks and
  // accept_stalled_ never run at the same time.
  acceptor_ = std::make_unique<tcp::acceptor>(net::make_strand(io_));
  accept_timer_ = std::make_unique<net::steady_timer>(acceptor_->get_executor());
  acceptor_->open(ep.protocol());
  acceptor_->set_option(net::socket_base::reuse_address(true));
  acceptor_->bind(ep);
  acceptor_->listen(net::socket_base::max_listen_connections);
  // Read back from the socket so that a configured port of 0 reports the port the system picked.
  port_ = acceptor_->local_endpoint().port();
  // The first accept is queued before any thread runs the io_context.
  accept();
  // At least one thread is started, even when threads is zero or negative.
  for (int i = 0; i < std::max(1, options_.threads); ++i) threads_.emplace_back([this] { io_.run(); });
}

void Server::accept() {
  if (limits_->full()) return accept_later();  // waiting connections stay in the listen queue
  // Each accepted socket gets a new strand, so the handlers of one connection are serialized
  // without a lock.
  acceptor_->async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    namespace errc = boost::system::errc;
    // Aborted means stop closed the acceptor, so the accept loop ends here.
    if (ec == net::error::operation_aborted) return;
    // Out of descriptors or memory: logged once per stall, then retried after the pause instead of
    // spinning.
    if (ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
        ec == errc::no_buffer_space || ec == errc::not_enough_memory) {
      if (!accept_stalled_)
        std::cerr << "Yeni bağlantı kabul edilemiyor (" << ec.message()
                  << "); açık bağlantılar kapandıkça yeniden denenecek.\n";
      accept_stalled_ = true;
      return accept_later();
    }
    // Any other accept error is dropped, and accept is called again straight away.
    if (!ec) {
      if (accept_stalled_) std::cerr << "Yeni bağlantılar yeniden kabul ediliyor.\n";
      accept_stalled_ = false;
      beast::error_code rec;
      auto remote = socket.remote_endpoint(rec);
      // When the peer address cannot be read, an empty address goes to the limits and to the
      // connection.
      std::string addr = rec ? std::string() : remote.address().to_string();
      // Without even a place in the reserve the connection is closed unanswered.
      if (auto admission = limits_->admit(addr)) {
        if (ssl_) {
          std::make_shared<Connection<TlsStream>>(TlsStream(std::move(socket), *ssl_), router_, options_, addr,
                                                  std::move(*admission))
              ->run();
        } else {
          std::make_shared<Connection<PlainStream>>(PlainStream(std::move(socket)), router_, options_, addr,
                                                    std::move(*admission))
              ->run();
        }
      }
    }
    // Re-armed after each admitted, refused or failed accept, keeping one accept pending.
    accept();
  });
}

void Server::accept_later() {
  accept_timer_->expires_after(accept_pause);
  accept_timer_->async_wait([this](beast::error_code ec) {
    if (!ec) accept();
  });
}

void Server::stop() {
  if (acceptor_) {
    // Closing and cancelling run on the acceptor's strand so they do not race its pending
    // handlers.
    net::post(acceptor_->get_executor(), [a = acceptor_.get(), t = accept_timer_.get()] {
      beast::error_code ec;
      a->close(ec);
      t->cancel();
    });
  }
  // Stopping the io_context ends run on every thread, and joining waits for them; threads_ is
  // cleared, so a later call joins nothing.
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace velmor::http
