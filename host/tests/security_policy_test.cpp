/*
 * Checks the Content-Security-Policy text built from a back-end origin, an optional picture origin
 * and a development flag. It also checks how that text is inserted into an HTML head as a meta
 * tag.
 */
#include <gtest/gtest.h>

#include "core/security_policy.h"

namespace velmor {
namespace {

std::string directive(const std::string& policy, const std::string& name) {
  // Finds the directive by its name plus a space and cuts at the next semicolon. The result keeps
  // the name and drops the semicolon, the last directive runs to the end of the text, and an empty
  // result means the directive is absent.
  auto at = policy.find(name + " ");
  if (at == std::string::npos) return "";
  auto end = policy.find(';', at);
  return policy.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(SecurityPolicy, ShippedBuildAllowsOnlyTheConfiguredBackEnd) {
  auto policy = security_policy({"https://pos.example.com.tr", "", false});
  // The back-end origin appears twice, as https and as wss.
  EXPECT_EQ(directive(policy, "connect-src"), "connect-src 'self' https://pos.example.com.tr wss://pos.example.com.tr");
  EXPECT_EQ(directive(policy, "script-src"), "script-src 'self' 'unsafe-inline' 'unsafe-eval'");
  EXPECT_EQ(directive(policy, "img-src"), "img-src 'self' data: blob:");
  EXPECT_EQ(directive(policy, "default-src"), "default-src 'self'");
  EXPECT_EQ(directive(policy, "style-src"), "style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(directive(policy, "font-src"), "font-src 'self' data:");
  // Frames: the page's own blobs (a PDF preview), no data: and nothing from the network.
  EXPECT_EQ(directive(policy, "frame-src"), "frame-src 'self' blob:");
  EXPECT_EQ(policy.find("5173"), std::string::npos);
  EXPECT_EQ(policy.find("localhost"), std::string::npos);
}

TEST(SecurityPolicy, DevelopmentBuildAddsTheLocalServers) {
  auto policy = security_policy({"http://127.0.0.1:3001/", "", true});
  auto connect = directive(policy, "connect-src");
  for (const char* source : {"http://localhost:5173", "ws://localhost:5173", "http://127.0.0.1:5173",
                             "ws://127.0.0.1:5173", "http://localhost:3001", "ws://localhost:3001",
                             "http://127.0.0.1:3001", "ws://127.0.0.1:3001"}) {
    EXPECT_NE(connect.find(source), std::string::npos) << source;
  }
  EXPECT_NE(directive(policy, "script-src").find("http://localhost:5173"), std::string::npos);
}

TEST(SecurityPolicy, PicturesAllowTheDomainAndItsSubDomains) {
  auto policy = security_policy({"http://127.0.0.1:3001", "https://img.velmor.example", false});
  // The picture origin is allowed both as given and as a wildcard over its sub-domains.
  EXPECT_EQ(directive(policy, "img-src"),
            "img-src 'self' data: blob: https://img.velmor.example https://*.img.velmor.example");
}

TEST(SecurityPolicy, MalformedOriginsStopTheBuild) {
  // Refused: no scheme, an ftp scheme, a space, a path, a semicolon that would start a new
  // directive, and a quote.
  for (const char* origin : {"127.0.0.1:3001", "ftp://x", "http://a b", "http://x/path",
                             "http://x; script-src *", "http://x'"}) {
    EXPECT_THROW(security_policy({origin, "", false}), PolicyError) << origin;
  }
  // An http picture origin is refused even though an http back-end origin is accepted.
  EXPECT_THROW(security_policy({"http://127.0.0.1:3001", "http://plain.example", false}), PolicyError);
}

TEST(SecurityPolicy, MetaGoesFirstIntoTheHead) {
  const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'">)";
  // The tag goes right after the opening head tag, whatever its case and attributes. <header> is
  // not taken for <head>, and a page with no head gets the tag after its doctype.
  const std::pair<const char*, std::string> cases[] = {
      {"<!doctype html><html><head><title>x</title></head></html>",
       "<!doctype html><html><head>" + meta + "<title>x</title></head></html>"},
      {"<HTML><HEAD lang=\"tr\"><script src=a.js></script></HEAD>",
       "<HTML><HEAD lang=\"tr\">" + meta + "<script src=a.js></script></HEAD>"},
      {"<html><header></header><head></head>", "<html><header></header><head>" + meta + "</head>"},
      {"<!DOCTYPE html><p>no head</p>", "<!DOCTYPE html>" + meta + "<p>no head</p>"},
  };
  for (const auto& [html, expected] : cases) {
    EXPECT_EQ(with_policy_meta(html, "default-src 'self'"), expected);
  }
  // The policy is escaped inside the content attribute: quote to &quot; and ampersand to &amp;.
  EXPECT_NE(with_policy_meta("<head>", "a\"b&c").find(R"(content="a&quot;b&amp;c")"), std::string::npos);
}

}  // namespace
}  // namespace velmor
