#pragma once

// Who holds the bridge's connections. Authenticated sessions count against the
// session cap. A connection that has not authenticated yet holds one of a
// separate set of places, for no longer than the authentication deadline, and
// when those places are all taken one of them gives its place up to the
// newcomer: connections that never speak cannot lock a device out.
//
// The place given up is the oldest among those that have come least far
// (connected, upgraded, greeted). Every local process connects from the same
// loopback address, so there is no peer to be fair to; progress is what a
// flood has to pay for. A process opening connections by the thousand pushes
// out only its own, while a device that has sent its upgrade or its hello
// keeps its place until as many connections have come as far as it has.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

namespace corvalen::bridge {

class ConnectionLimits;

class ConnectionTicket : public std::enable_shared_from_this<ConnectionTicket> {
 public:
  ~ConnectionTicket();  // gives the place back
  ConnectionTicket(const ConnectionTicket&) = delete;
  ConnectionTicket& operator=(const ConnectionTicket&) = delete;

  // Moves the connection from the authenticating places to the sessions;
  // false when the sessions are at their cap. True again once authenticated.
  bool authenticate();
  bool authenticated();

  // How far an authenticating connection has come; a step back is ignored.
  enum class Progress { Connected, Upgraded, Greeted };
  void advance(Progress progress);

  // What ends the connection now. Set, replaced and called only on the
  // connection's strand, by whichever object holds the socket at the time.
  void on_close(std::function<void()> close) { close_ = std::move(close); }
  // Ends the connection from any thread.
  void close();

 private:
  friend class ConnectionLimits;
  ConnectionTicket(std::shared_ptr<ConnectionLimits> limits, boost::asio::any_io_executor strand)
      : limits_(std::move(limits)), strand_(std::move(strand)) {}
  std::shared_ptr<ConnectionLimits> limits_;
  boost::asio::any_io_executor strand_;
  std::function<void()> close_;
  // Under the limits' lock.
  enum class State { Authenticating, PushedOut, Session } state_ = State::Authenticating;
  Progress progress_ = Progress::Connected;
  std::list<ConnectionTicket*>::iterator place_;
};

class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits> {
 public:
  ConnectionLimits(std::size_t max_sessions, std::size_t max_authenticating)
      : max_sessions_(max_sessions),
        max_authenticating_(std::max<std::size_t>(1, max_authenticating)) {}

  // A place for a new connection on `strand`. When the authenticating places
  // were full, the oldest of those that came least far is told to close.
  std::shared_ptr<ConnectionTicket> admit(boost::asio::any_io_executor strand);

  std::size_t open();

 private:
  friend class ConnectionTicket;
  std::mutex mutex_;
  std::size_t max_sessions_;
  std::size_t max_authenticating_;
  std::size_t open_ = 0;
  std::size_t sessions_ = 0;
  std::size_t authenticating_count_ = 0;
  // Authenticating connections by progress, each list in the order they
  // reached that step.
  std::array<std::list<ConnectionTicket*>, 3> authenticating_;
  std::list<ConnectionTicket*>& at(ConnectionTicket::Progress p) {
    return authenticating_[static_cast<std::size_t>(p)];
  }
};

}  // namespace corvalen::bridge
