/*
 * Reads JSON text in a single forward pass, as a pull reader: peek names the next token from its
 * first character, and a take or begin method then consumes it. Containers are walked by calling
 * next_element or next_key until has is false, then the matching end method. The methods share the
 * cursor index_, the flags first_ and pending_colon_, the depth budget and error_, which keeps the
 * first failure. read_value builds a tree on top of these calls, while skip_value passes over a
 * value without building anything.
 */
#include <algorithm>
#include <charconv>
#include <cstring>

#include "corvalen/base/utf8.hpp"
#include "corvalen/json/reader.hpp"

namespace corvalen::json {

namespace {

// These messages carry no position; error_at appends the line and column.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kOutOfRange = "number out of range";
constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
constexpr std::string_view kControlChar =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Just the four whitespace characters of JSON; the locale has no say, as it would with isspace.
bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Encodes one code point in one to four bytes: E9 becomes C3 A9, and 1F600 becomes F0 9F 98 80.
// The caller must have ruled out surrogates, because they are not checked here.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Answers -1 for a character that is no hexadecimal digit, which hex4 tests for.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Keeps the first error and ignores later ones, so an outer method cannot cover up the real cause.
// It returns false in either case, so callers can return its result directly. The index must not
// exceed the text size.
bool TextReader::error_at(std::string_view text, std::size_t index) {
  if (error_) return false;
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error_ = invalid(std::string(text) + " at line " + std::to_string(line) + " column " +
                   std::to_string(index - line_start));
  return false;
}

bool TextReader::fail(std::string text) {
  return error_here(text);
}

// The result tells whether a character is left, so callers may read text_[index_] only after true.
bool TextReader::skip_whitespace() {
  while (index_ < text_.size() && is_space(text_[index_])) ++index_;
  return index_ < text_.size();
}

// next_key leaves the colon unread and sets pending_colon_; whichever call reads the value next
// consumes it here. The flag is cleared first, so the colon is not looked for twice.
bool TextReader::consume_colon() {
  pending_colon_ = false;
  if (!skip_whitespace()) return peek_error(kEofObject);
  if (text_[index_] != ':') return peek_error(kExpectedColon);
  ++index_;
  return true;
}

// Leaves the cursor on the token, so peeking again gives the same answer. One character decides
// the token: "nope" is reported as Null here and fails later in ident.
bool TextReader::peek(Token& token) {
  if (error_) return false;
  if (pending_colon_ && !consume_colon()) return false;
  if (!skip_whitespace()) return peek_error(kEofValue);
  switch (text_[index_]) {
    case 'n':
      token = Token::Null;
      return true;
    case 't':
    case 'f':
      token = Token::Bool;
      return true;
    case '"':
      token = Token::String;
      return true;
    case '[':
      token = Token::Array;
      return true;
    case '{':
      token = Token::Object;
      return true;
    case '-':
      token = Token::Number;
      return true;
    default:
      if (is_digit(text_[index_])) {
        token = Token::Number;
        return true;
      }
      return peek_error(kExpectedValue);
  }
}

bool TextReader::ident(std::string_view rest) {
  ++index_;  // the first letter was peeked
  for (char expected : rest) {
    if (index_ >= text_.size()) return error_here(kEofValue);
    // The cursor moves past the character before the test, so the error position includes the
    // mismatch.
    if (text_[index_++] != expected) return error_here(kExpectedIdent);
  }
  return true;
}

bool TextReader::take_null() {
  return ident("ull");
}

// The cursor must be on the t or f that peek saw. The result is set before the rest of the word is
// checked, so it means nothing when this returns false.
bool TextReader::take_bool(bool& out) {
  out = text_[index_] == 't';
  return ident(out ? "rue" : "alse");
}

bool TextReader::take_number(Number& out) {
  return scan_number(out, true);
}

// With `convert` false only the grammar is checked: a skipped number may be of
// any size, since nobody reads its value.
bool TextReader::scan_number(Number& out, bool convert) {
  const std::size_t start = index_;
  const bool negative = text_[index_] == '-';
  if (negative) ++index_;
  if (index_ >= text_.size()) return error_here(kEofValue);
  char first = text_[index_++];
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    // A leading zero must stand alone: 0 and 0.5 are fine, 01 is not.
    if (index_ < text_.size() && is_digit(text_[index_])) return peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (index_ < text_.size() && is_digit(text_[index_])) {
      auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      // Tests before multiplying, so the significand cannot wrap. For 18446744073709551615 the
      // last step compares 1844674407370955161 with the same limit and fits; with a final 6 the
      // limit is one lower and overflow is set. The remaining digits are still consumed, and the
      // number becomes a double.
      if (!overflow && significand > (UINT64_MAX - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++index_;
    }
  } else {
    return error_here(kInvalidNumber);
  }
  bool integer = true;
  if (index_ < text_.size() && text_[index_] == '.') {
    integer = false;
    ++index_;
    std::size_t digits = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    // At least one digit must follow the point, so "1." fails, as an early end if the text stops
    // there.
    if (index_ == digits) return peek_error(index_ < text_.size() ? kInvalidNumber : kEofValue);
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    integer = false;
    ++index_;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
    if (index_ >= text_.size()) return error_here(kEofValue);
    // The exponent likewise needs a digit after its optional sign.
    if (!is_digit(text_[index_++])) return error_here(kInvalidNumber);
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  if (integer && !overflow) {
    if (!negative) {
      out.cls = Number::Class::Unsigned;
      out.u = significand;
      return true;
    }
    // The bound is 2^63, the magnitude of the lowest signed value, which is one more than the
    // highest positive one.
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      out.cls = Number::Class::Negative;
      // Negates in unsigned arithmetic, because 2^63 has no positive signed form to negate: 5
      // becomes 2^64 - 5, which converts to -5, and 2^63 stays itself and converts to the lowest
      // value.
      out.i = static_cast<std::int64_t>(~significand + 1);
      return true;
    }
    // -0 and integers below the signed range are doubles.
  }
  out.cls = Number::Class::Float;
  // Without conversion out.d is left untouched, so a caller passing false must not read it.
  if (!convert) return true;
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  auto [ptr, ec] = std::from_chars(begin, end, out.d);
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal magnitude of the number.
    std::string_view num(begin + (negative ? 1 : 0),
                         static_cast<std::size_t>(end - begin) - (negative ? 1 : 0));
    // magnitude is the power of ten just above the first nonzero digit. 1e400 gives 400 + 1 = 401,
    // an overflow; 1e-400 gives -400 + 1 = -399, which becomes zero.
    long magnitude = 0;
    auto e = num.find_first_of("eE");
    std::string_view mantissa = num.substr(0, e);
    if (e != std::string_view::npos) {
      std::string_view exp = num.substr(e + 1);
      bool exp_negative = !exp.empty() && exp[0] == '-';
      if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.remove_prefix(1);
      long value = 0;
      // Clamping keeps a very long exponent from overflowing the long: 99999999999 ends as 100000.
      for (char c : exp) value = std::min(value * 10 + (c - '0'), 100000L);
      magnitude = exp_negative ? -value : value;
    }
    auto dot = mantissa.find('.');
    std::string_view int_part = mantissa.substr(0, dot);
    auto nonzero = int_part.find_first_not_of('0');
    if (nonzero != std::string_view::npos) {
      // Leading zeros do not count, so for 123.4 the integer part adds 3.
      magnitude += static_cast<long>(int_part.size() - nonzero);
    } else if (dot != std::string_view::npos) {
      auto frac = mantissa.substr(dot + 1);
      // With no nonzero integer digit, zeros after the point lower the magnitude: 0.001 subtracts
      // 2.
      magnitude -= static_cast<long>(frac.find_first_not_of('0'));
    }
    if (magnitude > 0) return error_here(kOutOfRange);
    // An underflow is accepted as zero and keeps its sign, so -1e-400 reads as -0.0.
    out.d = negative ? -0.0 : 0.0;
  }
  return true;
}

bool TextReader::hex4(std::uint16_t& out) {
  // index_ never passes the end here, so the subtraction cannot wrap. Moving to the end makes the
  // error point at the place where the text stops.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return error_here(kEofString);
  }
  // Reading stops at the first character that is not a hexadecimal digit, and
  // the error points there rather than past the four characters.
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(text_[index_++]);
    if (h < 0) return error_here(kInvalidEscape);
    value = value * 16 + static_cast<unsigned>(h);
  }
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Starts just after the backslash and appends the decoded character to out. Surrogates are
// accepted only as a pair, so what it appends is valid UTF-8.
bool TextReader::escape(std::string& out) {
  if (index_ >= text_.size()) return error_here(kEofString);
  char c = text_[index_++];
  switch (c) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return error_here(kInvalidEscape);
  }
  std::uint16_t n1;
  if (!hex4(n1)) return false;
  // A low surrogate cannot come first; it has meaning only after a high one.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error_here(kLoneSurrogate);
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    append_utf8(out, n1);
    return true;
  }
  for (char expected : {'\\', 'u'}) {
    if (index_ >= text_.size()) return error_here(kEofString);
    if (text_[index_++] != expected) return error_here(kEndOfHexEscape);
  }
  std::uint16_t n2;
  if (!hex4(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error_here(kLoneSurrogate);
  // Each half carries ten bits: D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600 in
  // hexadecimal. The largest pair gives 10FFFF, the end of Unicode.
  append_utf8(out, 0x10000 + ((static_cast<std::uint32_t>(n1) - 0xD800) << 10) +
                       (static_cast<std::uint32_t>(n2) - 0xDC00));
  return true;
}

// Reads the string whose opening quote is at index_. Skipped strings are not
// checked for UTF-8, since nobody looks at them.
bool TextReader::scan_string(std::string& out, bool validate) {
  ++index_;
  // Clearing here lets callers reuse one buffer, as next_key does with key_scratch_.
  out.clear();
  bool ascii = true;
  const char* data = text_.data();
  const std::size_t size = text_.size();
  for (;;) {
    std::size_t run = index_;
    // Ordinary bytes are gathered into a run and copied at once; a quote, a backslash or a control
    // character ends it.
    while (index_ < size) {
      auto c = static_cast<unsigned char>(data[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ascii &= c < 0x80;
      ++index_;
    }
    out.append(data + run, index_ - run);
    if (index_ >= size) return error_here(kEofString);
    char c = data[index_];
    if (c == '"') {
      ++index_;
      // Raw bytes are the sole source of bad UTF-8, so a string without high raw bytes skips the
      // check. The check covers the whole decoded text, once the closing quote is found.
      if (validate && !ascii && !base::is_valid_utf8(out)) return error_here(kInvalidUnicode);
      return true;
    }
    if (c == '\\') {
      ++index_;
      if (!escape(out)) return false;
      continue;
    }
    ++index_;
    return error_here(kControlChar);
  }
}

bool TextReader::take_string(std::string& out) {
  return scan_string(out, true);
}

// Takes one level from the depth budget, which the end methods give back through leave. This
// bounds the recursion of read_value, so deeply nested text ends in an error rather than a stack
// overflow. It runs before the bracket is consumed.
bool TextReader::enter() {
  if (--remaining_depth_ == 0) return peek_error(kRecursionLimit);
  return true;
}

bool TextReader::begin_array() {
  if (!enter()) return false;
  ++index_;
  first_ = true;
  return true;
}

// Moves to the next element and leaves the cursor on it, or on the closing bracket, which
// end_array must then consume. has is set only on success, so test the result first.
bool TextReader::next_element(bool& has) {
  if (error_) return false;
  if (!skip_whitespace()) return peek_error(kEofList);
  char c = text_[index_];
  if (c == ']') {
    has = false;
    return true;
  }
  // The first element has no comma before it. The flag is cleared before the element is read, so a
  // nested container may reuse it.
  if (first_) {
    first_ = false;
    has = true;
    return true;
  }
  if (c != ',') return peek_error(kExpectedListEnd);
  ++index_;
  if (!skip_whitespace()) return peek_error(kEofValue);
  if (text_[index_] == ']') return peek_error(kTrailingComma);
  has = true;
  return true;
}

bool TextReader::end_array() {
  ++index_;  // next_element saw the closing bracket
  leave();
  // All levels share first_. In [[],1] the empty inner array leaves it true, and without this
  // reset the outer array would not ask for the comma before 1.
  first_ = false;
  return true;
}

// Closes an array from which the caller wants no further elements. An extra element is an error
// here, not something to skip: after a comma, a closing bracket means a trailing comma, and
// anything else is reported as trailing characters.
bool TextReader::end_record_array(std::size_t) {
  if (error_) return false;
  if (!skip_whitespace()) return peek_error(kEofList);
  char c = text_[index_];
  if (c == ']') return end_array();
  if (c == ',') {
    ++index_;
    bool more = skip_whitespace();
    return peek_error(more && text_[index_] == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return peek_error(kTrailingCharacters);
}

bool TextReader::begin_object() {
  if (!enter()) return false;
  ++index_;
  first_ = true;
  return true;
}

// Finds the next key and stops before its colon. The key is a view into the text or into
// key_scratch_, which a later key may overwrite, nested ones included, so copy it before reading
// on if it must last.
bool TextReader::next_key(bool& has, std::string_view& key) {
  if (error_) return false;
  if (pending_colon_) {
    // The previous member's value was never read: only happens on misuse.
    if (!consume_colon() || !skip_value()) return false;
  }
  if (!skip_whitespace()) return peek_error(kEofObject);
  char c = text_[index_];
  if (c == '}') {
    has = false;
    return true;
  }
  if (first_) {
    first_ = false;
    if (c != '"') return peek_error(kKeyMustBeString);
  } else {
    if (c != ',') return peek_error(kExpectedObjectEnd);
    ++index_;
    if (!skip_whitespace()) return peek_error(kEofValue);
    c = text_[index_];
    if (c == '}') return peek_error(kTrailingComma);
    if (c != '"') return peek_error(kKeyMustBeString);
  }
  // Keys without escapes are handed out in place.
  std::size_t start = index_ + 1;
  std::size_t end = start;
  bool plain = true;
  while (end < text_.size()) {
    auto b = static_cast<unsigned char>(text_[end]);
    if (b == '"') break;
    // Escapes need decoding, control characters are errors and high bytes need the UTF-8 check, so
    // all three go to scan_string.
    if (b == '\\' || b < 0x20 || b >= 0x80) {
      plain = false;
      break;
    }
    ++end;
  }
  // An unterminated key also takes the slow path. index_ is still on the opening quote, so
  // scan_string starts over and reports the error itself.
  if (plain && end < text_.size()) {
    key = text_.substr(start, end - start);
    index_ = end + 1;
  } else {
    if (!scan_string(key_scratch_, true)) return false;
    key = key_scratch_;
  }
  has = true;
  pending_colon_ = true;
  return true;
}

bool TextReader::end_object() {
  ++index_;  // next_key saw the closing brace
  leave();
  first_ = false;
  return true;
}

// Fills `out`, which is null, in place: values are built where they will live.
bool TextReader::read_value(Value& out) {
  Token token;
  if (!peek(token)) return false;
  switch (token) {
    case Token::Null:
      return take_null();
    case Token::Bool:
      // emplace returns a reference to the new bool inside out, so the value is written straight
      // into the tree. After a failure out may hold a partial value, which parse discards.
      return take_bool(out.data_.emplace<bool>());
    case Token::Number: {
      Number n;
      if (!take_number(n)) return false;
      switch (n.cls) {
        case Number::Class::Unsigned:
          out.data_.emplace<std::uint64_t>(n.u);
          break;
        case Number::Class::Negative:
          out.data_.emplace<std::int64_t>(n.i);
          break;
        case Number::Class::Float:
          out.data_.emplace<double>(n.d);
          break;
      }
      return true;
    }
    case Token::String:
      return take_string(out.data_.emplace<std::string>());
    case Token::Array: {
      if (!begin_array()) return false;
      auto& items = out.data_.emplace<Value::Array>();
      bool has;
      while (next_element(has) && has) {
        if (!read_value(items.emplace_back())) return false;
      }
      // The loop ends both at the closing bracket and on a failure; error_ tells the two apart.
      if (error_) return false;
      return end_array();
    }
    case Token::Object: {
      if (!begin_object()) return false;
      auto& members = out.data_.emplace<Value::Object>();
      members.reserve(8);  // most records have a handful of members; saves regrowth
      bool sorted = true;
      bool has;
      std::string_view key;
      while (next_key(has, key) && has) {
        // Equal keys count as unsorted too, so duplicates reach normalize_members. For keys b, a,
        // b the second key clears the flag, and the result holds a and the last b.
        if (sorted && !members.empty() && !(members.back().first < key)) sorted = false;
        // The key is copied before the value is read, since a nested object may overwrite the
        // buffer behind the view.
        if (!read_value(members.emplace_back(std::string(key), Value()).second)) return false;
      }
      if (error_) return false;
      if (!sorted) normalize_members(members);
      return end_object();
    }
  }
  return false;
}

// Skips one well-formed value without looking at it, iteratively, so that any
// depth of nesting is accepted.
bool TextReader::skip_value() {
  if (error_) return false;
  if (pending_colon_ && !consume_colon()) return false;
  // The stack of open brackets lives on the heap and the depth budget is not touched, so nesting
  // uses no call stack. first_ is left alone as well, so the surrounding container goes on as
  // before.
  std::vector<char> open;
  std::string scratch;
  for (;;) {
    // A value starts here.
    if (!skip_whitespace()) return peek_error(kEofValue);
    char c = text_[index_];
    bool opened = false;
    switch (c) {
      case 'n':
        if (!take_null()) return false;
        break;
      case 't':
      case 'f': {
        bool b;
        if (!take_bool(b)) return false;
        break;
      }
      case '"':
        if (!scan_string(scratch, false)) return false;
        break;
      case '[':
      case '{':
        ++index_;
        open.push_back(c);
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          Number n;
          if (!scan_number(n, false)) return false;
          break;
        }
        return peek_error(kExpectedValue);
    }
    // After a value (or just inside a container): close containers or move on.
    bool first = opened;
    // Runs until the next value is due or nothing is open. In [[1],2] the inner bracket is closed,
    // then the comma is taken and the outer loop reads 2.
    for (;;) {
      if (open.empty()) return true;
      char kind = open.back();
      if (!skip_whitespace()) return peek_error(kind == '[' ? kEofList : kEofObject);
      c = text_[index_];
      if (c == (kind == '[' ? ']' : '}')) {
        ++index_;
        open.pop_back();
        // A container just closed is an item of its parent, so the parent now needs a comma or its
        // own end.
        first = false;
        continue;
      }
      if (!first) {
        if (c != ',') return peek_error(kind == '[' ? kExpectedListEnd : kExpectedObjectEnd);
        ++index_;
        if (!skip_whitespace()) return peek_error(kEofValue);
        c = text_[index_];
        if (c == ']' || c == '}') return peek_error(kTrailingComma);
      }
      // Inside an object the key and its colon are consumed here, without pending_colon_, so the
      // cursor lands on the value.
      if (kind == '{') {
        if (c != '"') return peek_error(kKeyMustBeString);
        if (!scan_string(scratch, false)) return false;
        if (!skip_whitespace()) return peek_error(kEofObject);
        if (text_[index_] != ':') return peek_error(kExpectedColon);
        ++index_;
      }
      break;
    }
  }
}

// Scalars are read in full so that the message can show them, and a malformed one reports its own
// syntax error instead. Arrays and objects are named by kind without being entered.
bool TextReader::invalid_type(std::string_view expected) {
  Token token;
  if (!peek(token)) return false;
  std::string found;
  switch (token) {
    case Token::Null:
      if (!take_null()) return false;
      found = "null";
      break;
    case Token::Bool: {
      bool b;
      if (!take_bool(b)) return false;
      found = describe_bool(b);
      break;
    }
    case Token::Number: {
      Number n;
      if (!take_number(n)) return false;
      found = n.describe();
      break;
    }
    case Token::String: {
      std::string s;
      if (!take_string(s)) return false;
      found = describe_string(s);
      break;
    }
    case Token::Array:
      found = "sequence";
      break;
    case Token::Object:
      found = "map";
      break;
  }
  return error_here(msg::invalid_type(found, expected));
}

// Accepts nothing but the closing brace, so a second member after a comma fails with "expected
// value".
bool TextReader::end_enum_object() {
  if (error_) return false;
  if (!skip_whitespace()) return error_here(kEofObject);
  if (text_[index_] != '}') return error_here(kExpectedValue);
  return end_object();
}

bool TextReader::finish() {
  if (error_) return false;
  // A true result means a character other than whitespace is left, which is an error after the
  // last value.
  if (skip_whitespace()) return peek_error(kTrailingCharacters);
  return true;
}

std::string Number::describe() const {
  switch (cls) {
    case Class::Unsigned:
      return describe_unsigned(u);
    case Class::Negative:
      return describe_signed(i);
    case Class::Float:
      return describe_float(d);
  }
  return {};
}

// Integers beyond 2^53 may lose their low digits: 9007199254740993 becomes 9007199254740992 under
// the usual rounding.
double Number::to_double() const {
  switch (cls) {
    case Class::Unsigned:
      return static_cast<double>(u);
    case Class::Negative:
      return static_cast<double>(i);
    case Class::Float:
      return d;
  }
  return 0;
}

}  // namespace corvalen::json
