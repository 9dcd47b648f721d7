/*
 * Removes secrets and account names from text and JSON before they go into a report. Text passes
 * through four steps in turn, each working on the previous one's output: header values, query
 * parameters, PEM blocks and home folder paths. JSON is walked in place, with values replaced
 * whole where their key names a secret and other strings sent through the text steps. Each
 * replacement is counted by kind in the caller's tally, and header, query, path and JSON values
 * that already are the placeholder are not counted again.
 */
#include "corvalen/report/redaction.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "corvalen/protocol/unicode.hpp"

namespace corvalen::report {
namespace {

// Names here and in kQueryNames must be lower-case ASCII, because they are compared with a
// lower-cased copy of the text.
constexpr std::array<std::string_view, 6> kHeaderNames{
    "authorization", "proxy-authorization", "x-api-key", "x-auth-token", "cookie", "set-cookie"};

constexpr std::array<std::string_view, 10> kQueryNames{
    "token", "access_token", "refresh_token", "api_key", "apikey",
    "sig",   "signature",    "password",      "secret",  "code"};

// The start of a home folder path and the character that ends the account name after it. Prefixes
// are matched with exact case, hence the two drive spellings below.
struct PathPrefix {
  std::string_view prefix;
  char separator;
};
constexpr std::array<PathPrefix, 4> kPathPrefixes{{
    {"C:\\Users\\", '\\'},
    {"c:\\users\\", '\\'},
    {"/home/", '/'},
    {"/Users/", '/'},
}};

// The 24 sensitive names with everything but letters and digits removed.
constexpr std::array<std::string_view, 24> kSensitiveNames{"authorization", "proxyauthorization",
                                                           "cookie",        "setcookie",
                                                           "password",      "passwd",
                                                           "pass",          "secret",
                                                           "token",         "accesstoken",
                                                           "refreshtoken",  "idtoken",
                                                           "session",       "sessionid",
                                                           "sessionid",     "apikey",
                                                           "apikey",        "privatekey",
                                                           "privatekey",    "clientsecret",
                                                           "credential",    "credentials",
                                                           "signature",     "bearer"};

// Changes only ASCII letters, so the copy keeps the length of the original and an offset found in
// one is valid in the other.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// at must not be beyond the end of text, or the subtraction would wrap to a huge number.
bool starts_at(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() && text.compare(at, word.size(), word) == 0;
}

void count(RedactionTally& tally, const char* kind) {
  auto& n = tally[kind];
  // Stops at the maximum instead of wrapping back to 0.
  if (n < UINT32_MAX) ++n;
}

// Writes the placeholder for a non-empty value, counting it unless the value
// already is the placeholder.
void replace_value(std::string& out, std::string_view value, RedactionTally& tally,
                   const char* kind) {
  out += kRedacted;
  if (value != kRedacted) count(tally, kind);
}

// Hides what follows a header name and ":" or "=", anywhere in the text and in any letter case.
// Name, separator and opening quote are kept, so the reader still sees which header was there.
std::string redact_headers(std::string_view text, RedactionTally& tally) {
  const std::string lower = ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::string_view matched;
    for (auto name : kHeaderNames) {
      if (starts_at(lower, i, name) && i + name.size() < text.size() &&
          (text[i + name.size()] == '=' || text[i + name.size()] == ':')) {
        matched = name;
        break;
      }
    }
    if (matched.empty()) {
      out += text[i++];  // names are ASCII, so byte steps never split a match
      continue;
    }
    // Just past the separator. Spaces and quotes after it are copied, so the value starts at its
    // first real character.
    std::size_t j = i + matched.size() + 1;
    out.append(text.substr(i, j - i));
    while (j < text.size() && (text[j] == ' ' || text[j] == '"')) out += text[j++];
    std::size_t end = j;
    // A space or ";" does not end the value: "Bearer abc" and "a=1; b=2" are each hidden as a
    // whole.
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != '"' &&
           text[end] != '&' && text[end] != ',')
      ++end;
    // A header without a value gets no placeholder and no count.
    if (end > j) replace_value(out, text.substr(j, end - j), tally, "authHeader");
    i = end;
  }
  return out;
}

// Hides the values of known parameters, looking only right after "?" or "&". The text need not be
// a valid address.
std::string redact_query(std::string_view text, RedactionTally& tally) {
  const std::string lower = ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '?' && c != '&') {
      out += c;
      ++i;
      continue;
    }
    std::string_view matched;
    for (auto name : kQueryNames) {
      // The "=" must follow the name directly, so "?token_type=x" is not taken for "token", and
      // "sig" does not stop "signature" from matching later in the list.
      if (starts_at(lower, i + 1, name) && i + 1 + name.size() < text.size() &&
          text[i + 1 + name.size()] == '=') {
        matched = name;
        break;
      }
    }
    if (matched.empty()) {
      out += c;
      ++i;
      continue;
    }
    const std::size_t j = i + 1 + matched.size() + 1;
    out.append(text.substr(i, j - i));
    std::size_t end = j;
    // Stopping at "&" lets the main loop see the next parameter. In "?token=abc&sig=xyz" the first
    // value runs from 7 to 10, and the scan resumes at the "&", so both are hidden.
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != ' ' &&
           text[end] != '"' && text[end] != '&' && text[end] != '\'')
      ++end;
    if (end > j) replace_value(out, text.substr(j, end - j), tally, "queryParam");
    i = end;
  }
  return out;
}

// Replaces each PEM block, from its BEGIN marker through the line end after its END marker, with
// one placeholder.
std::string redact_pem(std::string_view text, RedactionTally& tally) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kLineEnd = "-----\n";
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, begin - pos));
    count(tally, "privateKey");
    out += kRedacted;
    const std::size_t end = text.find(kEnd, begin);
    // Without a complete end marker the rest of the text is dropped, since a cut-off block may be
    // key material down to its last character.
    if (end == std::string_view::npos) return out;
    const std::size_t close = text.find(kLineEnd, end);
    if (close == std::string_view::npos) return out;
    pos = close + kLineEnd.size();
  }
}

bool ends_account_name(char32_t c) {
  return protocol::is_white_space(c) || c == '"' || c == '\'';
}

// Replaces the account name after each known home prefix: "/home/user1/notes" keeps "/home/" and
// "/notes" around the placeholder.
std::string redact_user_paths(std::string text, RedactionTally& tally) {
  for (const auto& [prefix, separator] : kPathPrefixes) {
    std::size_t pos = 0;
    for (;;) {
      const std::size_t at = text.find(prefix, pos);
      if (at == std::string::npos) break;
      const std::size_t start = at + prefix.size();
      std::size_t end = text.find(separator, start);
      // No separator follows, so the name runs to the next white space or quote, or to the end.
      // Invalid bytes count as part of the name.
      if (end == std::string::npos) {
        end = start;
        while (end < text.size()) {
          std::size_t next = end;
          bool valid;
          const char32_t c = protocol::decode_utf8(text, next, valid);
          if (valid && ends_account_name(c)) break;
          end = next;
        }
      }
      // There is no name to hide here. Moving past the prefix keeps the loop from finding the same
      // spot forever.
      if (end == start) {
        pos = start;
        continue;
      }
      if (std::string_view(text).substr(start, end - start) != kUserPlaceholder)
        count(tally, "userPath");
      text.replace(start, end - start, kUserPlaceholder);
      // The text may have changed length, so the search resumes right after the placeholder just
      // written.
      pos = start + kUserPlaceholder.size();
    }
  }
  return text;
}

// The name's alphabetic and numeric characters, each fully lower-cased.
std::string normalize_key(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    const std::size_t start = i;
    bool valid;
    const char32_t c = protocol::decode_utf8(name, i, valid);
    if (!valid) continue;
    // ASCII is handled directly; the ICU lookups below are needed only for other characters.
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z')
        out += static_cast<char>(c - 'A' + 'a');
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        out += static_cast<char>(c);
      continue;
    }
    const auto uc = static_cast<UChar32>(c);
    const auto type = u_charType(uc);
    const bool numeric =
        type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    // Letters and digits of other scripts stay in the key, so they count when it is compared with
    // the sensitive names.
    if (u_hasBinaryProperty(uc, UCHAR_ALPHABETIC) || numeric)
      out += protocol::to_lower(name.substr(start, i - start));
  }
  return out;
}

bool is_placeholder(const json::Value& v) {
  return v.is_string() && v.as_string() == kRedacted;
}

}  // namespace

// Applies the four text steps in order, adding what each finds to the tally.
std::string redact_text(std::string_view text, RedactionTally& tally) {
  if (text.empty()) return {};
  std::string s = redact_headers(text, tally);
  s = redact_query(s, tally);
  s = redact_pem(s, tally);
  return redact_user_paths(std::move(s), tally);
}

// True when the normalized name ends with a sensitive word or starts with one and has at most two
// more characters. "X-Api-Key" becomes "xapikey" and matches by its ending, "tokens" by its start;
// "tokenizer" has four characters too many. A name without letters or digits is not sensitive.
bool is_sensitive_key(std::string_view name) {
  const std::string k = normalize_key(name);
  if (k.empty()) return false;
  const std::string_view key(k);
  return std::any_of(kSensitiveNames.begin(), kSensitiveNames.end(), [&](std::string_view n) {
    return key.ends_with(n) || (key.starts_with(n) && key.size() <= n.size() + 2);
  });
}

// Redacts a JSON value in place, going down through arrays and objects.
void redact_json(json::Value& value, RedactionTally& tally) {
  switch (value.kind()) {
    case json::Value::Kind::String: {
      std::string redacted = redact_text(value.as_string(), tally);
      if (redacted != value.as_string()) value.as_string() = std::move(redacted);
      return;
    }
    case json::Value::Kind::Array:
      for (auto& item : value.as_array()) redact_json(item, tally);
      return;
    case json::Value::Kind::Object: {
      auto& members = value.as_object();
      const auto member = [&](std::string_view key) -> json::Value* {
        for (auto& [k, v] : members)
          if (k == key) return &v;
        return nullptr;
      };
      bool pair = false;
      // Catches secrets spelled as a pair, such as {"name": "Authorization", "value": "x"}, where
      // the key of the secret itself says nothing.
      for (std::string_view side : {"name", "key", "header", "field"}) {
        const json::Value* v = member(side);
        if (v && v->is_string() && is_sensitive_key(v->as_string())) {
          pair = true;
          break;
        }
      }
      if (pair) {
        // Whatever the value's type, it is replaced whole. This happens before the loop below,
        // which would otherwise judge it by the harmless key "value".
        for (std::string_view side : {"value", "val", "content"}) {
          json::Value* v = member(side);
          if (v && !is_placeholder(*v)) {
            *v = json::Value(kRedacted);
            count(tally, "namedPair");
          }
        }
      }
      for (auto& [k, v] : members) {
        // Under a sensitive key the whole value goes, nested objects included, so there is no need
        // to look inside it.
        if (is_sensitive_key(k)) {
          if (!is_placeholder(v)) {
            v = json::Value(kRedacted);
            count(tally, "key");
          }
        } else {
          redact_json(v, tally);
        }
      }
      return;
    }
    // Numbers, booleans and null hold no text to search.
    default:
      return;
  }
}

}  // namespace corvalen::report
