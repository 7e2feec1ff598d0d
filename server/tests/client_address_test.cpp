// Which address a request comes from, with and without trusted proxies.
#include <gtest/gtest.h>

#include "http/client_address.h"

namespace velmor::http {
namespace {

Request with_forwarded(std::vector<std::string> values) {
  Request req{Verb::get, "/", 11};
  for (const auto& v : values) req.insert("X-Forwarded-For", v);
  return req;
}

TEST(ClientAddress, OnlyTrustedProxiesNameTheClient) {
  const ClientAddress proxies({"10.0.0.2", "10.0.0.3", "::1"});
  struct Case {
    const char* peer;
    std::vector<std::string> forwarded;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"192.0.2.9", {"203.0.113.5"}, "192.0.2.9"},                      // not a proxy: its own address
      {"10.0.0.2", {}, "10.0.0.2"},                                     // proxy without the header
      {"10.0.0.2", {"203.0.113.5"}, "203.0.113.5"},
      {"::ffff:10.0.0.2", {"203.0.113.5"}, "203.0.113.5"},              // IPv4 seen on a dual-stack socket
      {"10.0.0.2", {"198.51.100.1, 203.0.113.5"}, "203.0.113.5"},       // the client wrote the first entry
      {"10.0.0.2", {"203.0.113.5, 10.0.0.3"}, "203.0.113.5"},           // through two trusted proxies
      {"10.0.0.2", {"198.51.100.1", "203.0.113.5"}, "203.0.113.5"},     // several header lines
      {"10.0.0.2", {"203.0.113.5, nonsense"}, "10.0.0.2"},              // garbled: believe nothing further
      {"::1", {" 2001:db8::7 "}, "2001:db8::7"},
      {"::ffff:192.0.2.9", {"203.0.113.5"}, "192.0.2.9"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& f : c.forwarded) joined += f + " | ";
    EXPECT_EQ(proxies.of(with_forwarded(c.forwarded), c.peer), c.expected) << c.peer << " " << joined;
  }
  EXPECT_EQ(ClientAddress().of(with_forwarded({"203.0.113.5"}), "127.0.0.1"), "127.0.0.1");
  EXPECT_THROW(ClientAddress({"10.0.0.0/8"}), std::invalid_argument);
}

}  // namespace
}  // namespace velmor::http
