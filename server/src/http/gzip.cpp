#include "http/gzip.h"

#include <zlib.h>

#include <cctype>
#include <optional>
#include <stdexcept>

#include "http/text.h"

namespace velmor::http {

namespace {

// Small answers gain nothing from compression.
constexpr std::size_t kMinBytes = 1024;

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string gzip(const std::string& in) {
  z_stream z{};
  // Level 1: a report list is highly repetitive JSON, so the fastest level already
  // shrinks it several times over, while the higher levels cost the time we save.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  // zlib counts in 32 bits: feed and drain in slices so any size goes through.
  constexpr std::size_t kSlice = 1u << 30;
  std::size_t in_left = in.size(), out_left = out.size();
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.avail_in = static_cast<uInt>(std::min(in_left, kSlice));
    z.avail_out = static_cast<uInt>(std::min(out_left, kSlice));
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    rc = deflate(&z, in_left <= kSlice ? Z_FINISH : Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw std::runtime_error("deflate");
    }
    in_left -= in_before - z.avail_in;
    out_left -= out_before - z.avail_out;
  }
  out.resize(out.size() - out_left);
  deflateEnd(&z);
  return out;
}

}  // namespace

bool accepts_gzip(const Request& req) {
  // An explicit gzip entry decides; otherwise "*" does.
  std::optional<bool> gzip_weight, star_weight;
  auto header = lower(req[bhttp::field::accept_encoding]);
  std::size_t start = 0;
  while (start < header.size()) {
    auto end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(start, end - start);
    start = end + 1;
    auto semi = item.find(';');
    std::string coding = trimmed(item.substr(0, semi));
    if (coding != "gzip" && coding != "*") continue;
    bool taken = true;
    if (semi != std::string::npos) {
      std::string param = trimmed(item.substr(semi + 1));
      // q=0, q=0.0, q=0.000 refuse; any other weight takes it.
      if (param.rfind("q=", 0) == 0) taken = param.substr(2).find_first_not_of("0.") != std::string::npos;
    }
    (coding == "gzip" ? gzip_weight : star_weight) = taken;
  }
  return gzip_weight.value_or(star_weight.value_or(false));
}

void gzip_if_accepted(const Request& req, Response& res) {
  res.set(bhttp::field::vary, "Accept-Encoding");
  if (res.body().size() < kMinBytes || !accepts_gzip(req)) return;
  res.body() = gzip(res.body());
  res.set(bhttp::field::content_encoding, "gzip");
  res.prepare_payload();
}

}  // namespace velmor::http
