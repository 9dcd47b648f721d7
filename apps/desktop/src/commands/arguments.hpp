#pragma once
// How a command's parameters are filled: the host supplies some by their C++
// type (one of the host's concerns such as `HostDesktop&`, a service the
// command uses such as `overlay::OverlayService&` or `bridge::BridgeService&`,
// the managed-connection table `Managed&`, the `CallingWindow`, the
// `Responder` of a body that answers later, the `StateDir` and the
// `WorkspaceDir`); every other parameter is a JSON argument, looked up by its
// key in the call's argument object and read by the JSON layer's codec for its
// type. `std::optional<T>` makes an argument optional: absent or null is no
// value. `json::Value` takes any value, null included.
#include <corvalen/json/json.hpp>
#include <corvalen/protocol/profile.hpp>
#include <corvalen/store/profile_store.hpp>
#include <corvalen/store/state_dir.hpp>

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/desktop.hpp"
#include "shell/command_call.hpp"
#include "shell/host.hpp"
#include "shell/managed.hpp"

namespace corvalen::bridge {
class BridgeService;
}

namespace corvalen::desktop::overlay {
class OverlayService;
}

namespace corvalen::desktop::commands {

// The program's services above the shell that commands take by type. The
// composition root hands them to the dispatcher of the program's commands;
// the host services' dispatchers have none.
struct ProgramServices {
  overlay::OverlayService* overlay = nullptr;
};

template <class P>
using Plain = std::remove_cvref_t<P>;

// A body that takes it answers the page itself, once, possibly after it has
// returned (a dialog that waits for the user); the dispatcher then leaves the
// call open instead of answering with the body's result.
struct Responder {
  std::shared_ptr<Reply> reply;
  void resolve(std::string json) const { reply->send(true, std::move(json)); }
  void reject(std::string_view text) const { CommandCall{.reply = reply}.reject(text); }
};

// A Responder whose answer is a `T`: the type the pages are told the command
// answers with, and the only type resolve() writes.
template <class T>
struct Answering : Responder {
  using Answer = T;
  void resolve(const T& value) const { Responder::resolve(json::to_compact(value)); }
  // Already written as the answer's JSON text.
  void resolve_written(std::string json) const { Responder::resolve(std::move(json)); }
};

template <>
struct Answering<void> : Responder {
  using Answer = void;
  void resolve() const { Responder::resolve("null"); }
};

// The state directory the host was started with. A body that takes it is
// refused with the host's text when there is none.
struct StateDir {
  std::filesystem::path path;
};

// The workspace's folder in the state directory (<state dir>/workspaces/<id>),
// the workspace file being created when it is missing; refused with the
// workspace's own sentence when it cannot be read. Put it after the JSON
// parameters, so that a call with bad arguments touches nothing.
struct WorkspaceDir {
  std::filesystem::path state_dir;
  std::filesystem::path path;
};

// One of the host's concerns.
template <class C>
concept HostConcern = std::same_as<C, Host> || std::same_as<C, HostThreads> ||
    std::same_as<C, HostState> || std::same_as<C, HostEvents> || std::same_as<C, HostDesktop>;

// The local profile of the state directory, created as "New User" when it is
// missing; refused with "could not load the profile: " and the reason.
struct LocalProfile {
  protocol::UserProfile profile;
};

// A service of the program, handed to the body by reference.
template <class C>
concept ServiceParameter = std::same_as<C, Managed> || std::same_as<C, platform::Desktop> ||
    std::same_as<C, bridge::BridgeService> || std::same_as<C, overlay::OverlayService>;

// A parameter type the host supplies instead of a JSON argument; a group's
// header may add its own (with an Argument specialisation beside it).
template <class T>
inline constexpr bool kHostSupplied = false;

template <class P>
concept HostSupplied = HostConcern<Plain<P>> || ServiceParameter<Plain<P>> ||
    kHostSupplied<Plain<P>> || std::same_as<Plain<P>, LocalProfile> ||
    std::same_as<Plain<P>, CallingWindow> || std::derived_from<Plain<P>, Responder> ||
    std::same_as<Plain<P>, StateDir> || std::same_as<Plain<P>, WorkspaceDir>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Where the decoding of one call stands: the first failure stops it.
struct ArgumentState {
  Host& host;
  const ProgramServices& services;
  const CommandCall& call;
  std::optional<std::string> failure;
};

inline std::string invalid_args(std::string_view key, std::string_view command,
                                std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

// The detail of an argument asked of a call that carried raw bytes.
inline std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

// One parameter's value as it is held until the body runs.
template <class P>
struct Argument {
  using Held = Plain<P>;

  static Held decode(ArgumentState& state, std::string_view key) {
    if (state.failure) return Held{};
    const auto fail = [&](std::string_view detail) {
      state.failure = invalid_args(key, state.call.name, detail);
      return Held{};
    };
    if (state.call.unreadable_args) return fail(*state.call.unreadable_args);
    const auto* value = std::get_if<json::Value>(&state.call.args);
    if (!value) {
      return fail(bytes_payload_detail(state.call.name, key));
    }
    const json::Value* member = value->find(key);
    if (!member) {
      if constexpr (IsOptional<Held>::value) return Held{};
      return fail("command " + state.call.name + " missing required key " + std::string(key));
    }
    auto decoded = json::from_value<Held>(*member);
    if (!decoded) return fail(decoded.error().message);
    return std::move(*decoded);
  }

  static Held&& pass(Held& held) { return std::move(held); }
};

template <class P>
requires std::same_as<Plain<P>, CallingWindow>
struct Argument<P> {
  using Held = CallingWindow;
  static Held decode(ArgumentState& state, std::string_view) { return {state.call.window}; }
  static const CallingWindow& pass(Held& held) { return held; }
};

template <class P>
requires std::derived_from<Plain<P>, Responder>
struct Argument<P> {
  using Held = Plain<P>;
  static Held decode(ArgumentState& state, std::string_view) { return Held{{state.call.reply}}; }
  static Held pass(Held& held) { return held; }
};

template <class P>
requires std::same_as<Plain<P>, StateDir>
struct Argument<P> {
  using Held = StateDir;
  static Held decode(ArgumentState& state, std::string_view) {
    if (state.failure) return {};
    auto dir = state.host.state_dir();
    if (!dir) {
      state.failure = std::move(dir.error().message);
      return {};
    }
    return {std::move(*dir)};
  }
  static const StateDir& pass(Held& held) { return held; }
};

template <class P>
requires std::same_as<Plain<P>, LocalProfile>
struct Argument<P> {
  using Held = LocalProfile;
  static Held decode(ArgumentState& state, std::string_view) {
    if (state.failure) return {};
    auto dir = state.host.state_dir();
    if (!dir) {
      state.failure = std::move(dir.error().message);
      return {};
    }
    auto profile = store::load_local_profile(*dir);
    if (!profile) {
      state.failure = std::move(profile.error().message);
      return {};
    }
    return {std::move(*profile)};
  }
  static const LocalProfile& pass(Held& held) { return held; }
};

template <class P>
requires std::same_as<Plain<P>, WorkspaceDir>
struct Argument<P> {
  using Held = WorkspaceDir;
  static Held decode(ArgumentState& state, std::string_view key);
  static const WorkspaceDir& pass(Held& held) { return held; }
};

template <class P>
requires std::same_as<Plain<P>, WorkspaceDir>
auto Argument<P>::decode(ArgumentState& state, std::string_view) -> Held {
  if (state.failure) return {};
  auto dir = state.host.state_dir();
  if (!dir) {
    state.failure = std::move(dir.error().message);
    return {};
  }
  auto folder = store::workspace_dir(*dir);
  if (!folder) {
    state.failure = std::move(folder.error().message);
    return {};
  }
  return {std::move(*dir), std::move(*folder)};
}

template <class P>
requires HostConcern<Plain<P>> && std::is_lvalue_reference_v<P>
struct Argument<P> {
  using Held = Plain<P>*;
  static Held decode(ArgumentState& state, std::string_view) { return &state.host; }
  static Plain<P>& pass(Held& held) { return *held; }
};

// A service is looked up only once every JSON argument has been read, so a
// call with bad arguments makes none that is made on first use.
template <class P>
requires ServiceParameter<Plain<P>> && std::is_lvalue_reference_v<P>
struct Argument<P> {
  using Service = Plain<P>;
  struct Held {
    Host* host = nullptr;
    Service* service = nullptr;
  };
  static Held decode(ArgumentState& state, std::string_view) {
    if constexpr (std::same_as<Service, overlay::OverlayService>) {
      if (!state.services.overlay && !state.failure)
        state.failure = "internal error: no overlay service for `" + state.call.name + "`";
      return {&state.host, state.services.overlay};
    } else {
      return {&state.host, nullptr};
    }
  }
  static Service& pass(Held& held) {
    if constexpr (std::same_as<Service, Managed>) {
      return held.host->managed();
    } else if constexpr (std::same_as<Service, platform::Desktop>) {
      return held.host->desktop();
    } else if constexpr (std::same_as<Service, bridge::BridgeService>) {
      return held.host->bridge();
    } else {
      return *held.service;
    }
  }
};

}  // namespace corvalen::desktop::commands
