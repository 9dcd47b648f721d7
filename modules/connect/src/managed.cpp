#include "corvalen/connect/managed.hpp"
#include "sanitizer_warnings.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>

#include "channel.hpp"
#include "corvalen/server-identity/pin_store.hpp"
#include "corvalen/server-identity/proof.hpp"

namespace corvalen::connect {

namespace si = server_identity;
using boost::system::error_code;

Result<TrustContext> load_trust_context(const std::filesystem::path& pins_file,
                                        std::string_view name,
                                        const std::optional<si::LocalZone>& zone) {
  TrustContext context;
  if (zone) {
    auto roots = authority_roots(zone->authority_pem);
    if (!roots) return std::unexpected(roots.error());
    context.roots = std::move(*roots);
  } else {
    context.roots = public_roots();
  }
  context.pin = si::find_pin(si::load_pins(pins_file), name);
  return context;
}

struct ManagedConnections::Core {
  mutable std::mutex mutex;
  bool poisoned = false;  // set when the table could not be changed as asked; never cleared
  bool closed = false;    // set when the table goes; opens still under way are cut
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
  std::atomic<std::uint64_t> next_id{0};

  std::mutex sink_mutex;
  EventSink sink;

  void emit(std::string_view event, std::string payload) {
    std::lock_guard lock(sink_mutex);
    if (sink) sink(event, std::move(payload));
  }

  // Takes the connection out of the table when it ends of itself.
  void forget(std::uint64_t id) {
    std::lock_guard lock(mutex);
    connections.erase(id);
  }
};

// One open connection. Everything it does on the socket runs on the channel's
// strand: one pending read (the pump) and one pending write (the writer).
class ManagedConnections::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<Channel> channel, std::uint64_t id, std::string name,
             std::weak_ptr<Core> core, std::chrono::steady_clock::duration close_limit)
      : channel_(std::move(channel)),
        id_(id),
        name_(std::move(name)),
        core_(std::move(core)),
        close_limit_(close_limit) {}

  const std::string& name() const { return name_; }
  bool writer_ended() const { return writer_ended_.load(); }

  void start() {
    asio::dispatch(channel_->strand, [self = shared_from_this()] {
      auto& ws = self->channel_->ws;
      // Frames are counted by the pump itself, so a frame of any size is
      // measured exactly; only the first 1 MiB of a text frame is kept.
      ws.read_message_max(0);
      ws.set_option(websocket::stream_base::timeout{self->close_limit_,
                                                    websocket::stream_base::none(), false});
      asio::co_spawn(self->channel_->strand, self->pump(), asio::detached);
    });
  }

  void enqueue(std::string text) {
    asio::post(channel_->strand, [self = shared_from_this(), text = std::move(text)]() mutable {
      if (self->writer_ended_ || self->closing_) return;
      self->queue_.push_back(std::move(text));
      self->write_next();
    });
  }

  // Queued frames first, then a close frame.
  void close() {
    asio::post(channel_->strand, [self = shared_from_this()] {
      self->closing_ = true;
      self->write_next();
    });
  }

  // At once, with no farewell.
  void cut() {
    asio::post(channel_->strand, [self = shared_from_this()] {
      self->writer_ended_ = true;
      self->queue_.clear();
      self->channel_->drop();
    });
  }

 private:
  void write_next() {
    if (writing_ || writer_ended_) return;
    auto& ws = channel_->ws;
    if (queue_.empty()) {
      if (!closing_) return;
      writing_ = true;
      ws.async_close(websocket::close_code::normal, [self = shared_from_this()](error_code) {
        self->writing_ = false;
        self->writer_ended_ = true;
        self->channel_->drop();
      });
      return;
    }
    writing_ = true;
    auto text = std::make_shared<std::string>(std::move(queue_.front()));
    queue_.pop_front();
    ws.text(true);
    ws.async_write(asio::buffer(*text),
                   [self = shared_from_this(), text](error_code error, std::size_t) {
                     self->writing_ = false;
                     if (error) {
                       // A failed send ends the writer; the pump then sees the end of the stream.
                       self->writer_ended_ = true;
                       self->queue_.clear();
                       self->channel_->drop();
                       return;
                     }
                     self->write_next();
                   });
  }

  asio::awaitable<void> pump() {
    auto self = shared_from_this();
    auto& ws = channel_->ws;
    error_code error;
    auto with_error = asio::redirect_error(asio::use_awaitable, error);
    std::array<char, 64 * 1024> chunk;
    std::string text;
    std::uint64_t size = 0;
    std::string why;
    while (true) {
      std::size_t got = co_await ws.async_read_some(asio::buffer(chunk), with_error);
      if (error) break;  // a close frame, a read error or the end of the stream
      size += got;
      if (ws.got_text() && size <= kFrameLimit) text.append(chunk.data(), got);
      if (!ws.is_message_done()) {
        // A message that keeps going is given up on as soon as it passes the
        // limit, whatever its kind: nothing of it could be forwarded.
        if (size <= kFrameLimit) continue;
        why = frame_over_limit_text(std::nullopt);
        break;
      }
      if (ws.got_binary()) {
        why = "the server sent " + std::to_string(size) +
              " bytes of binary, which this protocol does not use";
        break;
      }
      if (size > kFrameLimit) {
        why = frame_over_limit_text(size);
        break;
      }
      if (auto core = core_.lock())
        core->emit(kFrameEvent, json::to_compact(ManagedFrame{id_, std::move(text)}));
      text.clear();
      size = 0;
    }
    // The connection is over for the pages: it leaves the table before they
    // hear of it, so a send after the event is refused as not open.
    auto core = core_.lock();
    if (core) core->forget(id_);
    if (error || writer_ended_) {
      writer_ended_ = true;
      queue_.clear();
      channel_->drop();
    } else {
      // The pump stopped on the frame rules: close the connection politely.
      closing_ = true;
      write_next();
    }
    if (core) core->emit(kClosedEvent, json::to_compact(ManagedClosed{id_, why}));
  }

  std::shared_ptr<Channel> channel_;
  std::uint64_t id_;
  std::string name_;
  std::weak_ptr<Core> core_;
  std::chrono::steady_clock::duration close_limit_;

  // On the strand.
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool closing_ = false;
  std::atomic<bool> writer_ended_{false};
};

ManagedConnections::ManagedConnections(NetRuntime& runtime, EventSink sink, ManagedOptions options)
    : runtime_(runtime), options_(std::move(options)), core_(std::make_shared<Core>()) {
  core_->sink = std::move(sink);
}

ManagedConnections::~ManagedConnections() {
  {
    std::lock_guard lock(core_->sink_mutex);
    core_->sink = nullptr;
  }
  std::map<std::uint64_t, std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    open.swap(core_->connections);
  }
  for (auto& [id, connection] : open) connection->cut();
}

void ManagedConnections::open(std::string_view name, const std::optional<si::LocalZone>& zone,
                              const std::filesystem::path& pins_file, OpenDone done) {
  auto trust = load_trust_context(pins_file, name, zone);
  if (!trust) return done(std::unexpected(trust.error()));

  std::optional<ZoneResolver> zone_resolver;
  SystemResolver system_resolver(443);
  if (zone) zone_resolver.emplace(*zone);
  const ServerResolver& resolver =
      zone_resolver ? static_cast<const ServerResolver&>(*zone_resolver) : system_resolver;

  auto enter = [core = std::weak_ptr<Core>(core_), name = std::string(name),
                pin = std::move(trust->pin), close_limit = options_.close_limit,
                done = std::move(done)](Result<ConnectedServer> connected) {
    if (!connected) return done(std::unexpected(connected.error()));
    auto outcome = si::verify_identity_proof(name, {connected->name, connected->nonce},
                                             connected->exporter, connected->proof, pin);
    if (auto* refused = std::get_if<si::Refused>(&outcome)) {
      // Dropped without a close frame: nothing is said to a server we do not trust.
      connected->channel->drop();
      auto text = si::verdict_text(refused->verdict);
      if (std::holds_alternative<si::NeverSeen>(refused->verdict))
        return done(ManagedOpenResult{.needs_invite = InviteNeeded{name, std::move(text)}});
      return done(fail(ErrorCode::Unauthorized, std::move(text)));
    }
    auto table = core.lock();
    if (!table) {
      connected->channel->drop();
      return done(fail(ErrorCode::Cancelled, "the connection table has closed"));
    }
    auto id = table->next_id.fetch_add(1) + 1;
    auto connection =
        std::make_shared<Connection>(std::move(connected->channel), id, name, table, close_limit);
    {
      std::lock_guard lock(table->mutex);
      try {
        if (!table->poisoned && !table->closed) table->connections.emplace(id, connection);
      } catch (...) {
        table->poisoned = true;
      }
      if (table->poisoned || table->closed) {
        connection->cut();
        return done(fail(table->closed ? ErrorCode::Cancelled : ErrorCode::Internal,
                         table->closed ? "the connection table has closed"
                                       : "the connection table is poisoned"));
      }
    }
    connection->start();
    done(ManagedOpenResult{.id = id});
  };
  connect_server(runtime_, name, resolver, trust->roots,
                 {options_.client_version, options_.answer_deadline, options_.reach_deadline},
                 std::move(enter));
}

Result<void> ManagedConnections::send(std::uint64_t id, std::string text) {
  if (text.size() > kFrameLimit)
    return fail(ErrorCode::Invalid, "that frame is " + std::to_string(text.size()) +
                                        " bytes, over the " + std::to_string(kFrameLimit) +
                                        " byte limit this connection carries");
  std::lock_guard lock(core_->mutex);
  if (core_->poisoned) return fail(ErrorCode::Internal, "the connection table is poisoned");
  auto found = core_->connections.find(id);
  if (found == core_->connections.end())
    return fail(ErrorCode::NotFound, "that connection is not open");
  if (found->second->writer_ended())
    return fail(ErrorCode::Unavailable,
                "the connection to " + found->second->name() + " has closed");
  found->second->enqueue(std::move(text));
  return {};
}

Result<void> ManagedConnections::close(std::uint64_t id) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->poisoned) return fail(ErrorCode::Internal, "the connection table is poisoned");
    auto found = core_->connections.find(id);
    if (found == core_->connections.end()) return {};
    connection = std::move(found->second);
    core_->connections.erase(found);
  }
  connection->close();
  return {};
}

std::size_t ManagedConnections::open_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->connections.size();
}

}  // namespace corvalen::connect
