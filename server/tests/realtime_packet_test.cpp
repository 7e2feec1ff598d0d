/*
 * Checks both layers of the realtime wire format. Engine.IO payloads join typed packets with the
 * 0x1e record separator. Socket.IO packets hold a type digit, an optional namespace ending in a
 * comma, an optional numeric ack id and JSON data. Every decode here either yields a value or one
 * that tests false; the refusal tests need malformed input to come back as an empty result rather
 * than an exception.
 */
#include "realtime/packet.hpp"

#include <gtest/gtest.h>

using namespace velmor::realtime;
using nlohmann::json;

TEST(RealtimePacket, PayloadRoundTripsWithRecordSeparator) {
  // UTF-8 bytes pass through unchanged; the first character of each packet is its Engine.IO type.
  const std::string body = encode_payload({"4hello", "2", "4\xc3\xa7i\xc4\x9f"});
  EXPECT_EQ(body, "4hello\x1e" "2\x1e" "4\xc3\xa7i\xc4\x9f");
  auto packets = decode_payload(body);
  ASSERT_TRUE(packets);
  ASSERT_EQ(packets->size(), 3u);
  EXPECT_EQ((*packets)[0].type, EioType::message);
  EXPECT_EQ((*packets)[0].data, "hello");
  EXPECT_EQ((*packets)[1].type, EioType::ping);
  EXPECT_EQ((*packets)[2].data, "\xc3\xa7i\xc4\x9f");
}

TEST(RealtimePacket, MalformedPayloadsAreRefused) {
  // Refused in turn: an empty body, unknown type 9, a trailing separator, a binary 'b' packet and
  // an empty packet between separators.
  for (std::string body : {std::string(""), std::string("9x"), std::string("4a\x1e"), std::string("bAQID"),
                           std::string("4a\x1e\x1e" "2")}) {
    EXPECT_FALSE(decode_payload(body)) << body;
  }
}

TEST(RealtimePacket, SocketIoEncodings) {
  EXPECT_EQ(encode_sio({SioType::connect, "/", std::nullopt, {{"sid", "x"}}}), R"(0{"sid":"x"})");
  EXPECT_EQ(encode_sio({SioType::connect_error, "/", std::nullopt, {{"message", "no"}}}), R"(4{"message":"no"})");
  EXPECT_EQ(encode_sio({SioType::ack, "/", 12, json::array({"", {{"joined", true}}})}), R"(312["",{"joined":true}])");
  // A namespace other than "/" is written before the data, ending in a comma; the default one is
  // left out.
  EXPECT_EQ(encode_sio({SioType::event, "/admin", std::nullopt, json::array({"a"})}), R"(2/admin,["a"])");
  EXPECT_EQ(encode_sio({SioType::disconnect, "/", std::nullopt, nullptr}), "1");
}

TEST(RealtimePacket, SocketIoDecodings) {
  auto connect = decode_sio(R"(0{"token":"abc"})");
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->type, SioType::connect);
  EXPECT_EQ(connect->nsp, "/");
  EXPECT_EQ(connect->data["token"], "abc");

  auto event = decode_sio(R"(27["tables:join",{"restaurantAccountId":"r1"}])");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->type, SioType::event);
  EXPECT_EQ(event->id, 7);
  EXPECT_EQ(event->data[1]["restaurantAccountId"], "r1");

  auto other = decode_sio(R"(2/admin,3["x"])");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->nsp, "/admin");
  EXPECT_EQ(other->id, 3);

  auto bare = decode_sio("0");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->data.is_null());
}

TEST(RealtimePacket, MalformedSocketIoPacketsAreRefused) {
  // Among these: an event without data, event data that is not an array or lacks a leading string,
  // unterminated JSON, a 16-digit ack id, and trailing text.
  for (const char* text : {"", "9", "2", "2{}", "2[1]", "2[\"a\"", "0[1]", "3[]", "51-[\"a\",{}]",
                           "21234567890123456[\"a\"]", "2[\"a\"]garbage", "1{}", "40", "4[1]"}) {
    EXPECT_FALSE(decode_sio(text)) << text;
  }
  // Bytes after a NUL must not pass as if the JSON had ended there.
  EXPECT_FALSE(decode_sio(std::string_view("2[\"a\"]\0garbage", 14)));
  EXPECT_FALSE(decode_sio(std::string_view("40\n40\n\0", 7)));
}

// Data nested at most max_data_depth deep decodes; one level more is refused before
// it is parsed, whichever brackets nest; brackets inside strings do not count.
TEST(RealtimePacket, DeeplyNestedDataIsRefused) {
  auto nested = [](int depth, std::string_view open, std::string_view close) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += "1";
    for (int i = 0; i < depth; ++i) out += close;
    return out;
  };
  const int limit = max_data_depth;
  // nested(n) wraps "1" in n brackets; the event array adds one level, so limit - 1 inner levels
  // land exactly on the limit.
  EXPECT_TRUE(decode_sio("2[\"a\"," + nested(limit - 1, "[", "]") + "]"));
  EXPECT_FALSE(decode_sio("2[\"a\"," + nested(limit, "[", "]") + "]"));
  EXPECT_TRUE(decode_sio("0" + nested(limit, "{\"a\":", "}")));
  EXPECT_FALSE(decode_sio("0" + nested(limit + 1, "{\"a\":", "}")));
  EXPECT_FALSE(decode_sio("0" + nested(500'000, "{\"a\":", "}")));
  // Brackets inside a string, even after an escaped quote, add no depth, so this decodes.
  EXPECT_TRUE(decode_sio("2[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]"));
}
