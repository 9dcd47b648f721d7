// Envelope frames: the hello byte for byte, the writer's absent fields, and the
// strict reader's table of edge cases with the reader's own texts.
#include <gtest/gtest.h>

#include "corvalen/connect/envelope.hpp"

namespace json = corvalen::json;
using namespace corvalen::connect;

namespace {

// Compares the whole text, so a moved member, an added space or a newly written default breaks it.
// The envelope's own members come in the fixed order v, kind, payload, while those inside the
// payload are sorted by key. The hello has no auth and no resume here, and neither appears, not
// even as null.
TEST(Hello, IsWrittenByteForByteWithSortedMembers) {
  auto hello =
      hello_envelope("0.1.0", "alpha.test", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
  EXPECT_EQ(write_envelope(hello),
            R"({"v":1,"kind":"hello","payload":{"client":{"name":"corvalen","platform":"linux",)"
            R"("version":"0.1.0"},"clientCaps":[],"identityChallenge":{"name":"alpha.test",)"
            R"("nonce":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},"protocolVersions":[1]}})");
}

// Sorting applies to object keys only: auth comes first and resume last, and inside a cursor seq
// precedes stream although the stream is given first. Arrays keep the order they were given, so
// typing stays ahead of binaryCodec.
TEST(Hello, EveryMemberSortsByKeyIncludingResume) {
  HelloPayload hello{.protocol_versions = {1, 2},
                     .client_caps = {ClientCapability::Typing, ClientCapability::BinaryCodec},
                     .auth = "token",
                     .resume = ResumeState{"s1", {{"chat", 7}}},
                     .client = {"corvalen", "1", "linux"}};
  EXPECT_EQ(json::write_compact(hello_to_json(hello)),
            R"({"auth":"token","client":{"name":"corvalen","platform":"linux","version":"1"},)"
            R"("clientCaps":["typing","binaryCodec"],"protocolVersions":[1,2],)"
            R"("resume":{"cursors":[{"seq":7,"stream":"chat"}],"session":"s1"}})");
}

TEST(EnvelopeWriter, LeavesOutAbsentFieldsAndKeepsNullPayload) {
  EXPECT_EQ(write_envelope({.v = 3, .kind = EnvelopeKind::Ack, .payload = nullptr}),
            R"({"v":3,"kind":"ack","payload":null})");
  // The seq is 2^64 - 1, the largest value a u64 holds. It must come out with every digit, which a
  // path through a signed integer or a double would not manage.
  EXPECT_EQ(
      write_envelope({.v = 1,
                      .kind = EnvelopeKind::Event,
                      .id = "i",
                      .stream = "s",
                      .seq = 18446744073709551615u,
                      .payload = json::Value::object({})}),
      R"({"v":1,"kind":"event","id":"i","stream":"s","seq":18446744073709551615,"payload":{}})");
}

// One input and its expected outcome. A null error differs from an empty one: the text is still
// read, but the loop does not compare the result.
struct ReadCase {
  const char* text;
  const char* error;  // empty: reads
};

// Part of a message that is compared whole, so the order and the backquotes matter as much as the
// names.
const std::string kKinds =
    "one of `req`, `res`, `event`, `ack`, `ping`, `pong`, `hello`, `welcome`, `identity`, `error`";

// Columns count from 1. In the duplicate case the second "v" fills columns 8 to 10 and the error
// names 10, its closing quote; 70000 fills 6 to 10 and is reported at its last digit. A missing
// field is reported one column before the closing brace. The array form is positional: v, kind,
// id, stream, seq, payload, which is why a map in fifth place is refused as a u64.
TEST(EnvelopeReader, AcceptsAndRefusesAsTheTableSays) {
  const std::vector<ReadCase> cases = {
      {R"({"v":1,"kind":"welcome","payload":{}})", ""},
      {R"(  {"payload":null,"kind":"hello","v":65535,"id":null,"extra":[1,[2]]} )", ""},
      {R"({"v":1,"kind":{"ping":null},"payload":1})", ""},
      {R"([1,"ping",null,null,null,{}])", ""},
      {R"([1,"ping",null,null,null])",
       "invalid length 5, expected struct Envelope with 6 elements at line 1 column 24"},
      {R"([1,"ping",null,null])",
       "invalid length 4, expected struct Envelope with 6 elements at line 1 column 19"},
      {R"([1,"ping",null,null,{}])", "invalid type: map, expected u64 at line 1 column 20"},
      {R"([1,"ping",null,null,null,{},7])", "trailing characters at line 1 column 29"},
      {R"({"v":1,"kind":"hello"})", "missing field `payload` at line 1 column 21"},
      {R"({"payload":{}})", "missing field `v` at line 1 column 13"},
      {R"({"v":1,"payload":{}})", "missing field `kind` at line 1 column 19"},
      {R"({"v":1,"v":2,"kind":"hello","payload":{}})", "duplicate field `v` at line 1 column 10"},
      {R"({"v":70000,"kind":"hello","payload":{}})",
       "invalid value: integer `70000`, expected u16 at line 1 column 10"},
      {R"({"v":-1,"kind":"hello","payload":{}})",
       "invalid value: integer `-1`, expected u16 at line 1 column 7"},
      {R"({"v":1,"kind":"Hello","payload":{}})", nullptr},  // unknown variant, checked below
      {R"({"v":1,"kind":"hello","seq":-3,"payload":{}})",
       "invalid value: integer `-3`, expected u64 at line 1 column 30"},
      {R"({"v":1,"kind":"hello","id":5,"payload":{}})",
       "invalid type: integer `5`, expected a string at line 1 column 28"},
      {R"("hello")", "invalid type: string \"hello\", expected struct Envelope at line 1 column 7"},
      {R"({"v":1,"kind":"hello","payload":{}} x)", "trailing characters at line 1 column 37"},
  };
  // The null check has to come before the dereference. The streamed read.error() is evaluated only
  // when the expectation fails, that is, when there is an error to read. In the refusing branch
  // "(read)" stands in for a message, so an unexpected success shows up as a mismatch.
  for (const auto& c : cases) {
    auto read = read_envelope(c.text);
    if (c.error == nullptr) continue;
    if (*c.error == '\0')
      EXPECT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    else
      EXPECT_EQ(read ? std::string("(read)") : read.error().message, c.error) << c.text;
  }
  auto unknown = read_envelope(R"({"v":1,"kind":"Hello","payload":{}})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message,
            "unknown variant `Hello`, expected " + kKinds + " at line 1 column 21");
}

TEST(EnvelopeReader, NullFieldsAreAbsentAndNullPayloadIsPresent) {
  auto read = read_envelope(R"({"v":1,"kind":"res","id":null,"stream":"s","payload":null})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, EnvelopeKind::Res);
  EXPECT_FALSE(read->id);
  EXPECT_EQ(read->stream, "s");
  EXPECT_FALSE(read->seq);
  EXPECT_TRUE(read->payload.is_null());
  // Writing back what was read drops the null id, since it became an absent field, but keeps the
  // null payload.
  EXPECT_EQ(write_envelope(*read), R"({"v":1,"kind":"res","stream":"s","payload":null})");
}

TEST(EnvelopeReader, NestingIsBoundedAt127Levels) {
  // Puts the given number of nested empty arrays in the payload. With 126 the total is 127 levels
  // and is read; with 127 it is 128 and is refused.
  auto nested = [](std::size_t arrays) {
    return R"({"v":1,"kind":"event","payload":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}";
  };
  // The envelope itself is the first level.
  EXPECT_TRUE(read_envelope(nested(126)));
  auto deep = read_envelope(nested(127));
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().message.starts_with("recursion limit exceeded")) << deep.error().message;
}

}  // namespace
