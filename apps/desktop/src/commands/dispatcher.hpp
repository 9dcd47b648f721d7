#pragma once
// The command dispatcher: matches a page call to one of the program's
// commands, fills the body's parameters, runs it and answers the page.
// Plain C++: it sees the host only through `Host` and the services it is
// handed.
//
// Adding a command is one table entry plus its body:
//
//   Result<MessagePage> get_messages(std::string channel_id,
//                                    std::optional<std::uint64_t> limit,
//                                    std::optional<std::string> before,
//                                    const WorkspaceDir& workspace);
//   disk_command<"get_messages", &get_messages, "channelId", "limit", "before">(),
//
// The keys name the JSON parameters in order; host-supplied parameters (the
// narrow ones a body uses: `HostEvents&`, `Managed&`, `StateDir`,
// `CallingWindow`, `Responder`, a service such as `overlay::OverlayService&`;
// see arguments.hpp) take no key. `async_command` runs the
// whole call, decoding included, on the async runtime; `disk_command` runs it
// on the host's one command thread, in arrival order with the other disk
// commands, so that no command that reads or writes files or the database
// holds up a window.
//
// A body returns what the page receives: nothing (null), any type the JSON
// layer writes (bool, text, `json::Value`, optional, list, record), or
// `std::expected<T, E>` whose error is sent as its text (`E` the program's
// `corvalen::Error`, a string, or a type with a `display_text(e)` found by
// lookup).
#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <exception>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <corvalen/json/shape.hpp>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

struct CommandEntry {
  std::string_view name;
  bool asynchronous;
  void (*run)(Host& host, const ProgramServices& services, const CommandCall& call);
  // Runs on the host's command thread, in arrival order with the others that
  // do; the reply reaches the page on the main thread all the same.
  bool on_command_thread = false;
  // The command's arguments and answer, for the pages' generated types:
  // {"args": [{"key", "type", "optional"}], "result": type} in the shapes of
  // corvalen/json/shape.hpp.
  json::Value (*describe)(json::ShapeBook& book) = nullptr;
};

// A command name as a template argument.
template <std::size_t N>
struct Name {
  char text[N]{};
  constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

class Dispatcher {
 public:
  Dispatcher(Host& host, std::span<const CommandEntry> table, ProgramServices services = {})
      : host_(host), table_(table), services_(services) {}

  // Whether the name is one of the table's (exact, case-sensitive). A known
  // call is answered before this returns, or by the task it was handed to.
  bool dispatch(CommandCall call);

 private:
  Host& host_;
  std::span<const CommandEntry> table_;
  ProgramServices services_;
};

// The program's commands.
std::span<const CommandEntry> command_table();

// ---- how a body's parameters and result are handled ----------------------------

template <class F>
struct Signature;
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Result = R;
  using Params = std::tuple<P...>;
};

template <class E>
std::string error_text(const E& error) {
  if constexpr (std::same_as<E, Error>) {
    return error.message;
  } else if constexpr (std::is_convertible_v<const E&, std::string_view>) {
    return std::string(std::string_view(error));
  } else {
    return display_text(error);
  }
}

template <class T>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

// A value that is already its reply's JSON text, in `text`, marked by a
// `Prewritten` member type: handed on as it is, since writing it again would
// copy it (a delete's list of every message left runs to megabytes).
template <class T>
concept PrewrittenJson = requires(T& value) {
  typename T::Prewritten;
  { value.text } -> std::same_as<std::string&>;
};

template <class R>
void answer(const CommandCall& call, R&& result) {
  using Result = std::remove_cvref_t<R>;
  if constexpr (IsExpected<Result>::value) {
    if (!result) return call.reject(error_text(result.error()));
    if constexpr (std::is_void_v<typename Result::value_type>) {
      call.resolve("null");
    } else if constexpr (PrewrittenJson<typename Result::value_type>) {
      call.resolve(std::move(result->text));
    } else {
      call.resolve(json::to_compact(*result));
    }
  } else {
    call.resolve(json::to_compact(result));
  }
}

template <class P>
inline constexpr bool kTakesKey = !HostSupplied<P>;

template <class Params>
inline constexpr bool kAnswersItself = false;
template <class... P>
inline constexpr bool kAnswersItself<std::tuple<P...>> = (std::derived_from<Plain<P>, Responder> ||
                                                          ...);

template <auto Body, Name CommandName, Name... Keys>
void run_command(Host& host, const ProgramServices& services, const CommandCall& call) {
  using Sig = Signature<decltype(Body)>;
  using Params = typename Sig::Params;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Which key each parameter reads: the JSON parameters take them in order.
    constexpr std::array<bool, sizeof...(I)> takes{kTakesKey<std::tuple_element_t<I, Params>>...};
    constexpr auto slot = [&] {
      std::array<std::size_t, sizeof...(I) + 1> s{};
      std::size_t next = 0;
      for (std::size_t i = 0; i < takes.size(); ++i) {
        s[i] = next;
        if (takes[i]) ++next;
      }
      s[takes.size()] = next;
      return s;
    }();
    static_assert(slot[sizeof...(I)] == sizeof...(Keys),
                  "one key for every JSON parameter of the body");
    [[maybe_unused]] constexpr std::array<std::string_view, sizeof...(Keys) + 1> keys{
        Keys.view()..., ""};
    ArgumentState state{host, services, call, std::nullopt};
    // Braced initialisation decodes the parameters in order.
    std::tuple<typename Argument<std::tuple_element_t<I, Params>>::Held...> held{
        Argument<std::tuple_element_t<I, Params>>::decode(state, keys[slot[I]])...};
    if (state.failure) return call.reject(*state.failure);
    try {
      if constexpr (kAnswersItself<Params>) {
        static_assert(std::is_void_v<typename Sig::Result>,
                      "a body with a Responder returns nothing");
        Body(Argument<std::tuple_element_t<I, Params>>::pass(std::get<I>(held))...);
      } else if constexpr (std::is_void_v<typename Sig::Result>) {
        Body(Argument<std::tuple_element_t<I, Params>>::pass(std::get<I>(held))...);
        call.resolve("null");
      } else {
        answer(call, Body(Argument<std::tuple_element_t<I, Params>>::pass(std::get<I>(held))...));
      }
    } catch (const std::exception& e) {
      call.reject(e.what());
    }
  }
  (std::make_index_sequence<std::tuple_size_v<Params>>());
}

// ---- how a command is described to the pages ----------------------------------

template <class R>
struct ReplyOf {
  using type = R;
};
template <class T, class E>
struct ReplyOf<std::expected<T, E>> {
  using type = T;
};

template <class P>
struct AnswerOf {
  using type = void;
};
template <class T>
struct AnswerOf<Answering<T>> {
  using type = T;
};

template <auto Body, Name... Keys>
json::Value describe_command(json::ShapeBook& book) {
  using Sig = Signature<decltype(Body)>;
  using Params = typename Sig::Params;
  constexpr std::array<std::string_view, sizeof...(Keys) + 1> keys{Keys.view()..., ""};
  json::Value::Array args;
  json::Value result = json::shape_of<typename ReplyOf<typename Sig::Result>::type>(book);
  std::size_t next = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using P = std::tuple_element_t<I, Params>;
          if constexpr (kTakesKey<P>) {
            args.push_back(json::Value::object({
                {"key", json::Value(keys[next++])},
                {"type", json::shape_of<Plain<P>>(book)},
                {"optional", json::Value(IsOptional<Plain<P>>::value)},
            }));
          } else if constexpr (std::derived_from<Plain<P>, Responder>) {
            static_assert(!std::same_as<Plain<P>, Responder>,
                          "a body that answers itself says what with Answering<T>");
            result = json::shape_of<typename AnswerOf<Plain<P>>::type>(book);
          }
        }(),
        ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Params>>());
  return json::Value::object({{"args", json::Value(std::move(args))}, {"result", result}});
}

template <Name CommandName, auto Body, Name... Keys>
constexpr CommandEntry command() {
  return {CommandName.view(), false, &run_command<Body, CommandName, Keys...>, false,
          &describe_command<Body, Keys...>};
}

// A command that touches the disk or the database.
template <Name CommandName, auto Body, Name... Keys>
constexpr CommandEntry disk_command() {
  return {CommandName.view(), false, &run_command<Body, CommandName, Keys...>, true,
          &describe_command<Body, Keys...>};
}

template <Name CommandName, auto Body, Name... Keys>
constexpr CommandEntry async_command() {
  return {CommandName.view(), true, &run_command<Body, CommandName, Keys...>, false,
          &describe_command<Body, Keys...>};
}

}  // namespace corvalen::desktop::commands
