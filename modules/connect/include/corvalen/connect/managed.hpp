#pragma once

// Managed connections: WebSocket connections to community servers whose
// identity has been proven against a stored pin. The pages open one, give it
// text frames and close it; the server's text frames reach them as
// "managed://frame" events and the end of the connection as one
// "managed://closed" event. Frames pass through as raw text, unread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/connect/connect_server.hpp"
#include "corvalen/connect/net_runtime.hpp"
#include "corvalen/connect/trust_roots.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/server-identity/pin.hpp"
#include "corvalen/server-identity/zone.hpp"

namespace corvalen::connect {

inline constexpr std::string_view kFrameEvent = "managed://frame";
inline constexpr std::string_view kClosedEvent = "managed://closed";

struct InviteNeeded {
  std::string name;
  std::string why;
};

// What managed_open answers: the new id, or why the pages must pin the server
// first. `first_contact` is always null: a server is never accepted on first use.
struct ManagedOpenResult {
  std::optional<std::uint64_t> id;
  std::optional<std::string> first_contact;
  std::optional<InviteNeeded> needs_invite;
};

struct ManagedFrame {
  std::uint64_t id = 0;
  std::string text;
};

struct ManagedClosed {
  std::uint64_t id = 0;
  std::string why;
};

// What an open trusts: the pin stored for the name, and the roots.
struct TrustContext {
  std::optional<server_identity::Pin> pin;
  SharedRoots roots;
};

// The zone's authority as the only roots (or the public roots without a zone),
// and the pin filed under exactly `name` (a missing or unreadable pins file is
// an empty store).
Result<TrustContext> load_trust_context(const std::filesystem::path& pins_file,
                                        std::string_view name,
                                        const std::optional<server_identity::LocalZone>& zone);

// Where events go: the event name and its compact JSON payload. Called on the
// network threads, in the order of each connection's frames.
using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

struct ManagedOptions {
  std::string client_version;
  std::chrono::steady_clock::duration answer_deadline = std::chrono::seconds(20);
  // How long a closing handshake may take before the connection is cut.
  std::chrono::steady_clock::duration close_limit = std::chrono::seconds(5);
  // How long reaching the server may take (ConnectOptions::reach_deadline).
  std::chrono::steady_clock::duration reach_deadline = std::chrono::seconds(20);
};

// The table of open connections, ids from 1 and never reused. An id is taken
// only when a verified connection is entered. A connection leaves the table
// when the pages close it, or when its server closes it, the network fails or
// the server breaks the frame rules: from then on sending to it is refused as
// "that connection is not open".
class ManagedConnections {
 public:
  ManagedConnections(NetRuntime& runtime, EventSink sink, ManagedOptions options);
  ~ManagedConnections();  // cuts every connection still open; no event follows
  ManagedConnections(const ManagedConnections&) = delete;
  ManagedConnections& operator=(const ManagedConnections&) = delete;

  using OpenDone = std::function<void(Result<ManagedOpenResult>)>;

  // Reads the trust (the pins file, on the calling thread), connects, checks
  // the proof against the pin and enters the connection, then calls `done`
  // once: on a thread of the runtime, or at once for what fails before any
  // connection. Nothing waits on the network. A server that proves a key
  // nobody pinned gives `needs_invite` and takes no id; an open that ends
  // after the table has gone is cut and fails as cancelled.
  void open(std::string_view name, const std::optional<server_identity::LocalZone>& zone,
            const std::filesystem::path& pins_file, OpenDone done);

  // Queues one text frame; success means queued, not sent.
  Result<void> send(std::uint64_t id, std::string text);

  // Closes the connection (its queued frames are sent first, then a close
  // frame); an unknown id is no error.
  Result<void> close(std::uint64_t id);

  // How many connections are open, for checks.
  std::size_t open_count() const;

  struct Core;
  class Connection;

 private:
  NetRuntime& runtime_;
  ManagedOptions options_;
  std::shared_ptr<Core> core_;
};

}  // namespace corvalen::connect

template <>
struct corvalen::json::Record<corvalen::connect::InviteNeeded> {
  using T = corvalen::connect::InviteNeeded;
  static constexpr std::string_view name = "InviteNeeded";
  static constexpr auto fields = std::tuple{required("name", &T::name), required("why", &T::why)};
};

template <>
struct corvalen::json::Record<corvalen::connect::ManagedOpenResult> {
  using T = corvalen::connect::ManagedOpenResult;
  static constexpr std::string_view name = "ManagedOpenResult";
  static constexpr auto fields = std::tuple{
      optional("id", &T::id),
      optional("firstContact", &T::first_contact),
      optional("needsInvite", &T::needs_invite),
  };
};

template <>
struct corvalen::json::Record<corvalen::connect::ManagedFrame> {
  using T = corvalen::connect::ManagedFrame;
  static constexpr std::string_view name = "ManagedFrame";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("text", &T::text)};
};

template <>
struct corvalen::json::Record<corvalen::connect::ManagedClosed> {
  using T = corvalen::connect::ManagedClosed;
  static constexpr std::string_view name = "ManagedClosed";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("why", &T::why)};
};
