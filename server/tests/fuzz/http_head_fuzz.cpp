// libFuzzer target for reading requests. The input is what a client sends on
// one connection (its first byte picks how many bytes arrive at a time); it goes
// through a parser readied as the server readies it, request after request as
// with keep-alive. A request that cannot be read must get the server's refusal
// (400, 413 or 431 with a JSON message) or be a client that went away; a
// complete one is dispatched through a router with a route of each access kind,
// a JSON body reader and the static files, and every answer must be
// well-formed: a known status, a JSON error message of at most 200 characters,
// and never a file from outside the static folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <boost/asio/buffer.hpp>

#include "http/cookies.h"
#include "http/request_head.h"
#include "http/router.h"
#include "http/text.h"

using namespace velmor::http;

namespace {

constexpr std::string_view secret = "NOT-FOR-CLIENTS-7f3a";

// A static folder with the interface's pages, next to a file that must never be served.
std::filesystem::path static_root() {
  static const std::filesystem::path root = [] {
    auto base = std::filesystem::temp_directory_path() / ("velmor-head-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(base / "dist" / "assets");
    std::ofstream(base / "dist" / "index.html") << "<title>VELMOR POS</title>";
    std::ofstream(base / "dist" / "garson.html") << "<title>Garson</title>";
    std::ofstream(base / "dist" / "assets" / "app.js") << "export {};";
    std::ofstream(base / "secret.txt") << secret;
    std::ofstream(base / "dist" / ".env") << secret;
    return base / "dist";
  }();
  return root;
}

const Router& router() {
  static const Router* instance = [] {
    auto* r = new Router(OriginPolicy({"https://kasa.example.com"}, false));
    r->set_static_dir(static_root().string());
    r->set_authenticator([](const Request& req) -> std::optional<Principal> {
      auto token = read_cookie(req, "velmor_access");
      if (!token || *token != "good") return std::nullopt;
      return Principal{"u1", "s1", Scope{"r1", std::nullopt, "owner"}};
    });
    r->add(Verb::get, "/health", {Access::open}, [](RequestContext&) { return json_response(Status::ok, {{"ok", true}}); });
    r->add(Verb::post, "/auth/business/login", {Access::open, true, 4096}, [](RequestContext& ctx) {
      auto body = ctx.json_body();
      return json_response(Status::ok, {{"fields", body.size()}});
    });
    r->add(Verb::get, "/auth/business/session", {Access::session},
           [](RequestContext& ctx) { return json_response(Status::ok, {{"user", ctx.principal->user_id}}); });
    r->add(Verb::put, "/auth/business/things/{id}", {Access::restaurant}, [](RequestContext& ctx) {
      // Sizes only: an echo could carry the secret's text back from the request.
      return json_response(Status::ok, {{"id", ctx.param("id").size()}, {"q", ctx.query.size()}});
    });
    r->add_async(Verb::get, "/socket.io", {Access::open, false}, [](std::shared_ptr<RequestContext>, Respond respond) {
      respond(error_response(Status::bad_request, "Bad request"));
    });
    r->set_upgrade("/socket.io/", UpgradeHandler{});
    return r;
  }();
  return *instance;
}

bool is_json_error_type(const Response& res) {
  auto type = res.find(bhttp::field::content_type);
  return type != res.end() && type->value().substr(0, 16) == "application/json";
}

// `head`: the answer to a HEAD request, which carries no body.
void check_answer(const Response& res, bool head = false) {
  const unsigned status = res.result_int();
  if (status < 200 || status > 599) __builtin_trap();
  if (res.body().find(secret) != std::string::npos) __builtin_trap();
  if (head) {
    if (!res.body().empty()) __builtin_trap();
  } else if (status >= 400 && is_json_error_type(res)) {
    auto body = nlohmann::json::parse(res.body(), nullptr, false);
    if (!body.is_object() || !body["message"].is_string()) __builtin_trap();
    if (utf8_length(body["message"].get<std::string>()) > 200) __builtin_trap();
  }
}

void check_refusal(const boost::system::error_code& ec, bool client_gone) {
  auto res = refusal_for(ec);
  if (!res) {
    // Only a client that stopped sending may go unanswered.
    if (!client_gone) __builtin_trap();
    return;
  }
  const unsigned status = res->result_int();
  if (status != 400 && status != 413 && status != 431) __builtin_trap();
  check_answer(*res);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::size_t offset = 0;  // bytes of the stream that have arrived
  std::string pending;     // arrived and not yet taken by the parser
  for (int requests = 0; requests < 4; ++requests) {
    RequestParser parser;
    prepare_parser(parser);
    bool limited = false;
    bool starved = pending.empty();  // the parser needs bytes that have not arrived yet
    boost::system::error_code ec;
    while (!parser.is_done()) {
      if (starved) {
        if (offset >= stream.size()) {
          if (!parser.got_some()) return 0;  // closed before the parser took a byte: nobody to answer
          parser.put_eof(ec);
          if (ec) check_refusal(ec, true);
          return 0;
        }
        const auto piece = stream.substr(offset, step);
        pending += piece;
        offset += piece.size();
      }
      ec = {};
      const auto used = parser.put(boost::asio::buffer(pending), ec);
      pending.erase(0, used);
      starved = ec == bhttp::error::need_more || (!ec && used == 0) || pending.empty();
      if (ec && ec != bhttp::error::need_more) {
        check_refusal(ec, false);
        return 0;
      }
      if (parser.is_header_done() && !limited) {
        limited = true;
        const auto limit = router().body_limit(parser.get().method(), parser.get().target());
        if (parser.content_length() && *parser.content_length() > limit) {
          check_refusal(bhttp::error::body_limit, false);
          return 0;
        }
        parser.body_limit(limit);
      }
    }
    Request request = parser.release();
    if (router().upgrade_for(request)) return 0;  // the rest is the WebSocket layer's
    const bool keep_alive = request.keep_alive();
    const bool head = request.method() == Verb::head;
    bool answered = false;
    router().dispatch(std::move(request), "127.0.0.1", [&](Response res) {
      if (answered) __builtin_trap();
      answered = true;
      check_answer(res, head);
    });
    if (!answered) __builtin_trap();
    if (!keep_alive) return 0;
  }
  return 0;
}
