/*
 * Runs the text, key-name and JSON redactors over small inputs and compares the result with the
 * exact text expected. The text and JSON redactors also fill a tally passed in by the caller, so
 * each check starts from a fresh one. Both are then run again on their own output, which must
 * change nothing and count nothing.
 */
#include <gtest/gtest.h>

#include "corvalen/report/redaction.hpp"

namespace corvalen::report {
namespace {

struct TextCase {
  std::string_view in;
  std::string_view out;
  // Expected number of replacements by kind. Hits of one kind add up, so "?sig=1&signature=2"
  // gives queryParam 2; an empty tally goes with input that must come back unchanged.
  RedactionTally counts;
};

TEST(Redaction, Texts) {
  const TextCase cases[] = {
      {"Authorization: Bearer abc.def\nnext",
       "Authorization: [redacted]\nnext",
       {{"authHeader", 1}}},
      {"proxy-authorization=xyz", "proxy-authorization=[redacted]", {{"authHeader", 1}}},
      {R"("authorization": "v")", R"("authorization": "v")", {}},
      {R"(authorization: "v" rest)", R"(authorization: "[redacted]" rest)", {{"authHeader", 1}}},
      {"Cookie: a=1; b=2\r\nx", "Cookie: [redacted]\r\nx", {{"authHeader", 1}}},
      {"Authorization : v", "Authorization : v", {}},
      {"xauthorization=v,w", "xauthorization=[redacted],w", {{"authHeader", 1}}},
      {"Authorization: [redacted]", "Authorization: [redacted]", {}},
      {"https://x/?TOKEN=abc&b=1", "https://x/?TOKEN=[redacted]&b=1", {{"queryParam", 1}}},
      {"?code=abc#section x", "?code=[redacted] x", {{"queryParam", 1}}},
      {"?sig=1&signature=2", "?sig=[redacted]&signature=[redacted]", {{"queryParam", 2}}},
      {"?tokens=1", "?tokens=1", {}},
      {"token=1", "token=1", {}},
      {"a\n-----BEGIN KEY-----\nxx\n-----END KEY-----\nb", "a\n[redacted]b", {{"privateKey", 1}}},
      {"a -----BEGIN KEY-----\r\nx\r\n-----END KEY-----\r\nb -----\nc",
       "a [redacted]c",
       {{"privateKey", 1}}},
      {"a -----BEGIN KEY----- x -----END KEY-----", "a [redacted]", {{"privateKey", 1}}},
      {"a -----BEGIN KEY----- no end", "a [redacted]", {{"privateKey", 1}}},
      {"C:\\Users\\player1\\AppData", "C:\\Users\\[user]\\AppData", {{"userPath", 1}}},
      {"C:/Users/player1/x", "C:/Users/[user]/x", {{"userPath", 1}}},
      {"C:\\USERS\\player1\\x", "C:\\USERS\\player1\\x", {}},
      {"C:\\Users\\player1 and D:\\data", "C:\\Users\\[user]\\data", {{"userPath", 1}}},
      {"at /home/player1", "at /home/[user]", {{"userPath", 1}}},
      {"/home/p\xc3\xa9\xe2\x80\x83rest", "/home/[user]\xe2\x80\x83rest", {{"userPath", 1}}},
      {"/home//x", "/home//x", {}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    RedactionTally tally;
    const std::string once = redact_text(c.in, tally);
    EXPECT_EQ(once, c.out) << c.in;
    EXPECT_EQ(tally, c.counts) << c.in;
    RedactionTally again;
    // The marker must not be taken for a new secret: "?code=[redacted] x" stays as it is and
    // leaves the second tally empty.
    EXPECT_EQ(redact_text(once, again), once) << c.in;
    EXPECT_TRUE(again.empty()) << c.in;
  }
}

TEST(Redaction, SensitiveNames) {
  // The sensitive word may end a longer name, so "bypass" counts through its last four letters.
  // Plurals, mixed case and a trailing non-ASCII letter do not hide it.
  for (auto name : {"X-Api-Key", "userPassword", "db_password", "bypass", "tokens", "Signatures",
                    "TOKEN", "session_id", "Pass\xc3\x96"})
    EXPECT_TRUE(is_sensitive_key(name)) << name;
  // A sensitive word at the start does not count when other letters follow it, as in "passport" or
  // "passwordHint".
  for (auto name : {"passport", "tokenizer", "passwordHint", "keyboard", "", "-_.", "name"})
    EXPECT_FALSE(is_sensitive_key(name)) << name;
}

TEST(Redaction, Json) {
  json::Value v = *json::parse(R"({
    "headers": [{"name": "Set-Cookie", "value": "a=b"}, {"name": 5, "key": "apiKey", "val": 1}],
    "password": {"nested": true},
    "secret": null,
    "token": "[redacted]",
    "passwordHint": "see /home/alice/x",
    "n": 3,
    "empty": [], "o": {}
  })");
  RedactionTally tally;
  redact_json(v, tally);
  // Members are written sorted by name, so the expected text does not follow the order of the
  // input.
  EXPECT_EQ(json::write_compact(v),
            R"({"empty":[],"headers":[{"name":"Set-Cookie","value":"[redacted]"},)"
            R"({"key":"apiKey","name":5,"val":"[redacted]"}],"n":3,"o":{},)"
            R"("password":"[redacted]","passwordHint":"see /home/[user]/x",)"
            R"("secret":"[redacted]","token":"[redacted]"})");
  // "password" and "secret" make the two keys, even though one holds an object and the other null;
  // "token" already holds the marker and is not counted. The pairs are "Set-Cookie" and "apiKey",
  // the latter found under "key" because "name" is a number there.
  EXPECT_EQ(tally, (RedactionTally{{"key", 2}, {"namedPair", 2}, {"userPath", 1}}));
  RedactionTally again;
  json::Value copy = v;
  redact_json(copy, again);
  EXPECT_EQ(copy, v);
  EXPECT_TRUE(again.empty());
}

}  // namespace
}  // namespace corvalen::report
