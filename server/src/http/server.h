#pragma once
// HTTP/1.1 server (plain or TLS) in front of a Router: keep-alive, body limits per
// route, idle/read/write time-outs, an io_context on a few threads.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_limits.h"
#include "http/router.h"

namespace velmor::http {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 3001;  // 0 picks a free port (tests)
  int threads = 4;
  std::string tls_cert_file;  // both set → HTTPS
  std::string tls_key_file;
  int idle_timeout_seconds = 60;     // waiting for the next request head
  int read_timeout_seconds = 30;     // reading a request body
  int write_timeout_seconds = 30;
  int handler_timeout_seconds = 120; // an answer held by a handler (long polling)
  // Open connections served at once; 0 = as many as the open-file limit leaves room for.
  std::size_t max_connections = 0;
  std::size_t max_connections_per_address = 256;  // 0 = no cap
};

class Server {
public:
  Server(const Router& router, ServerOptions options);
  ~Server();
  // Binds and starts the threads; throws when the address cannot be bound.
  void start();
  void stop();
  unsigned short port() const { return port_; }
  boost::asio::io_context& io() { return io_; }

private:
  void accept();
  // Tries accept again after a pause: at the open-file limit or with every place
  // taken, retrying at once would only spin.
  void accept_later();
  const Router& router_;
  ServerOptions options_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::ssl::context> ssl_;
  std::unique_ptr<ConnectionLimits> limits_;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  std::unique_ptr<boost::asio::steady_timer> accept_timer_;
  bool accept_stalled_ = false;  // logged once per episode
  std::vector<std::thread> threads_;
  unsigned short port_ = 0;
};

}  // namespace velmor::http
