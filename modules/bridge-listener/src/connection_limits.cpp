/*
 * Tracks connections through their tickets' states, under one mutex. A ticket starts in the
 * authenticating lists and leaves them through authenticate(), a push-out in admit() or its
 * destructor; open_ counts it until it is destroyed.
 */
#include "corvalen/bridge-listener/connection_limits.hpp"

#include <boost/asio/post.hpp>

namespace corvalen::bridge {

std::shared_ptr<ConnectionTicket> ConnectionLimits::admit(boost::asio::any_io_executor strand) {
  std::shared_ptr<ConnectionTicket> ticket(new ConnectionTicket(shared_from_this(), strand));
  // Declared outside the lock's scope: should this become the last reference, the ticket's
  // destructor takes mutex_ itself and would deadlock inside.
  std::shared_ptr<ConnectionTicket> oldest;
  {
    std::lock_guard lock(mutex_);
    if (authenticating_count_ >= max_authenticating_) {
      // Some list is non-empty here: the count is their combined length and has reached a maximum
      // of at least 1.
      auto& least = *std::ranges::find_if(authenticating_, [](auto& l) { return !l.empty(); });
      ConnectionTicket* first = least.front();
      least.pop_front();
      --authenticating_count_;
      // place_ dangles from here on; the state keeps advance(), authenticate() and the destructor
      // from using it.
      first->state_ = ConnectionTicket::State::PushedOut;
      oldest = first->weak_from_this().lock();  // none when it is ending already
    }
    auto& connected = at(ConnectionTicket::Progress::Connected);
    connected.push_back(ticket.get());
    ticket->place_ = std::prev(connected.end());
    ++authenticating_count_;
    ++open_;
  }
  if (oldest) oldest->close();
  return ticket;
}

std::size_t ConnectionLimits::open() {
  std::lock_guard lock(mutex_);
  return open_;
}

ConnectionTicket::~ConnectionTicket() {
  std::lock_guard lock(limits_->mutex_);
  --limits_->open_;
  if (state_ == State::Authenticating) {
    limits_->at(progress_).erase(place_);
    --limits_->authenticating_count_;
  }
  if (state_ == State::Session) --limits_->sessions_;
}

void ConnectionTicket::advance(Progress progress) {
  std::lock_guard lock(limits_->mutex_);
  if (state_ != State::Authenticating || progress <= progress_) return;
  auto& to = limits_->at(progress);
  // splice keeps place_ valid, now pointing into the new list.
  to.splice(to.end(), limits_->at(progress_), place_);
  progress_ = progress;
}

bool ConnectionTicket::authenticate() {
  std::lock_guard lock(limits_->mutex_);
  if (state_ == State::Session) return true;
  if (state_ == State::PushedOut || limits_->sessions_ >= limits_->max_sessions_) return false;
  limits_->at(progress_).erase(place_);
  --limits_->authenticating_count_;
  state_ = State::Session;
  ++limits_->sessions_;
  return true;
}

bool ConnectionTicket::authenticated() {
  std::lock_guard lock(limits_->mutex_);
  return state_ == State::Session;
}

void ConnectionTicket::close() {
  boost::asio::post(strand_, [self = shared_from_this()] {
    // The handler holds the ticket, so it lives until this has run.
    if (self->close_) self->close_();
  });
}

}  // namespace corvalen::bridge
