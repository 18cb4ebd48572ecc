/*
 * Checks how a command's arguments are read from a payload: which kinds of JSON value a reader
 * takes, and the exact error text when it refuses. A test makes a payload from JSON text, a JSON
 * value or raw bytes, wraps it with a command name in an Args, then compares the value or error
 * that comes back. For the optional readers tested, null and an absent key both give an empty
 * optional; the required readers refuse both, with different texts. Texts are compared whole, so
 * rewording a message in the reader means changing it here too.
 */
#include "vumak/shell/args.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace vumak::shell {
namespace {

// Fits key `k` of command `cmd` alone; tests that use other names spell the whole text out.
const std::string prefix = "invalid args `k` for command `cmd`: ";

// Malformed JSON fails in the parse, before a reader is reached, so a typo in a test's text does
// not show up as an Args error.
Payload args(const char* json) { return Payload::from_json(Json::parse(json)); }

TEST(Args, RequiredText) {
  struct Case {
    const char* payload;
    std::optional<std::string> value;  // else the error
    std::string error;
  };
  // An empty string is a value, not a missing key, and `K` does not match `k`. Null counts as
  // present, so it gives a type error rather than the missing-key text.
  for (const Case& c : {
           Case{R"({"k":"v"})", "v", ""},
           Case{R"({"k":""})", "", ""},
           Case{R"({})", std::nullopt, prefix + "command cmd missing required key k"},
           Case{R"({"K":"v"})", std::nullopt, prefix + "command cmd missing required key k"},
           Case{R"({"k":null})", std::nullopt,
                prefix + "invalid type: expected a string, found null"},
           Case{R"({"k":5})", std::nullopt,
                prefix + "invalid type: expected a string, found a number"},
           Case{R"({"k":true})", std::nullopt,
                prefix + "invalid type: expected a string, found a boolean"},
           Case{R"({"k":["v"]})", std::nullopt,
                prefix + "invalid type: expected a string, found an array"},
           Case{R"({"k":{}})", std::nullopt,
                prefix + "invalid type: expected a string, found an object"},
           // A payload that is no object holds no keys.
           Case{R"(["v"])", std::nullopt, prefix + "command cmd missing required key k"},
       }) {
    const Payload payload = args(c.payload);
    auto got = Args("cmd", payload).required_text("k");
    // The ASSERTs end the test before a result is read from the wrong side: `*got` on an error, or
    // `error()` on a value, would be undefined behaviour.
    if (c.value) {
      ASSERT_TRUE(got.has_value()) << c.payload << ": " << got.error();
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got.has_value()) << c.payload;
      EXPECT_EQ(got.error(), c.error) << c.payload;
    }
  }
}

TEST(Args, OptionalText) {
  const Payload payload = args(R"({"s":"x","n":null,"b":false})");
  const Args a("cmd", payload);
  EXPECT_EQ(a.optional_text("s").value(), "x");
  // Null and an absent key cannot be told apart by the caller of an optional reader.
  EXPECT_EQ(a.optional_text("n").value(), std::nullopt);
  EXPECT_EQ(a.optional_text("absent").value(), std::nullopt);
  // False is not taken for absence: a value of the wrong kind is an error for an optional reader
  // too.
  EXPECT_EQ(a.optional_text("b").error(),
            "invalid args `b` for command `cmd`: invalid type: expected a string, found a boolean");
}

TEST(Args, OptionalNumbersTakeEveryJsonNumber) {
  const Payload payload =
      args(R"({"i":2,"neg":-3,"f":1.5,"big":1e300,"tiny":-1e300,"n":null,"s":"1","b":true,
               "a":[1],"o":{}})");
  const Args a("cmd", payload);
  EXPECT_EQ(a.optional_f64("i").value(), 2.0);
  EXPECT_EQ(a.optional_f64("neg").value(), -3.0);
  EXPECT_EQ(a.optional_f64("f").value(), 1.5);
  EXPECT_EQ(a.optional_f64("big").value(), 1e300);
  EXPECT_EQ(a.optional_f64("n").value(), std::nullopt);
  EXPECT_EQ(a.optional_f64("absent").value(), std::nullopt);
  // 1.5 has an exact binary form, so narrowing it to float loses nothing and plain equality holds.
  EXPECT_EQ(a.optional_f32("f").value(), 1.5f);
  // Beyond float's range: the nearest finite value.
  EXPECT_EQ(a.optional_f32("big").value(), FLT_MAX);
  // The sign is kept: -1e300 lies far below -FLT_MAX, about -3.4e38, and becomes that limit
  // instead of minus infinity.
  EXPECT_EQ(a.optional_f32("tiny").value(), -FLT_MAX);
  for (auto [key, kind] :
       {std::pair{"s", "a string"}, {"b", "a boolean"}, {"a", "an array"}, {"o", "an object"}}) {
    // Both widths give the same text, which says "a number" and does not name the float type.
    const std::string error = std::string("invalid args `") + key +
                              "` for command `cmd`: invalid type: expected a number, found " + kind;
    EXPECT_EQ(a.optional_f64(key).error(), error);
    EXPECT_EQ(a.optional_f32(key).error(), error);
  }
}

TEST(Args, OptionalUnsignedTakesOnlyWholeNonNegativeIntegers) {
  struct Case {
    // JSON text that is pasted in as the value of `k`, so a string case has to carry its own
    // quotes.
    const char* value;
    std::optional<std::uint64_t> got;
    // Null means that the read succeeds and `got` is compared, even when `got` is itself empty.
    const char* cause;
  };
  // A number of the wrong form is an "invalid value" and is quoted in the text; another kind is an
  // "invalid type" and only its kind is named. The quoted number is printed from the parsed
  // double, not copied from the source, so 1e3 appears as 1000.0.
  const Case cases[] = {
      {"0", 0, nullptr},
      {"7", 7, nullptr},
      {"18446744073709551615", UINT64_MAX, nullptr},
      {"null", std::nullopt, nullptr},
      {"-1", std::nullopt,
       "invalid value: expected an unsigned 64-bit integer, found the integer -1"},
      {"10.5", std::nullopt,
       "invalid value: expected an unsigned 64-bit integer, found the floating-point number "
       "10.5"},
      // JSON that writes a fraction or an exponent is a double, even when it is whole.
      {"1.0", std::nullopt,
       "invalid value: expected an unsigned 64-bit integer, found the floating-point number "
       "1.0"},
      {"1e3", std::nullopt,
       "invalid value: expected an unsigned 64-bit integer, found the floating-point number "
       "1000.0"},
      {"\"5\"", std::nullopt, "invalid type: expected an unsigned 64-bit integer, found a string"},
      {"true", std::nullopt, "invalid type: expected an unsigned 64-bit integer, found a boolean"},
  };
  for (const Case& c : cases) {
    // With the value 7 this builds {"k":7}. The temporary string lives until the full expression
    // ends, so the pointer stays valid while it is parsed.
    const Payload payload = args((std::string(R"({"k":)") + c.value + "}").c_str());
    auto got = Args("cmd", payload).optional_u64("k");
    if (c.cause == nullptr) {
      ASSERT_TRUE(got.has_value()) << c.value << ": " << got.error();
      EXPECT_EQ(*got, c.got) << c.value;
    } else {
      ASSERT_FALSE(got.has_value()) << c.value;
      EXPECT_EQ(got.error(), prefix + c.cause) << c.value;
    }
  }
  // The table can write null but not a missing key, so that case stands apart.
  const Payload empty = args("{}");
  EXPECT_EQ(Args("cmd", empty).optional_u64("k").value(), std::nullopt);
}

TEST(Args, RequiredUnsigned) {
  const Payload payload = args(R"({"k":3,"n":null,"f":2.5})");
  const Args a("cmd", payload);
  EXPECT_EQ(a.required_u64("k").value(), 3u);
  EXPECT_EQ(a.required_u64("absent").error(),
            "invalid args `absent` for command `cmd`: command cmd missing required key absent");
  // A null under a required key is reported by its type, unlike the absent key above.
  EXPECT_EQ(a.required_u64("n").error(),
            "invalid args `n` for command `cmd`: invalid type: expected an unsigned 64-bit "
            "integer, found null");
  EXPECT_EQ(a.required_u64("f").error(),
            "invalid args `f` for command `cmd`: invalid value: expected an unsigned 64-bit "
            "integer, found the floating-point number 2.5");
}

TEST(Args, EveryKeyReaderRefusesABytesPayload) {
  // Raw bytes have no keys to look up. The optional readers must report this as well, since an
  // empty result would hide a call made in the wrong form.
  const Payload bytes = Payload::from_bytes("\x01\x02");
  const Args a("tts_speak", bytes);
  const std::string error =
      "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key "
      "text but the IPC call used a bytes payload";
  EXPECT_EQ(a.required_text("text").error(), error);
  EXPECT_EQ(a.optional_text("text").error(), error);
  EXPECT_EQ(a.optional_f64("text").error(), error);
  EXPECT_EQ(a.optional_f32("text").error(), error);
  EXPECT_EQ(a.optional_u64("text").error(), error);
  EXPECT_EQ(a.required_u64("text").error(), error);
  EXPECT_EQ(a.optional_value("text").error(), error);
  EXPECT_EQ(a.required_bytes("text").error(), error);
}

TEST(Args, BytesInTheArgumentsAreForTheBytesReaderOnly) {
  // Built in code because JSON text has no way to write a binary value.
  Json value = Json::object();
  value["b"] = Json::binary({0x00, 0xff, 0x41});
  // Braces become an object when the items are pairs that start with a string, so this is {"list":
  // [1, bytes]}. The plain number lists below become arrays.
  value["nested"] = {{"list", {1, Json::binary({7})}}};
  value["list"] = {0, 255, 65};
  value["s"] = "text";
  value["big"] = {1, 256};
  const Payload payload = Payload::from_json(value);
  const Args a("cmd", payload);
  const std::vector<std::uint8_t> bytes{0x00, 0xff, 0x41};
  EXPECT_EQ(a.required_bytes("b").value(), bytes);
  EXPECT_EQ(a.required_bytes("list").value(), bytes);  // the JSON form of bytes
  // For key `b` only; the expected kind and "found bytes" are added to it.
  const std::string found_bytes = "invalid args `b` for command `cmd`: invalid type: expected ";
  EXPECT_EQ(a.required_text("b").error(), found_bytes + "a string, found bytes");
  EXPECT_EQ(a.optional_text("b").error(), found_bytes + "a string, found bytes");
  EXPECT_EQ(a.optional_f64("b").error(), found_bytes + "a number, found bytes");
  EXPECT_EQ(a.required_f64("b").error(), found_bytes + "a number, found bytes");
  EXPECT_EQ(a.optional_u64("b").error(), found_bytes + "an unsigned 64-bit integer, found bytes");
  EXPECT_EQ(a.optional_value("b").error(), found_bytes + "a JSON value, found bytes");
  EXPECT_EQ(a.required_value("b").error(), found_bytes + "a JSON value, found bytes");
  // Wherever they sit in a value.
  EXPECT_EQ(a.optional_value("nested").error(),
            "invalid args `nested` for command `cmd`: invalid type: expected a JSON value, found "
            "bytes");
  // Three ways to miss, one text: a string is not taken as bytes, 256 is one above the largest
  // byte, and an object is no list even though it has bytes inside.
  for (const char* key : {"s", "big", "nested"}) {
    EXPECT_EQ(a.required_bytes(key).error(),
              std::string("invalid args `") + key +
                  "` for command `cmd`: expected bytes or a list of whole numbers from 0 to 255");
  }
  EXPECT_EQ(a.required_bytes("absent").error(),
            "invalid args `absent` for command `cmd`: command cmd missing required key absent");
}

TEST(Args, ADefaultPayloadIsAnEmptyObject) {
  const Payload payload;
  // Must hold before the next line dereferences the pointer.
  ASSERT_NE(payload.json(), nullptr);
  EXPECT_EQ(*payload.json(), Json::object());
  // Being an object and not bytes, it lets an optional reader find nothing instead of refusing the
  // payload.
  EXPECT_EQ(Args("cmd", payload).optional_value("k").value(), std::nullopt);
}

}  // namespace
}  // namespace vumak::shell
