#include "corvalen/bridge-listener/connection_limits.hpp"

#include <boost/asio/post.hpp>

namespace corvalen::bridge {

std::shared_ptr<ConnectionTicket> ConnectionLimits::admit(boost::asio::any_io_executor strand) {
  std::shared_ptr<ConnectionTicket> ticket(new ConnectionTicket(shared_from_this(), strand));
  std::shared_ptr<ConnectionTicket> oldest;
  {
    std::lock_guard lock(mutex_);
    if (authenticating_.size() >= max_authenticating_) {
      ConnectionTicket* first = authenticating_.front();
      authenticating_.pop_front();
      first->state_ = ConnectionTicket::State::PushedOut;
      oldest = first->weak_from_this().lock();  // none when it is ending already
    }
    authenticating_.push_back(ticket.get());
    ticket->place_ = std::prev(authenticating_.end());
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
  if (state_ == State::Authenticating) limits_->authenticating_.erase(place_);
  if (state_ == State::Session) --limits_->sessions_;
}

bool ConnectionTicket::authenticate() {
  std::lock_guard lock(limits_->mutex_);
  if (state_ == State::Session) return true;
  if (state_ == State::PushedOut || limits_->sessions_ >= limits_->max_sessions_) return false;
  limits_->authenticating_.erase(place_);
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
    if (self->close_) self->close_();
  });
}

}  // namespace corvalen::bridge
