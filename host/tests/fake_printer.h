#pragma once
// A network printer for tests: really listens on loopback and records what
// each connection sends. Other behaviours: never reading (the sender's write
// time-out), and hanging up mid-job (a broken pipe on the sender).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmor::testing {

class FakePrinter {
 public:
  enum class Mode { Record, NeverRead, HangUp };

  // `loopback` is "127.0.0.1" or "::1": what a host name resolves to first differs by machine.
  explicit FakePrinter(Mode mode = Mode::Record, const char* loopback = "127.0.0.1") : mode_(mode) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (inet_pton(AF_INET6, loopback, &reinterpret_cast<sockaddr_in6&>(address).sin6_addr) == 1) {
      address.ss_family = AF_INET6;
      length = sizeof(sockaddr_in6);
    } else {
      address.ss_family = AF_INET;
      inet_pton(AF_INET, loopback, &reinterpret_cast<sockaddr_in&>(address).sin_addr);
      length = sizeof(sockaddr_in);
    }
    listener_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mode_ == Mode::NeverRead) {
      // Small receive buffers so a large print cannot hide in them.
      const int size = 4096;
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0) {
      throw std::runtime_error("fake printer cannot listen");
    }
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                : reinterpret_cast<sockaddr_in&>(address).sin_port);
    if (::pipe(stop_pipe_) != 0) throw std::runtime_error("fake printer pipe");
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~FakePrinter() {
    const char byte = 0;
    [[maybe_unused]] const auto ignored = ::write(stop_pipe_[1], &byte, 1);
    acceptor_.join();
    for (auto& reader : readers_) reader.join();
    for (int fd : held_) ::close(fd);
    ::close(listener_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  int port() const { return port_; }

  // The bytes of every finished connection, in the order the connections came: a
  // reader may finish after the next connection's. Waits (bounded) until `count`
  // connections have finished.
  std::vector<std::vector<std::uint8_t>> jobs(std::size_t count = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return finished_ >= count; });
    std::vector<std::vector<std::uint8_t>> done;
    for (const auto& job : jobs_) {
      if (job) done.push_back(*job);
    }
    return done;
  }

  std::size_t connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }

  // A loopback port on which nothing listens.
  static int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

 private:
  void accept_loop() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::size_t slot = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot = connections_++;
        jobs_.emplace_back();
      }
      switch (mode_) {
        case Mode::Record:
          readers_.emplace_back([this, client, slot] { record(client, slot); });
          break;
        case Mode::NeverRead:
          held_.push_back(client);
          break;
        case Mode::HangUp: {
          // Takes the first bytes, then resets the connection mid-job.
          std::uint8_t first[4096];
          [[maybe_unused]] const auto got = ::recv(client, first, sizeof first, 0);
          linger hard{1, 0};
          setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          ::close(client);
          break;
        }
      }
    }
  }

  void record(int client, std::size_t slot) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(client);
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[slot] = std::move(bytes);
    ++finished_;
    changed_.notify_all();
  }

  Mode mode_;
  int listener_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::thread acceptor_;
  std::vector<std::thread> readers_;  // touched by the acceptor only until join
  std::vector<int> held_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<std::vector<std::uint8_t>>> jobs_;  // by connection
  std::size_t connections_ = 0;
  std::size_t finished_ = 0;
};

}  // namespace velmor::testing
