/*
 * One background thread takes connections one at a time, reads a request, stores it under a mutex
 * and only then answers. A client that has its answer can therefore count on finding its request
 * in the stored list. The constructor returns with the socket already listening, and the
 * destructor ends the thread.
 */
#pragma once

// A report receiver for tests: a plain HTTP server on 127.0.0.1 at a port the
// system picks, answering every request with one configured answer (or never)
// and keeping what it received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvalen::report::testing {

class TestReceiver {
 public:
  struct Answer {
    int status = 201;
    std::string content_type = "application/json";
    std::string body = "{}";
    bool silent = false;  // accept and read, never answer
  };

  explicit TestReceiver(Answer answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    // The bind asked for port 0, so the real port is known only after reading the address back.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, in the body, because the thread uses members declared after thread_, which
    // must be constructed first.
    thread_ = std::thread([this] { serve(); });
  }

  ~TestReceiver() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // open_ has no lock and is filled by the serving thread, so it may be read only after the
    // join.
    thread_.join();
    for (int c : open_) ::close(c);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The requests received so far: request line and headers, then the body.
  std::vector<std::pair<std::string, std::string>> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string data;
      char buf[65536];
      std::size_t header_end = std::string::npos, length = 0;
      for (;;) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (header_end == std::string::npos) {
          header_end = data.find("\r\n\r\n");
          if (header_end == std::string::npos) continue;
          // Matches this exact spelling only, and 16 is its length. The position check keeps the
          // same words in a body from being taken for the header; without the header the length
          // stays 0.
          const auto at = data.find("Content-Length: ");
          if (at != std::string::npos && at < header_end) length = std::stoul(data.substr(at + 16));
        }
        // The 4 is the blank line's "\r\n\r\n": with headers ending at 100 and a length of 20,
        // reading stops at 124 bytes.
        if (data.size() >= header_end + 4 + length) break;
      }
      if (header_end == std::string::npos) {
        ::close(c);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        requests_.emplace_back(data.substr(0, header_end), data.substr(header_end + 4));
      }
      if (answer_.silent) {
        // Kept open so that the client waits for an answer instead of seeing the connection close.
        open_.push_back(c);
        continue;
      }
      const std::string reply = "HTTP/1.1 " + std::to_string(answer_.status) +
                                " X\r\nContent-Type: " + answer_.content_type +
                                "\r\nContent-Length: " + std::to_string(answer_.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + answer_.body;
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  Answer answer_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> requests_;
  std::vector<int> open_;
};

}  // namespace corvalen::report::testing
