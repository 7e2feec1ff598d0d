// libFuzzer target for the JSON bodies of the routes: the shared readers (the
// depth-bounded object reader at the depths the routes use, and the request's
// json_body()) and the helpers the routes check fields with (trimming and
// cutting text by characters, ISO times). A body is either refused with 400 or
// read as an object no deeper than allowed, whose text form is a fixed point;
// the helpers keep their promises on every string of it. Parts of inputs are
// wrapped in deep brackets (deep_nesting.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "deep_nesting.h"
#include "http/context.h"
#include "http/json_body.h"
#include "http/text.h"
#include "packages/iso_time.h"

using namespace velmor::http;
using ojson = nlohmann::ordered_json;

namespace {

template <class Json>
int depth_of(const Json& value) {
  int deepest = 0;
  if (value.is_structured())
    for (const auto& child : value) deepest = std::max(deepest, depth_of(child));
  return value.is_structured() ? deepest + 1 : 0;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void check_text(const std::string& text) {
  const std::string t = trimmed(text);
  if (!t.empty() && (is_space(t.front()) || is_space(t.back()) || text.find(t) == std::string::npos)) __builtin_trap();
  for (std::size_t most : {0, 1, 60, 200}) {
    const std::string cut = utf8_cut(text, most);
    if (text.compare(0, cut.size(), cut) != 0 || utf8_length(cut) > most) __builtin_trap();
    // Never ends inside a character: what follows the cut starts one.
    if (cut.size() < text.size() && (static_cast<unsigned char>(text[cut.size()]) & 0xC0) == 0x80) __builtin_trap();
    if (cut.size() < text.size() && utf8_length(cut) != most) __builtin_trap();
  }
  if (auto ms = velmor::packages::parse_iso_time(text)) {
    // Times the routes store are read back the same.
    constexpr std::int64_t year_10000 = 253402300800000;
    if (*ms >= 0 && *ms < year_10000) {
      auto again = velmor::packages::parse_iso_time(velmor::packages::format_iso_time(*ms));
      if (!again || *again != *ms) __builtin_trap();
    }
  }
}

template <class Json>
void check_object(const Json& body, int max_depth) {
  if (!body.is_object() || depth_of(body) > max_depth + 1) __builtin_trap();
  const std::string text = body.dump();
  if (Json::parse(text).dump() != text) __builtin_trap();
  for (const auto& [key, value] : body.items()) {
    check_text(key);
    if (value.is_string()) check_text(value.template get<std::string>());
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  return mutate_with_deep_nesting(data, size, max_size, seed, 64);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  for (int max_depth : {16, 32}) {
    try {
      check_object(parse_json_object(body, max_depth, "Geçersiz istek."), max_depth);
    } catch (const HttpError& e) {
      if (e.status != Status::bad_request || std::string_view(e.what()) != "Geçersiz istek.") __builtin_trap();
    }
  }
  RequestContext ctx;
  ctx.request.body() = body;
  try {
    check_object(ctx.json_body(), 32);
  } catch (const HttpError& e) {
    if (e.status != Status::bad_request) __builtin_trap();
  }
  return 0;
}
