#include "shared_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vumak::signin {

void PrintTo(const SharedRecord& r, std::ostream* os) {
  *os << "{v " << int(r.v) << ", user_id \"" << r.user_id << "\", refresh_token \"" << r.refresh_token
      << "\", updated_at " << r.updated_at << "}";
}

namespace {

const std::string token16 = "abcdefghijklmnop";

TEST(SharedRecordRules, NewChecksEachField) {
  const struct {
    std::string user_id;
    std::string refresh_token;
    bool valid;
  } cases[] = {
      {"user-1", token16, true},
      {std::string(64, 'u'), token16, true},
      {std::string(65, 'u'), token16, false},
      {"", token16, false},
      {"A_z-09", token16, true},
      {"a.b", token16, false},
      {"a b", token16, false},
      {"\xC3\xA9", token16, false},  // a letter, but not ASCII
      {"u", std::string(4096, 'T'), true},
      {"u", std::string(4097, 'T'), false},
      {"u", std::string(15, 'T'), false},
      {"u", "+-./=_~0123456789", true},
      {"u", "abcdefghijklmno p", false},
      {"u", "abcdefghijklmno%", false},
      {"u", "abcdefghijklmno\x80", false},
      {"u", "abcdefghijklmno\"", false},
  };
  for (const auto& c : cases) {
    const auto record = shared_record_new(c.user_id, c.refresh_token);
    EXPECT_EQ(record.has_value(), c.valid) << c.user_id << " / " << c.refresh_token;
  }
}

TEST(SharedRecordRules, NewStampsVersionAndTime) {
  const std::int64_t before = now_millis();
  const auto record = shared_record_new("u", token16);
  const std::int64_t after = now_millis();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 1);
  EXPECT_EQ(record->user_id, "u");
  EXPECT_EQ(record->refresh_token, token16);
  EXPECT_GE(record->updated_at, before);
  EXPECT_LE(record->updated_at, after);
  EXPECT_GT(before, 1'600'000'000'000);  // the wall clock, in milliseconds
}

TEST(SharedRecordRules, TokenChars) {
  EXPECT_TRUE(token_chars_valid(""));
  EXPECT_TRUE(token_chars_valid("AZaz09+-./=_~"));
  for (const std::string& bad : std::initializer_list<std::string>{" ", "%", "!", ",", "\t", std::string(1, '\0'), "\x7F", "\xC3\xA9"}) {
    EXPECT_FALSE(token_chars_valid("a" + bad)) << bad;
  }
}

TEST(SharedRecordText, ExactForm) {
  const SharedRecord record{.v = 1, .user_id = "user-1", .refresh_token = "ab+/=~cdefghijklmn", .updated_at = 1700000000123};
  EXPECT_EQ(shared_record_to_json(record),
            R"({"v":1,"user_id":"user-1","refresh_token":"ab+/=~cdefghijklmn","updated_at":1700000000123})");
  SharedRecord negative = record;
  negative.updated_at = -5;
  EXPECT_EQ(shared_record_to_json(negative), R"({"v":1,"user_id":"user-1","refresh_token":"ab+/=~cdefghijklmn","updated_at":-5})");
  // Texts outside the rules are still written as JSON strings.
  SharedRecord odd = record;
  odd.v = 7;
  odd.user_id = "q\"b\\s\b\t\n\f\r\x01\x1F/\xC3\xA9";
  odd.updated_at = 0;
  EXPECT_EQ(shared_record_to_json(odd),
            "{\"v\":7,\"user_id\":\"q\\\"b\\\\s\\b\\t\\n\\f\\r\\u0001\\u001f/\xC3\xA9\","
            "\"refresh_token\":\"ab+/=~cdefghijklmn\",\"updated_at\":0}");
}

TEST(SharedRecordText, WrittenTextReadsBack) {
  const auto record = shared_record_new("u_1", std::string(4096, '~'));
  ASSERT_TRUE(record);
  EXPECT_EQ(read_shared_record_text(shared_record_to_json(*record)), record);
}

SharedRecord rec(std::int64_t updated_at) {
  return SharedRecord{.v = 1, .user_id = "u1", .refresh_token = token16, .updated_at = updated_at};
}

TEST(SharedRecordText, ReaderForms) {
  const std::optional<SharedRecord> none;
  const struct {
    std::string text;
    std::optional<SharedRecord> expected;
  } cases[] = {
      // Objects.
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":42})", rec(42)},
      {R"({"updated_at":42,"refresh_token":"abcdefghijklmnop","user_id":"u1","v":1})", rec(42)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", rec(0)},
      {R"({"x":[1,{"v":2,"v":3}],"v":1,"y":null,"user_id":"u1","y":"again","refresh_token":"abcdefghijklmnop"})", rec(0)},
      {" \t\r\n{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"abcdefghijklmnop\"} \t\r\n", rec(0)},
      {R"({"v":1,"user_id":"\u0075\u0031","refresh_token":"abcdefghijklmn\/p"})",
       SharedRecord{.v = 1, .user_id = "u1", .refresh_token = "abcdefghijklmn/p", .updated_at = 0}},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":9223372036854775807})",
       rec(INT64_MAX)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":-9223372036854775808})",
       rec(INT64_MIN)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":-0})", rec(0)},
      // Other members are skipped whatever valid JSON they hold, even what a double cannot hold.
      {R"({"x":1e999,"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", rec(0)},
      {R"({"v":1,"x":[-1E+400,{"y":1e999}],"user_id":"u1","refresh_token":"abcdefghijklmnop"})", rec(0)},
      {R"({"v":1,"user_id":"u1","x":1)" + std::string(400, '0') + R"(,"refresh_token":"abcdefghijklmnop"})",
       rec(0)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x":1e-999})", rec(0)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x":"\ud800 \udc00\ud83d\ude00"})", rec(0)},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x\udfff":"1e999"})", rec(0)},
      {R"([1,"u1","abcdefghijklmnop",5,1e999])", none},
      // Arrays.
      {R"([1,"u1","abcdefghijklmnop"])", rec(0)},
      {R"([1,"u1","abcdefghijklmnop",-7])", rec(-7)},
      {R"([1,"u1","abcdefghijklmnop",7,8])", none},
      {R"([1,"u1"])", none},
      {R"([])", none},
      {R"([1,"u1","abcdefghijklmnop",null])", none},
      {R"([1,"u1","abcdefghijklmnop",[7]])", none},
      {R"(["1","u1","abcdefghijklmnop"])", none},
      // Missing, duplicate and mistyped members.
      {R"({"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1"})", none},
      {R"({"v":1,"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":1,"updated_at":1})", none},
      {R"({"v":"1","user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1.0,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":true,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":[1],"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":5,"refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":{},"refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":null})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":null})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":1.5})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":1e3})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":1e999})", none},
      {R"({"v":1e999,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1\ud800","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x":1e999x})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x":01e999})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","x":"\ud80"})", none},
      // Numbers out of their range.
      {R"({"v":256,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":-1,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":9223372036854775808})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop","updated_at":-9223372036854775809})", none},
      // Readable, but breaking a field rule.
      {R"({"v":2,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":0,"user_id":"u1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u.1","refresh_token":"abcdefghijklmnop"})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"short"})", none},
      // Not one JSON value.
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop"}x)", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop"} {})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop",})", none},
      {R"({"v":1,"user_id":"u1","refresh_token":"abcdefghijklmnop")", none},
      {"\xEF\xBB\xBF{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"abcdefghijklmnop\"}", none},
      {"{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"abcdefghijklmno\xFF\"}", none},
      {"null", none},
      {"", none},
      {"   ", none},
      {"{}", none},
      {"1", none},
      {R"("text")", none},
  };
  for (const auto& c : cases) EXPECT_EQ(read_shared_record_text(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vumak::signin
