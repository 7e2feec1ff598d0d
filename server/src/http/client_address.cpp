/*
 * Works out a request's client address. The constructor parses the trusted proxy list. of()
 * returns the socket peer unless that peer is trusted. In that case it walks X-Forwarded-For from
 * the right, skips trusted hops and returns the first address that is not trusted.
 */
#include "http/client_address.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmor::http {
namespace {

namespace ip = boost::asio::ip;

// "::ffff:10.0.0.1" is 10.0.0.1: a dual-stack listener reports IPv4 peers that way.
std::optional<ip::address> parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  boost::system::error_code ec;
  auto a = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::address(ip::make_address_v4(ip::v4_mapped, a.to_v6()));
  return a;
}

}  // namespace

ClientAddress::ClientAddress(const std::vector<std::string>& trusted_proxies) {
  for (const auto& text : trusted_proxies) {
    auto a = parse(text);
    // A bad entry in the proxy list stops startup rather than being skipped.
    if (!a) throw std::invalid_argument("Geçersiz vekil sunucu adresi: " + text);
    trusted_.push_back(*a);
  }
}

bool ClientAddress::trusted(const ip::address& a) const {
  return std::find(trusted_.begin(), trusted_.end(), a) != trusted_.end();
}

std::string ClientAddress::of(const Request& req, const std::string& peer) const {
  auto direct = parse(peer);
  // An unparseable peer is returned as given, and no header is read.
  if (!direct) return peer;
  if (!trusted(*direct)) return direct->to_string();
  // Several headers read as one list, in order.
  std::string forwarded;
  auto [first, last] = req.equal_range("X-Forwarded-For");
  for (auto it = first; it != last; ++it) forwarded += (forwarded.empty() ? "" : ",") + std::string(it->value());
  std::string_view rest = forwarded;
  while (!rest.empty()) {
    auto comma = rest.rfind(',');
    auto entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    auto a = parse(entry);
    if (!a) break;  // a garbled entry: nothing to its left can be believed
    if (!trusted(*a)) return a->to_string();
  }
  // When every entry is trusted, or there are no entries, the peer itself is returned.
  return direct->to_string();
}

}  // namespace velmor::http
