// The server's edge, spoken in raw bytes: requests that cannot be read get a
// status before the connection closes, and the connection caps (in total and
// per client address) refuse the extra connection with an answer while /health
// keeps answering from the reserve.
#include "support.h"

namespace velmor::test {
namespace {

// One connection, opened from a chosen loopback address.
class RawConnection {
public:
  RawConnection(unsigned short port, const std::string& from = "127.0.0.1") : socket_(io_) {
    socket_.open(tcp::v4());
    socket_.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  }

  // Sends bytes and reads one answer; status 0 when the server closed without one.
  Answer exchange(const std::string& bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes));
    beast::flat_buffer buffer;
    Answer a;
    beast::error_code ec;
    bhttp::read(socket_, buffer, a.raw, ec);
    if (ec) return a;
    a.status = static_cast<int>(a.raw.result_int());
    a.body = a.raw.body();
    return a;
  }

private:
  boost::asio::io_context io_;
  tcp::socket socket_;
};

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

class HttpEdgeTest : public ServerFixture {
protected:
  void configure(app::Config& config) override {
    config.max_connections = 4;
    config.max_connections_per_address = 2;
  }
};

TEST_P(HttpEdgeTest, UnreadableRequestsAreAnsweredBeforeTheConnectionCloses) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* message;
  };
  const char* bad = "Geçersiz istek.";
  for (const auto& c : std::vector<Case>{
           {"field without colon", "GET /health HTTP/1.1\r\nHost: x\r\nNoColon\r\n\r\n", 400, bad},
           {"not HTTP", "GET /health HTXP/1.1\r\nHost: x\r\n\r\n", 400, bad},
           {"control byte in method", "G\x01T /health HTTP/1.1\r\nHost: x\r\n\r\n", 400, bad},
           {"space in target", "GET /he alth HTTP/1.1\r\nHost: x\r\n\r\n", 400, bad},
           {"length not a number", "POST /auth/business/login HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n", 400,
            bad},
           {"broken chunk", "POST /auth/business/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
            400, bad},
           {"head over 16 KiB", "GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20'000, 'a') + "\r\n\r\n",
            431, "İstek başlığı çok büyük."},
       }) {
    RawConnection connection(port());
    auto a = connection.exchange(c.bytes);
    EXPECT_EQ(a.status, c.status) << c.name;
    EXPECT_EQ(a.body_json()["message"], c.message) << c.name;
    EXPECT_EQ(a.header("Connection"), "close") << c.name;
  }
  EXPECT_EQ(client().get("/health").status, 200);
}

TEST_P(HttpEdgeTest, CapsRefuseTheExtraConnectionAndHealthStillAnswers) {
  {
    // Two idle connections fill the first address's share: its third is refused,
    // while another address is still served.
    RawConnection a1(port()), a2(port());
    auto extra = RawConnection(port()).exchange(get("/auth/business/session"));
    EXPECT_EQ(extra.status, 429);
    EXPECT_EQ(extra.body_json()["message"], "Bu adresten çok fazla bağlantı açık.");
    RawConnection b1(port(), "127.0.0.2");
    EXPECT_EQ(b1.exchange(get("/health")).status, 200);

    // One more fills the server: the reserve still answers health checks, and refuses the rest.
    RawConnection b2(port(), "127.0.0.2");
    auto busy = RawConnection(port(), "127.0.0.3").exchange(get("/auth/business/session"));
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body_json()["message"], "Sunucu şu anda çok yoğun. Lütfen biraz sonra tekrar deneyin.");
    EXPECT_EQ(busy.header("Retry-After"), "1");
    auto health = RawConnection(port(), "127.0.0.3").exchange(get("/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.header("Connection"), "close");
  }
  // The places come back once the server has seen the connections close.
  Answer after;
  for (int attempt = 0; attempt < 1000 && after.status != 401; ++attempt)
    after = RawConnection(port(), "127.0.0.3").exchange(get("/auth/business/session"));
  EXPECT_EQ(after.status, 401);
}

INSTANTIATE_TEST_SUITE_P(Databases, HttpEdgeTest, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
