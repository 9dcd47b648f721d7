/*
 * Checks, stores and re-inserts a saved copy of the page's first screen. keep_first_frame passes a
 * JSON frame through read_first_frame before writing it to the state directory, and
 * load_first_frame runs the same check on what it parses back, so an edited file meets the same
 * rules. The markup goes through MarkupReader, which walks it once with a stack of open elements
 * and gives up at the first thing it does not accept. inject_first_frame does no checking of its
 * own and expects a frame that came through read_first_frame.
 */
#include "commands/first_frame.hpp"

#include <corvalen/base/atomic_write.hpp>
#include <corvalen/base/io.hpp>
#include <corvalen/json/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

namespace corvalen::desktop::commands {
namespace {

constexpr std::string_view kFrameFile = "first-frame.json";

// The reads the page's first screen is drawn from. Each is run again, as the
// main window's page, while the next start waits for its HTML: nothing here
// may write or reach the network.
constexpr std::string_view kFrameCalls[] = {
    "get_settings_report",   "get_settings", "get_workspace", "get_profile",
    "get_channel_summaries", "get_channels", "get_messages"};

// Folds ASCII letters only and ignores the locale, so the bytes of a UTF-8 sequence pass through
// unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The white space HTML knows; vertical tab is not part of it. Tag and attribute boundaries depend
// on this set.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Compares exactly, case included, so tag names must be lowercased first, as MarkupReader::name
// does.
template <class Names>
bool one_of(std::string_view name, const Names& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// start_tag never pushes these outside svg, so an end tag for one finds no match there and is
// refused. "image" is listed because the HTML parser turns it into "img".
constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",    "embed", "hr",  "img",
                                      "input", "link", "meta", "source", "track", "wbr", "image"};

// What runs, loads another document, styles or rewrites the page around the
// frame, or is parsed as raw text (its contents would not be the markup this
// reader sees).
constexpr std::string_view kRefused[] = {
    "script", "iframe", "frame",  "frameset",    "object",    "embed",    "applet",
    "link",   "meta",   "base",   "style",       "template",  "noscript", "foreignobject",
    "html",   "head",   "body",   "xmp",         "plaintext", "noembed",  "noframes",
    "select", "math",   "portal", "fencedframe", "param"};

// HTML elements that end an open svg element when they start inside one.
constexpr std::string_view kLeavesSvg[] = {
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
    "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var",  "font"};

// Elements the parser closes for a new one of their kind, popping whatever
// stands between: nested only with the right element between them.
constexpr std::string_view kOnePerScope[] = {"a", "button", "nobr", "form"};

// Table elements and the parent each must have; anything else directly
// inside a table part would be moved out of it by the parser.
struct TablePart {
  std::string_view name;
  // Unused slots are empty views. They match no element, since a tag name read by name() has at
  // least one letter.
  std::array<std::string_view, 4> parents;
};
// The empty list of "table" is not consulted: start_is_allowed decides that name before it looks
// at parents.
constexpr std::array<TablePart, 10> kTableParts{{
    {"table", {}},
    {"caption", {"table"}},
    {"colgroup", {"table"}},
    {"col", {"colgroup", "table"}},
    {"thead", {"table"}},
    {"tbody", {"table"}},
    {"tfoot", {"table"}},
    {"tr", {"table", "thead", "tbody", "tfoot"}},
    {"td", {"tr"}},
    {"th", {"tr"}},
}};

const TablePart* table_part(std::string_view name) {
  for (const auto& part : kTableParts)
    if (part.name == name) return &part;
  return nullptr;
}

// Holds only table parts; text is allowed, any other element is not.
bool is_table_container(std::string_view name) {
  // "caption", "td" and "th" are left out because ordinary text and elements may stand in them.
  return name == "table" || name == "thead" || name == "tbody" || name == "tfoot" || name == "tr" ||
         name == "colgroup";
}

// An attribute value as the browser reads it (character references decoded,
// unknown named ones refused), without white space or control characters,
// case-folded: the form a "javascript:" or "data:" prefix is checked in.
std::optional<std::string> folded_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A numeric reference: "&#106;" and "&#x6a;" both become "j", so a scheme spelled with
    // references is compared in its decoded form.
    if (c == '&' && i + 1 < value.size() && value[i + 1] == '#') {
      std::size_t j = i + 2;
      const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
      if (hex) ++j;
      std::uint32_t code = 0;
      const std::size_t start = j;
      // Eight digits at most keep the number within 32 bits: the largest hex value is 0xffffffff,
      // the largest decimal one 99999999.
      while (j < value.size() && j - start < 8) {
        const char d = lower(value[j]);
        if (is_digit(d)) {
          code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d - '0');
        } else if (hex && d >= 'a' && d <= 'f') {
          code = code * 16 + static_cast<std::uint32_t>(d - 'a' + 10);
        } else {
          break;
        }
        ++j;
      }
      if (j == start) return std::nullopt;
      // A ninth digit, or a letter right after the number, is refused instead of deciding where
      // the reference ends. "&#106avascript:" fails here, while "&#106;avascript:" goes on and
      // folds to "javascript:".
      if (j < value.size() && (is_digit(value[j]) || is_alpha(value[j]))) return std::nullopt;
      if (j < value.size() && value[j] == ';') ++j;
      // Steps back by one because the loop adds one. For "&#106;" at index 0, j ends at 6 and i
      // becomes 5, so reading goes on at 6.
      i = j - 1;
      // Only ASCII can spell a scheme; anything else stands as one letter.
      c = code < 0x80 ? static_cast<char>(code) : '?';
    } else if (c == '&' && i + 1 < value.size() && is_alpha(value[i + 1])) {
      static constexpr std::pair<std::string_view, char> kNamed[] = {
          {"amp;", '&'},  {"lt;", '<'},    {"gt;", '>'},
          {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '}};
      const auto rest = value.substr(i + 1);
      const auto* named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                       [&](const auto& n) { return rest.starts_with(n.first); });
      // This also refuses a bare "&" before a letter, as in "?a=1&b=2"; written as "&amp;b=2" it
      // passes. The names are matched in lower case with their semicolon. A decoded "&" is not
      // decoded a second time.
      if (named == std::end(kNamed)) return std::nullopt;
      i += named->first.size();
      c = named->second;
    }
    // The cast matters where char is signed: without it, UTF-8 bytes above 0x7f would be negative
    // and dropped here. A tab inside "java script:" vanishes, so the prefix is still found.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) continue;
    out += lower(c);
  }
  return out;
}

// "javascript:" is looked for anywhere in the folded value, so a plain text that mentions it is
// refused too. "data:" counts only at the start, where "data:image/png" passes and
// "data:text/html" does not.
bool value_is_safe(std::string_view value) {
  const auto folded = folded_value(value);
  if (!folded) return false;
  if (folded->find("javascript:") != std::string::npos) return false;
  return !folded->starts_with("data:") || folded->starts_with("data:image/");
}

// Used for the names in `look.attributes`; names in the markup are read by MarkupReader::attribute
// instead. The empty check comes first because front() and begin() + 1 need a character.
bool valid_attribute_name(std::string_view name) {
  if (name.empty()) return false;
  const char first = name.front();
  if (!is_alpha(first) && first != '_' && first != ':') return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '_' || c == ':' || c == '.';
  });
}

// Takes the prefix in any case as the mark of an event handler, so "onclick" and "ONLOAD" match,
// and so does a harmless name that begins with "on".
bool starts_with_on(std::string_view name) {
  return name.size() >= 2 && lower(name[0]) == 'o' && lower(name[1]) == 'n';
}

// Each reading method starts at p_ and leaves it just past what it accepted. After a refusal p_
// and open_ stay as they were at that moment, so a reader is good for one call of safe(). The text
// is viewed, not copied, and must outlive the reader.
class MarkupReader {
 public:
  explicit MarkupReader(std::string_view text) : s_(text) {}

  // Needs every opened element closed by the end. "<div><p>a</p></div>" pushes div and p, pops
  // both and passes; "<div><p>a</div>" fails at the end tag because p is on top.
  bool safe() {
    // Browsers drop or replace a NUL depending on where it stands, so none is accepted.
    if (s_.find('\0') != std::string_view::npos) return false;
    while (p_ < s_.size()) {
      if (s_[p_] != '<') {
        if (!text_is_allowed()) return false;
        ++p_;
        continue;
      }
      // Comments must be tried first. Other "<!" and "<?" forms, and a bare "<" in text, fall
      // through to start_tag, where name() finds no letter and refuses them.
      if (s_.substr(p_).starts_with("<!--")) {
        if (!comment()) return false;
      } else if (p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
        if (!end_tag()) return false;
      } else if (!start_tag()) {
        return false;
      }
    }
    return open_.empty();
  }

 private:
  // Text directly in a table part is moved out of it by the parser; white
  // space stays.
  bool text_is_allowed() const {
    return open_.empty() || !is_table_container(open_.back()) || is_space(s_[p_]);
  }

  // Ends at the first "-->"; the forms a browser also ends a comment on
  // ("<!-->", "<!--->", "--!>") are refused, so both read the same comment.
  bool comment() {
    const std::size_t body = p_ + 4;
    const auto end = s_.find("-->", body);
    if (end == std::string_view::npos) return false;
    // The search starts after the four characters of "<!--", so a short form shows up as the first
    // characters of the contents: "<!-->x-->" gives ">x" and "<!--->x-->" gives "->x".
    const auto inside = s_.substr(body, end - body);
    if (inside.starts_with(">") || inside.starts_with("->") ||
        inside.find("--!>") != std::string_view::npos)
      return false;
    p_ = end + 3;
    return true;
  }

  // Returns the lowercased name and leaves p_ on the character after it. A name followed by
  // another character is refused whole: "a:b" does not become "a".
  std::optional<std::string> name() {
    if (p_ >= s_.size() || !is_alpha(s_[p_])) return std::nullopt;
    const std::size_t start = p_;
    while (p_ < s_.size() && (is_alpha(s_[p_]) || is_digit(s_[p_]) || s_[p_] == '-')) ++p_;
    if (p_ < s_.size() && !is_space(s_[p_]) && s_[p_] != '/' && s_[p_] != '>') return std::nullopt;
    return lowered(s_.substr(start, p_ - start));
  }

  void skip_space() {
    while (p_ < s_.size() && is_space(s_[p_])) ++p_;
  }

  // Closes the innermost element only, and takes nothing but white space between the name and ">".
  bool end_tag() {
    p_ += 2;
    auto tag = name();
    if (!tag) return false;
    skip_space();
    if (p_ >= s_.size() || s_[p_] != '>') return false;
    ++p_;
    if (open_.empty() || open_.back() != *tag) return false;
    open_.pop_back();
    return true;
  }

  // Searches the whole stack, since an element may sit several svg groups deep.
  bool in_svg() const { return std::find(open_.begin(), open_.end(), "svg") != open_.end(); }

  // Expects a lowercased tag that is not yet on open_. The refused list comes first so that it
  // holds inside svg as well; the table, list and one-per-scope rules apply only outside it.
  bool start_is_allowed(const std::string& tag) const {
    if (one_of(tag, kRefused)) return false;
    if (in_svg()) {
      // Inside svg, "title" is an svg element and not raw text.
      return !one_of(tag, kLeavesSvg);
    }
    // Outside svg a browser reads a title's contents as text up to its end tag, where this reader
    // would see tags.
    if (tag == "title") return false;
    if (!open_.empty() && is_table_container(open_.back()) && !table_part(tag)) return false;
    if (const TablePart* part = table_part(tag)) {
      if (part->name == "table") return open_.empty() || open_.back() != "table";
      // The parent must be the innermost open element. A "td" right inside "tr" passes; a "tr"
      // inside "div", or with nothing open, does not.
      return !open_.empty() && one_of(open_.back(), part->parents);
    }
    if (one_of(tag, kOnePerScope)) {
      // Looks at all open elements, not just the parent, so an "a" inside a "div" inside an "a" is
      // refused. Two links side by side pass, because the first is popped before the second
      // starts.
      return std::find(open_.begin(), open_.end(), tag) == open_.end();
    }
    // A new item closes the open one of its list, and all that stands
    // between; an item in a list of its own is fine.
    if (tag == "li" || tag == "dd" || tag == "dt") {
      // Walks outward from the innermost element. For a new "li", the stack ul, li, ul stops at
      // the inner ul and passes; ul, li, div reaches the open li and is refused.
      for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (*it == "ul" || *it == "ol" || *it == "menu" || *it == "dl") break;
        if (*it == "li" || *it == "dd" || *it == "dt") return false;
      }
    }
    return true;
  }

  // The element is judged before its attributes are read, against the stack without it. It is
  // pushed only when an end tag must follow.
  bool start_tag() {
    ++p_;
    auto tag = name();
    if (!tag || !start_is_allowed(*tag)) return false;
    bool self_closing = false;
    while (true) {
      skip_space();
      if (p_ >= s_.size()) return false;
      if (s_[p_] == '>') {
        ++p_;
        break;
      }
      if (s_.substr(p_).starts_with("/>")) {
        p_ += 2;
        self_closing = true;
        break;
      }
      // Every accepted attribute has a name of at least one character, so p_ moves on and the loop
      // ends. A lone "/" gives an empty name and is refused.
      if (!attribute(*tag)) return false;
    }
    // Comes before the self-closing rule so that "<br>" and "<br/>" are treated alike. Inside svg
    // these names get no such treatment and need an end tag or "/>".
    if (one_of(*tag, kVoid) && !in_svg()) return true;
    // Outside svg a browser ignores the slash, so "<div/>" would stay open there; it is refused.
    // "svg" is named separately because it is not yet on the stack.
    if (self_closing) return in_svg() || *tag == "svg";
    // A text box's contents are text up to its end tag, whatever they hold:
    // taken only where they hold no "<" (a serialized value never does), so
    // this reader and the browser end it at the same place.
    if (*tag == "textarea" && !in_svg()) {
      // p_ is just past the start tag's ">", and 11 is the length of "</textarea>". The element is
      // still pushed, and end_tag pops it as usual.
      const auto next = s_.find('<', p_);
      if (next == std::string_view::npos || lowered(s_.substr(next, 11)) != "</textarea>")
        return false;
    }
    open_.push_back(std::move(*tag));
    return true;
  }

  // Reads one attribute, with or without a value. `tag` must be lowercased; the attribute name is
  // folded only for the comparisons.
  bool attribute(std::string_view tag) {
    const std::size_t start = p_;
    while (p_ < s_.size() && !is_space(s_[p_]) && s_[p_] != '/' && s_[p_] != '>' && s_[p_] != '=') {
      const char c = s_[p_];
      if (c == '"' || c == '\'' || c == '<' || c == '`') return false;
      ++p_;
    }
    const auto attribute_name = s_.substr(start, p_ - start);
    if (attribute_name.empty() || starts_with_on(attribute_name)) return false;
    // A named picture or form is also a property of `document`, where it
    // would hide the one the page's scripts use.
    if ((tag == "img" || tag == "form" || tag == "image") && lowered(attribute_name) == "name")
      return false;
    skip_space();
    // No "=" means an attribute without a value. The space already skipped does no harm: in
    // "disabled checked", p_ now stands on the next name.
    if (p_ >= s_.size() || s_[p_] != '=') return true;
    ++p_;
    skip_space();
    if (p_ >= s_.size()) return false;
    std::string_view value;
    if (s_[p_] == '"' || s_[p_] == '\'') {
      // Only the same kind of quote ends the value, so the other kind, "<" and ">" may stand
      // inside it.
      const auto close = s_.find(s_[p_], p_ + 1);
      if (close == std::string_view::npos) return false;
      value = s_.substr(p_ + 1, close - p_ - 1);
      p_ = close + 1;
      // The next attribute must be set apart, as the browser would read it.
      if (p_ < s_.size() && !is_space(s_[p_]) && s_[p_] != '>' && s_[p_] != '/') return false;
    } else {
      const std::size_t value_start = p_;
      // "/" does not end an unquoted value: in "d=a/>" the value is "a/" and the tag is not
      // self-closing, as in HTML.
      while (p_ < s_.size() && !is_space(s_[p_]) && s_[p_] != '>') {
        const char c = s_[p_];
        if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') return false;
        ++p_;
      }
      value = s_.substr(value_start, p_ - value_start);
    }
    return value_is_safe(value);
  }

  std::string_view s_;
  std::size_t p_ = 0;
  std::vector<std::string> open_;
};

// Callers pass the rest of a sentence, such as "needs an object `look`", and always get a failure
// back.
Result<void> invalid(std::string what) {
  return fail(ErrorCode::Invalid, "the first frame " + std::move(what));
}

// `object` must already be known to be an object. Missing keys are not noticed here; the callers
// look up each one they need.
Result<void> only_keys(const json::Value& object, std::string_view where,
                       std::initializer_list<std::string_view> keys) {
  for (const auto& [key, value] : object.as_object()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      return invalid("has an unknown field `" + key + "` in " + std::string(where));
  }
  return {};
}

// An object whose every member passes `check`.
template <class Check>
Result<void> members(const json::Value* object, std::string_view where, Check check) {
  // A null pointer stands for a missing member and fails like a wrong type. An empty object
  // passes.
  if (!object || !object->is_object())
    return invalid("needs an object `" + std::string(where) + "`");
  for (const auto& [key, value] : object->as_object()) {
    if (!check(key, value))
      return invalid("has a bad entry `" + key + "` in " + std::string(where));
  }
  return {};
}

// Checks the shape only, not the calendar: ten characters, dashes at 4 and 7, digits elsewhere.
// The length is tested first so that those positions exist.
bool is_day(const json::Value* value) {
  if (!value || !value->is_string()) return false;
  const auto& day = value->as_string();
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  for (std::size_t i = 0; i < day.size(); ++i)
    if (i != 4 && i != 7 && !is_digit(day[i])) return false;
  return true;
}

// Both members must be there, though they may be empty. Their values need only be texts; the names
// under `attributes` are checked as well.
Result<void> check_look(const json::Value* look) {
  if (!look || !look->is_object()) return invalid("needs an object `look`");
  if (auto only = only_keys(*look, "look", {"attributes", "styles"}); !only) return only;
  if (auto attributes = members(look->find("attributes"), "look.attributes",
                                [](const std::string& name, const json::Value& value) {
                                  return value.is_string() && valid_attribute_name(name) &&
                                         !starts_with_on(name);
                                });
      !attributes)
    return attributes;
  return members(look->find("styles"), "look.styles",
                 [](const std::string&, const json::Value& value) { return value.is_string(); });
}

// Every key in the list is required, and the first one that fails gives the error. The list of
// languages may be empty.
Result<void> check_gate(const json::Value* gate) {
  if (!gate || !gate->is_object()) return invalid("needs an object `gate`");
  if (auto only =
          only_keys(*gate, "gate",
                    {"stored", "walked", "media", "day", "zone", "languages", "width", "height"});
      !only)
    return only;
  if (auto stored = members(gate->find("stored"), "gate.stored",
                            [](const std::string&, const json::Value& value) {
                              return value.is_string() || value.is_null();
                            });
      !stored)
    return stored;
  if (auto media =
          members(gate->find("media"), "gate.media",
                  [](const std::string&, const json::Value& value) { return value.is_bool(); });
      !media)
    return media;
  const json::Value* walked = gate->find("walked");
  if (!walked || !walked->is_bool()) return invalid("needs a true or false `gate.walked`");
  if (!is_day(gate->find("day"))) return invalid("needs a day YYYY-MM-DD in `gate.day`");
  const json::Value* zone = gate->find("zone");
  if (!zone || !zone->is_number()) return invalid("needs a number `gate.zone`");
  const json::Value* languages = gate->find("languages");
  if (!languages || !languages->is_array() ||
      !std::ranges::all_of(languages->as_array(),
                           [](const json::Value& l) { return l.is_string(); }))
    return invalid("needs a list of texts `gate.languages`");
  for (const char* side : {"width", "height"}) {
    const json::Value* size = gate->find(side);
    if (!size || !size->is_number())
      return invalid(std::string("needs a number `gate.") + side + "`");
  }
  return {};
}

std::string escaped_for_script(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool frame_call_allowed(std::string_view command) {
  return one_of(command, kFrameCalls);
}

bool markup_is_safe(std::string_view markup) {
  return MarkupReader(markup).safe();
}

// Stops at the first failure and copies each part into the frame only once it has passed, so a
// returned frame is complete.
Result<FirstFrame> read_first_frame(const json::Value& value) {
  // Carries the error over to the other result type. It reads error(), so it may be called with
  // failures only.
  const auto failed = [](Result<void> result) {
    return Result<FirstFrame>(std::unexpected(std::move(result.error())));
  };
  if (!value.is_object()) return failed(invalid("must be an object"));
  if (auto only = only_keys(value, "the frame", {"markup", "look", "gate", "calls"}); !only)
    return failed(std::move(only));
  FirstFrame frame;
  const json::Value* markup = value.find("markup");
  if (!markup || !markup->is_string()) return failed(invalid("needs a text `markup`"));
  // Comes before the markup is walked. Exactly 2097152 bytes are still accepted.
  if (markup->as_string().size() > kMaxFrameMarkup) return failed(invalid("markup is too long"));
  if (!markup_is_safe(markup->as_string()))
    return failed(invalid("markup holds what cannot be shown as it is"));
  frame.markup = markup->as_string();
  if (auto look = check_look(value.find("look")); !look) return failed(std::move(look));
  // The lookup cannot give null here: check_look has just refused a missing `look`. The same holds
  // for `gate` below.
  frame.look = *value.find("look");
  if (auto gate = check_gate(value.find("gate")); !gate) return failed(std::move(gate));
  frame.gate = *value.find("gate");

  const json::Value* calls = value.find("calls");
  if (!calls || !calls->is_array() || calls->as_array().empty() ||
      calls->as_array().size() > kMaxFrameCalls)
    return failed(invalid("needs 1 to " + std::to_string(kMaxFrameCalls) + " `calls`"));
  for (const auto& call : calls->as_array()) {
    if (!call.is_object()) return failed(invalid("has a call that is not an object"));
    if (auto only = only_keys(call, "a call", {"command", "args", "answer"}); !only)
      return failed(std::move(only));
    const json::Value* command = call.find("command");
    const json::Value* args = call.find("args");
    const json::Value* answer = call.find("answer");
    // `args` and `answer` have to be present but may be of any JSON type.
    if (!command || !command->is_string() || !args || !answer)
      return failed(invalid("has a call without `command`, `args` and `answer`"));
    if (!frame_call_allowed(command->as_string()))
      return failed(invalid("may not depend on `" + command->as_string() + "`"));
    frame.calls.push_back({command->as_string(), *args, *answer});
  }
  return frame;
}

// Looks for the first exact match of both texts, so a change to either tag in the page's HTML
// means the frame is no longer put in.
std::string inject_first_frame(std::string_view html, const FirstFrame& frame) {
  static constexpr std::string_view kHeadScript = "<script src=\"/first-frame.js\"></script>";
  static constexpr std::string_view kRoot = "<div id=\"root\">";
  const auto script_at = html.find(kHeadScript);
  const auto root_at = html.find(kRoot);
  if (script_at == std::string_view::npos || root_at == std::string_view::npos)
    return std::string(html);

  // Placed ahead of the head script because a script without defer or async runs as soon as it is
  // parsed and can reach only what stands before it.
  std::string data = "<script type=\"application/json\" id=\"returning-first-frame\">";
  data += escaped_for_script(
      json::to_compact(json::Value::object({{"look", frame.look}, {"gate", frame.gate}})));
  data += "</script>";
  std::string wrapper = "<div data-first-frame=\"returning\">";
  wrapper += frame.markup;
  wrapper += "</div>";

  std::string out(html);
  // The later place first, so the earlier one's offset still holds.
  const auto root_end = root_at + kRoot.size();
  // With the script at 100 and the root at 300, root_end is 315. The wrapper goes in at 315 first
  // and 100 still holds; the other order would push the root back by the length of `data`.
  if (root_end > script_at) {
    out.insert(root_end, wrapper);
    out.insert(script_at, data);
  } else {
    // Also taken when both offsets are equal. The wrapper is then inserted last at the same place
    // and so still comes directly after the root's opening tag.
    out.insert(script_at, data);
    out.insert(root_end, wrapper);
  }
  return out;
}

// Loading, keeping and removing all take the path from here, so they stay on the same file.
std::filesystem::path first_frame_path(const std::filesystem::path& state_dir) {
  return state_dir / kFrameFile;
}

std::optional<Result<FirstFrame>> load_first_frame(const std::filesystem::path& state_dir) {
  const auto path = first_frame_path(state_dir);
  std::error_code ec;
  // With an error code given, exists() does not throw; a path that cannot be examined counts as no
  // file.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  auto text = base::read_whole_file(path);
  if (!text) return Result<FirstFrame>(std::unexpected(std::move(text.error())));
  auto value = json::parse(*text);
  // Text that is not JSON is reported as Corrupt with the parser's message, while JSON of the
  // wrong shape comes back as Invalid from read_first_frame.
  if (!value) return Result<FirstFrame>(fail(ErrorCode::Corrupt, value.error().message));
  return read_first_frame(*value);
}

Result<void> keep_first_frame(json::Value frame, const StateDir& state_dir) {
  const auto path = first_frame_path(state_dir.path);
  if (frame.is_null()) {
    std::error_code ec;
    // Removing a file that is not there sets no error, so forgetting twice succeeds.
    std::filesystem::remove(path, ec);
    if (ec) return fail(ErrorCode::Io, "could not remove " + path.string() + ": " + ec.message());
    return {};
  }
  // The checked copy is used only for its verdict; the JSON handed in is what gets written.
  if (auto checked = read_first_frame(frame); !checked)
    return std::unexpected(std::move(checked.error()));
  return base::atomic_write_file(path, json::to_compact(frame));
}

}  // namespace corvalen::desktop::commands
