#pragma once
// Which address a request comes from. Behind a TLS proxy or balancer every request
// comes from the proxy; only a proxy we were told to trust may name the client in
// X-Forwarded-For, anyone else could name any address and so dodge the login limits.
#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "http/message.h"

namespace velmor::http {

class ClientAddress {
public:
  ClientAddress() = default;
  // Addresses (IPv4 or IPv6) of the trusted proxies; std::invalid_argument for a bad one.
  explicit ClientAddress(const std::vector<std::string>& trusted_proxies);

  // The peer, or, when the peer is a trusted proxy, the nearest X-Forwarded-For entry
  // that is not a trusted proxy itself (proxies append what they saw at the end).
  std::string of(const Request& req, const std::string& peer) const;

private:
  bool trusted(const boost::asio::ip::address& a) const;
  std::vector<boost::asio::ip::address> trusted_;
};

}  // namespace velmor::http
