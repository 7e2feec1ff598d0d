// A libFuzzer mutation that byte flips would hardly ever make: wrapping part of
// the input in a long run of "[" or {"a": with the matching closers, so that
// deeply nested JSON is tried all the time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// One time in four wraps a random part; otherwise libFuzzer's own mutations.
// Mostly up to `usual` levels; one wrap in eight as deep as max_size allows
// (rarely, as large inputs run slowly).
inline std::size_t mutate_with_deep_nesting(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                            unsigned int seed, std::size_t usual) {
  std::minstd_rand random(seed);
  if (random() % 4 != 0) return LLVMFuzzerMutate(data, size, max_size);
  const bool arrays = random() % 2 == 0;
  const std::string_view open = arrays ? "[" : "{\"a\":", close = arrays ? "]" : "}";
  const std::size_t room = max_size > size ? max_size - size : 0;
  const std::size_t most = room / (open.size() + close.size());
  if (most == 0) return LLVMFuzzerMutate(data, size, max_size);
  const std::size_t depth = 1 + (random() % 8 ? random() % std::min(most, usual) : random() % most);
  std::size_t from = size ? random() % (size + 1) : 0, to = size ? random() % (size + 1) : 0;
  if (from > to) std::swap(from, to);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string wrapped = text.substr(0, from);
  for (std::size_t i = 0; i < depth; ++i) wrapped += open;
  wrapped += text.substr(from, to - from);
  for (std::size_t i = 0; i < depth; ++i) wrapped += close;
  wrapped += text.substr(to);
  std::memcpy(data, wrapped.data(), wrapped.size());
  return wrapped.size();
}
