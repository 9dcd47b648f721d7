/*
 * Holds the outcome of a call as either a value or an error, with the names and calls of
 * std::expected. A failure is wrapped in unexpected, which converts to an expected of whatever
 * value type the function returns; a success is the plain value, or a default-made object for
 * void. The general form stores one of the two in a variant, and the void form keeps a flag beside
 * its error.
 */
#pragma once
// clang 14 cannot use libstdc++ 12's std::expected (its concepts support is too
// old), but the fuzzers are built with clang. This supplies the small part of
// std::expected that the project uses, only where the library lacks it.
#include <version>
#if defined(__cplusplus) && !defined(__cpp_lib_expected)
#include <expected>
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
 public:
  constexpr explicit unexpected(E e) : error_(std::move(e)) {}
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};
// Lets unexpected(error) take E from its argument, so callers need not spell out the error type.
template <class E>
unexpected(E) -> unexpected<E>;

// Index 0 is the value and index 1 the error. Access goes by index, not by type, so T and E may be
// the same type.
template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;
  constexpr expected() : data_(std::in_place_index<0>) {}
  // The first condition leaves copies and moves of expected to their own constructors; otherwise a
  // non-const expected could match this template better. The second keeps out arguments that T
  // cannot be built from.
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, expected> &&
           std::is_constructible_v<T, U>) constexpr expected(U&& v)
      : data_(std::in_place_index<0>, std::forward<U>(v)) {}
  // Implicit on purpose of use: "return std::unexpected(...)" has to convert to the function's
  // result type.
  template <class G>
  constexpr expected(unexpected<G> u) : data_(std::in_place_index<1>, std::move(u).error()) {}

  constexpr bool has_value() const noexcept { return data_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  // std::get throws std::bad_variant_access when the other side is held. The same goes for *, ->
  // and error() in this form.
  constexpr T& value() & { return std::get<0>(data_); }
  constexpr const T& value() const& { return std::get<0>(data_); }
  constexpr T&& value() && { return std::get<0>(std::move(data_)); }
  constexpr T& operator*() & { return std::get<0>(data_); }
  constexpr const T& operator*() const& { return std::get<0>(data_); }
  constexpr T&& operator*() && { return std::get<0>(std::move(data_)); }
  constexpr T* operator->() { return &std::get<0>(data_); }
  constexpr const T* operator->() const { return &std::get<0>(data_); }
  constexpr E& error() & { return std::get<1>(data_); }
  constexpr const E& error() const& { return std::get<1>(data_); }
  constexpr E&& error() && { return std::get<1>(std::move(data_)); }
  // Copies the stored value, so T must be copyable; the default is converted to T only on failure.
  template <class U>
  constexpr T value_or(U&& d) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(d));
  }

 private:
  std::variant<T, E> data_;
};

// A variant cannot hold void, so success is just the flag being true.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  constexpr expected() = default;
  template <class G>
  constexpr expected(unexpected<G> u) : error_(std::move(u).error()), ok_(false) {}
  constexpr bool has_value() const noexcept { return ok_; }
  constexpr explicit operator bool() const noexcept { return ok_; }
  constexpr void value() const {}
  constexpr void operator*() const noexcept {}
  constexpr E& error() & { return error_; }
  constexpr const E& error() const& { return error_; }
  constexpr E&& error() && { return std::move(error_); }

 private:
  // Exists on success too, so E needs a default constructor.
  E error_{};
  bool ok_ = true;
};

}  // namespace std
#endif
