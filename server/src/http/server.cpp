#include "http/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <array>
#include <limits>
#include <iostream>

namespace velmor::http {
namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

namespace {

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
  Connection(Stream stream, const Router& router, const ServerOptions& options, std::string remote)
      : stream_(std::move(stream)), router_(router), options_(options), remote_(std::move(remote)) {}

  void run() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.read_timeout_seconds));
      stream_.async_handshake(net::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec) self->read_head();
                              });
    } else {
      read_head();
    }
  }

private:
  void read_head() {
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    // The route's limit is applied once the head is known (on_head).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.idle_timeout_seconds));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               self->on_head(ec);
                             });
  }

  void on_head(beast::error_code ec) {
    if (ec) return close();
    auto limit = router_.body_limit(parser_->get().method(), parser_->get().target());
    if (parser_->content_length() && *parser_->content_length() > limit) return refuse_too_large();
    parser_->body_limit(limit);
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.read_timeout_seconds));
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
  }

  void on_body(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) return refuse_too_large();
    if (ec) return close();
    Request req = parser_->release();

    if (const UpgradeHandler* up = router_.upgrade_for(req)) {
      auto origin = req.find(bhttp::field::origin);
      if (origin != req.end() && !router_.origins().allowed(req, origin->value())) {
        auto res = error_response(Status::forbidden, "Bu adresten erişime izin verilmiyor.");
        res.keep_alive(false);
        return write(std::move(res));
      }
      beast::get_lowest_layer(stream_).expires_never();
      if constexpr (std::is_same_v<Stream, TlsStream>) {
        if (up->tls) return up->tls(std::move(stream_), std::move(req));
      } else {
        if (up->plain) return up->plain(std::move(stream_), std::move(req));
      }
    }

    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.handler_timeout_seconds));
    router_.dispatch(std::move(req), remote_, [self = this->shared_from_this()](Response res) {
      auto ex = self->stream_.get_executor();
      net::post(ex, [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
    });
  }

  void refuse_too_large() {
    auto res = error_response(Status::payload_too_large, "İstek çok büyük.");
    res.keep_alive(false);
    write(std::move(res));
  }

  void write(Response res) {
    bool keep = res.keep_alive();
    auto sp = std::make_shared<Response>(std::move(res));
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(options_.write_timeout_seconds));
    bhttp::async_write(stream_, *sp, [self = this->shared_from_this(), sp, keep](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!keep) return self->close();
      self->read_head();
    });
  }

  void close() {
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
    auto buf = std::make_shared<std::array<char, 16 * 1024>>();
    stream_.async_read_some(net::buffer(*buf), [self = this->shared_from_this(), buf](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  const Router& router_;
  const ServerOptions& options_;
  std::string remote_;
};

}  // namespace

Server::Server(const Router& router, ServerOptions options) : router_(router), options_(std::move(options)) {}

Server::~Server() { stop(); }

void Server::start() {
  if (!options_.tls_cert_file.empty() || !options_.tls_key_file.empty()) {
    ssl_ = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    ssl_->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                      net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
    ssl_->use_certificate_chain_file(options_.tls_cert_file);
    ssl_->use_private_key_file(options_.tls_key_file, net::ssl::context::pem);
  }
  tcp::endpoint ep{net::ip::make_address(options_.host), options_.port};
  acceptor_ = std::make_unique<tcp::acceptor>(net::make_strand(io_));
  acceptor_->open(ep.protocol());
  acceptor_->set_option(net::socket_base::reuse_address(true));
  acceptor_->bind(ep);
  acceptor_->listen(net::socket_base::max_listen_connections);
  port_ = acceptor_->local_endpoint().port();
  accept();
  for (int i = 0; i < std::max(1, options_.threads); ++i) threads_.emplace_back([this] { io_.run(); });
}

void Server::accept() {
  acceptor_->async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (!ec) {
      beast::error_code rec;
      auto remote = socket.remote_endpoint(rec);
      std::string addr = rec ? std::string() : remote.address().to_string();
      if (ssl_) {
        std::make_shared<Connection<TlsStream>>(TlsStream(std::move(socket), *ssl_), router_, options_, addr)->run();
      } else {
        std::make_shared<Connection<PlainStream>>(PlainStream(std::move(socket)), router_, options_, addr)->run();
      }
    }
    accept();
  });
}

void Server::stop() {
  if (acceptor_) {
    net::post(acceptor_->get_executor(), [a = acceptor_.get()] {
      beast::error_code ec;
      a->close(ec);
    });
  }
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace velmor::http
