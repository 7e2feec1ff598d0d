// libFuzzer target for the realtime channel's wire formats. Every input is
// read three ways: as one Engine.IO packet, as a long-polling payload and as a
// Socket.IO packet (each decoder either refuses it or gives a packet that
// encodes back consistently), and then as the body of a polling POST from a
// fresh session of a real channel, whose answers must stay well-formed.
// "@token@" in the input becomes a valid access token, so inputs get past
// CONNECT and reach the join handlers. Besides libFuzzer's own mutations, parts
// of inputs are wrapped in deep brackets (deep_nesting.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deep_nesting.h"
#include "realtime/channel.hpp"
#include "realtime/packet.hpp"

using namespace velmor::realtime;

namespace {

void check_engine_io(std::string_view text) {
  if (auto packet = decode_eio(text)) {
    if (encode_eio(*packet) != text) __builtin_trap();
  }
  if (auto packets = decode_payload(text)) {
    std::vector<std::string> encoded;
    for (const auto& packet : *packets) encoded.push_back(encode_eio(packet));
    if (encode_payload(encoded) != text) __builtin_trap();
  }
}

void check_socket_io(std::string_view text) {
  auto packet = decode_sio(text);
  if (!packet) return;
  if (packet->type == SioType::binary_event || packet->type == SioType::binary_ack) __builtin_trap();
  if (packet->type == SioType::event && !(packet->data.is_array() && packet->data[0].is_string())) __builtin_trap();
  if (packet->type == SioType::ack && !packet->id) __builtin_trap();
  // What we send is what we read: the encoding is a fixed point.
  const std::string encoded = encode_sio(*packet);
  auto again = decode_sio(encoded);
  if (!again || encode_sio(*again) != encoded) __builtin_trap();
}

Channel& channel() {
  static const auto wall = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
  static Channel instance(
      ChannelOptions{EngineOptions{}, "fuzz-secret-0123456789abcdef", std::chrono::seconds(120),
                     std::chrono::seconds(45)},
      [](const std::string& user, const std::string& restaurant) {
        if (restaurant == "broken") throw std::runtime_error("lookup failed");
        return user == "u1" && restaurant == "r1";
      },
      [](const std::string& session) { return session == "s1"; }, [] { return Clock::time_point{}; },
      [] { return wall; });
  return instance;
}

std::string with_token(std::string_view text) {
  static const std::string token = channel().issue_token("u1", "s1");
  std::string out(text);
  for (auto at = out.find("@token@"); at != std::string::npos; at = out.find("@token@", at + token.size())) {
    out.replace(at, 7, token);
  }
  return out;
}

// Everything the server answers must decode with our own readers.
void check_reply(const PollReply& reply) {
  if (reply.status != 200 || reply.content_type == "text/html") return;
  auto packets = decode_payload(reply.body);
  if (!packets) __builtin_trap();
  for (const auto& packet : *packets) {
    if (packet.type == EioType::message && !decode_sio(packet.data)) __builtin_trap();
  }
}

void check_channel(std::string_view text) {
  Engine& engine = channel().engine();
  const std::string base = "/socket.io/?EIO=4&transport=polling";
  std::string sid;
  engine.handle_polling({"GET", base, "", "127.0.0.1"}, [&](PollReply reply) {
    auto open = decode_eio(reply.body);
    if (!open || open->type != EioType::open) __builtin_trap();
    sid = nlohmann::json::parse(open->data)["sid"];
  });
  engine.handle_polling({"POST", base + "&sid=" + sid, with_token(text), "127.0.0.1"}, check_reply);
  engine.handle_polling({"GET", base + "&sid=" + sid, "", "127.0.0.1"}, check_reply);
  channel().deliver_change("r1", "tables");
  engine.close(sid);
  if (engine.session_count() != 0) __builtin_trap();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  return mutate_with_deep_nesting(data, size, max_size, seed, 512);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_engine_io(text);
  check_socket_io(text);
  check_channel(text);
  return 0;
}
