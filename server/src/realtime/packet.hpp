// Wire formats of Engine.IO 4 and Socket.IO 5 (text packets only; binary
// attachments are refused because this channel never carries data).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::realtime {

enum class EioType : char {
  open = '0', close = '1', ping = '2', pong = '3', message = '4', upgrade = '5', noop = '6'
};

struct EioPacket {
  EioType type;
  std::string data;
};

std::string encode_eio(const EioPacket& packet);
std::optional<EioPacket> decode_eio(std::string_view text);

// Long-polling payload: packets joined by the record separator 0x1e.
std::string encode_payload(const std::vector<std::string>& encoded_packets);
// Nothing when any packet in the payload is malformed or binary.
std::optional<std::vector<EioPacket>> decode_payload(std::string_view body);

enum class SioType : int {
  connect = 0, disconnect = 1, event = 2, ack = 3, connect_error = 4, binary_event = 5, binary_ack = 6
};

struct SioPacket {
  SioType type;
  std::string nsp = "/";
  std::optional<long long> id;
  nlohmann::json data;  // null when absent
};

// The channel's own packets nest two levels at most; data nested deeper than
// this is refused before it is parsed.
inline constexpr int max_data_depth = 32;

std::string encode_sio(const SioPacket& packet);
std::optional<SioPacket> decode_sio(std::string_view text);

}  // namespace velmor::realtime
