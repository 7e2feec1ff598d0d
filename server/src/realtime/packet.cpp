#include "realtime/packet.hpp"

namespace velmor::realtime {

namespace {
constexpr char record_separator = '\x1e';
constexpr std::size_t max_ack_id_digits = 15;

// Whether the JSON text nests arrays and objects at most max_depth deep. Counted
// on the text, before anything is built: copying or writing out a value costs
// stack per level, and a packet of a few hundred kilobytes could nest far enough
// to overflow it.
bool nesting_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}
}  // namespace

std::string encode_eio(const EioPacket& packet) {
  std::string out;
  out.reserve(packet.data.size() + 1);
  out.push_back(static_cast<char>(packet.type));
  out += packet.data;
  return out;
}

std::optional<EioPacket> decode_eio(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '6') return std::nullopt;
  return EioPacket{static_cast<EioType>(text[0]), std::string(text.substr(1))};
}

std::string encode_payload(const std::vector<std::string>& encoded_packets) {
  std::string out;
  for (std::size_t i = 0; i < encoded_packets.size(); ++i) {
    if (i > 0) out.push_back(record_separator);
    out += encoded_packets[i];
  }
  return out;
}

std::optional<std::vector<EioPacket>> decode_payload(std::string_view body) {
  std::vector<EioPacket> packets;
  if (body.empty()) return std::nullopt;
  std::size_t start = 0;
  while (true) {
    auto end = body.find(record_separator, start);
    auto piece = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto packet = decode_eio(piece);  // a "b…" base64 packet is binary and fails here
    if (!packet) return std::nullopt;
    packets.push_back(std::move(*packet));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return packets;
}

std::string encode_sio(const SioPacket& packet) {
  std::string out = std::to_string(static_cast<int>(packet.type));
  if (packet.nsp != "/") {
    out += packet.nsp;
    out.push_back(',');
  }
  if (packet.id) out += std::to_string(*packet.id);
  if (!packet.data.is_null()) out += packet.data.dump();
  return out;
}

std::optional<SioPacket> decode_sio(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '6') return std::nullopt;
  SioPacket packet{static_cast<SioType>(text[0] - '0'), "/", std::nullopt, nullptr};
  if (packet.type == SioType::binary_event || packet.type == SioType::binary_ack) return std::nullopt;
  std::size_t pos = 1;
  if (pos < text.size() && text[pos] == '/') {
    auto comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
      packet.nsp = std::string(text.substr(pos));
      pos = text.size();
    } else {
      packet.nsp = std::string(text.substr(pos, comma - pos));
      pos = comma + 1;
    }
  }
  std::size_t digits = 0;
  while (pos + digits < text.size() && text[pos + digits] >= '0' && text[pos + digits] <= '9') ++digits;
  if (digits > max_ack_id_digits) return std::nullopt;
  if (digits > 0) {
    packet.id = std::stoll(std::string(text.substr(pos, digits)));
    pos += digits;
  }
  if (pos < text.size()) {
    // The JSON reader stops at a NUL as at the end, which would let bytes after it through.
    if (text.find('\0', pos) != std::string_view::npos) return std::nullopt;
    if (!nesting_within(text.substr(pos), max_data_depth)) return std::nullopt;
    packet.data = nlohmann::json::parse(text.substr(pos), nullptr, /*allow_exceptions=*/false);
    if (packet.data.is_discarded()) return std::nullopt;
  }
  switch (packet.type) {
    case SioType::connect:
      if (!packet.data.is_null() && !packet.data.is_object()) return std::nullopt;
      break;
    case SioType::event:
      if (!packet.data.is_array() || packet.data.empty() || !packet.data[0].is_string()) return std::nullopt;
      break;
    case SioType::ack:
      if (!packet.id || !packet.data.is_array()) return std::nullopt;
      break;
    // As the reference parser: a disconnect carries nothing, a connect error a text or an
    // object (a number would run into an id's digits when encoded again).
    case SioType::disconnect:
      if (!packet.data.is_null()) return std::nullopt;
      break;
    case SioType::connect_error:
      if (!packet.data.is_string() && !packet.data.is_object()) return std::nullopt;
      break;
    default:
      break;
  }
  return packet;
}

}  // namespace velmor::realtime
