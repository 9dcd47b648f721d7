// The clock form, reading milliseconds and normalising stored time texts.
#include <gtest/gtest.h>

#include "corvalen/protocol/record_timestamps.hpp"
#include "corvalen/protocol/timestamps.hpp"

using namespace corvalen::protocol;

TEST(Timestamps, ClockForm) {
  // Repeated readings let different fractions come up, since the form changes with the fraction.
  for (int i = 0; i < 50; ++i) {
    const std::string now = now_rfc3339();
    // Twenty characters is the form without a fraction, as in 1970-01-01T00:00:00Z; stopping here
    // on a shorter text also protects the indexing below.
    ASSERT_GE(now.size(), 20u);
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
    EXPECT_EQ(now.find('+'), std::string::npos);
    if (auto dot = now.find('.'); dot != std::string::npos) {
      // Takes what lies between the dot and the final Z: in 1970-01-01T00:00:01.5Z the size is 22
      // and the dot is at 19, so 22 - 19 - 2 = 1 digit.
      const std::string fraction = now.substr(dot + 1, now.size() - dot - 2);
      EXPECT_GE(fraction.size(), 1u);
      EXPECT_LE(fraction.size(), 7u) << "100-nanosecond steps";
      // Trailing zeros are dropped, so a whole second has no dot at all and falls to the
      // 20-character branch.
      EXPECT_NE(fraction.back(), '0') << now;
    } else {
      EXPECT_EQ(now.size(), 20u);
    }
    EXPECT_EQ(normalize_timestamp(now), now) << "the clock form is already normal";
  }
}

TEST(Timestamps, Millis) {
  // Text that cannot be read gives 0, the same answer as 1970 itself, so a caller cannot tell the
  // two apart. Plain integers take an optional sign but no surrounding spaces. An offset is taken
  // away to reach UTC: 10:00:00-02:30 is 12:30:00Z, 9000000 ms after 10:00:00Z. Digits finer than
  // a millisecond are dropped.
  const std::pair<std::string, long long> cases[] = {
      {"1712345678901", 1712345678901},
      {"-5", -5},
      {"+7", 7},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {"12 ", 0},
      {" 12", 0},
      {"1970-01-01T00:00:01.5Z", 1500},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59.9995Z", 0},  // half a millisecond before 1970: toward zero
      {"1969-12-31T23:59:59.998Z", -2},
      {"2024-05-01t10:00:00.123456789123z", 1714557600123},
      {"2024-05-01T10:00:00-02:30", 1714566600000},
      {"2024-02-30T10:00:00Z", 0},
      {"2024-05-01T24:00:00Z", 0},
      {"2024-05-01T10:00:00", 0},
      {"2024-05-01T10:00:00.Z", 0},
      {"2024-05-01T10:00:00.123456789123Z", 1714557600123},
      {"2024-02-29T23:59:59.5Z", 1709251199500},
      {"2023-02-29T00:00:00Z", 0},
      {"2016-12-31T23:59:60Z", 1483228800000},  // a leap second reads as the next one
      {"2024-05-01T10:00:0xZ", 0},
      {"2024-05-01", 0},
      {"yesterday", 0},
  };
  for (const auto& [text, millis] : cases) EXPECT_TRUE(timestamp_millis(text) == millis) << text;

  // This is 2^127 - 1, the top of the signed 128-bit range. Both ends of the range must read with
  // the right sign, and one past the top gives 0 instead of wrapping.
  const std::string max = "170141183460469231731687303715884105727";
  EXPECT_TRUE(timestamp_millis(max) > 0);
  EXPECT_TRUE(timestamp_millis("-170141183460469231731687303715884105728") < 0);
  EXPECT_TRUE(timestamp_millis("170141183460469231731687303715884105728") == 0) << "out of range";
}

TEST(Timestamps, Normalize) {
  // Integers are taken as milliseconds and become UTC texts, while date-times keep a nonzero
  // offset and lose only trailing zeros and fraction digits past the ninth. Text that is neither
  // comes back unchanged, as does an integer whose year falls outside 0000 to 9999:
  // 253402300800000 would need a five-digit year.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "1970-01-01T00:00:00Z"},
      {"1500", "1970-01-01T00:00:01.5Z"},
      {"-1", "1969-12-31T23:59:59.999Z"},
      {"2024-05-01T10:00:00.500+02:00", "2024-05-01T10:00:00.5+02:00"},
      {"2024-05-01T10:00:00+00:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01t10:00:00.000-00:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.1234567891z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00-05:30", "2024-05-01T10:00:00-05:30"},
      {"", ""},
      {"free text", "free text"},
      {"2024-05-01", "2024-05-01"},
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
      {"-62167219200000", "0000-01-01T00:00:00Z"},
      {"-62167219200001", "-62167219200001"},  // one below year 0000
      {"253402300799999", "9999-12-31T23:59:59.999Z"},
      {"253402300800000", "253402300800000"},
  };
  for (const auto& [text, normal] : cases) EXPECT_EQ(normalize_timestamp(text), normal) << text;
}

TEST(Timestamps, RecordNormalisers) {
  MessageInfo m;
  m.sent_at = "1500";
  normalize_message_timestamps(m);
  EXPECT_EQ(m.sent_at, "1970-01-01T00:00:01.5Z");
  // An absent edit time must stay absent; filling it in would make an unedited message look
  // edited.
  EXPECT_FALSE(m.edited_at.has_value());
  m.edited_at = "0";
  normalize_message_timestamps(m);
  EXPECT_EQ(m.edited_at, "1970-01-01T00:00:00Z");

  ChannelInfo c;
  c.created_at = "0";
  normalize_channel_timestamps(c);
  EXPECT_EQ(c.created_at, "1970-01-01T00:00:00Z");
  ChannelRead r{"chn_1", "1500"};
  normalize_read_timestamp(r);
  EXPECT_EQ(r.last_read_at, "1970-01-01T00:00:01.5Z");

  UserProfile p;
  p.created_at = "0";
  // One entry has an empty time and one has a stored number, which shows that the whole list is
  // walked and that an empty time stays empty.
  p.sync = {{"s", "a", 1, "m", ""}, {"s", "b", 1, "m", "1500"}};
  normalize_profile_timestamps(p);
  EXPECT_EQ(p.created_at, "1970-01-01T00:00:00Z");
  EXPECT_EQ(p.updated_at, "");
  EXPECT_EQ(p.sync[0].last_synced_at, "");
  EXPECT_EQ(p.sync[1].last_synced_at, "1970-01-01T00:00:01.5Z");
}
