// The channel's parts that need no display: JavaScript values to JSON and back, the
// resolver's one answer, the texts.
#include "vumak/shell/channel.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <thread>

#include "js_value.h"
#include "vumak/shell/events.h"
#include "vumak/shell/gobject.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

// Each source runs in a context of its own, so that declarations do not collide.
class JsValues : public testing::Test {
 protected:
  // The round-trip test below uses this first context directly; a call of eval replaces it.
  JsValues() : context_(adopt(jsc_context_new())) {}

  // The -1 tells JavaScriptCore that the source ends at its null character. A script that throws
  // leaves its exception in the new context, not in one that a later source uses.
  GObjectPtr<JSCValue> eval(const char* source) {
    context_ = adopt(jsc_context_new());
    return adopt(jsc_context_evaluate(context_.get(), source, -1));
  }
  // Passes no budget, so the default limits apply. The value is held in a local until the
  // conversion is done.
  std::expected<Json, std::string> convert(const char* source) {
    auto value = eval(source);
    return json_from_js(value.get());
  }

  // The context of the latest eval. Code that needs the context of an older value has to ask the
  // value for it.
  GObjectPtr<JSCContext> context_;
};

TEST_F(JsValues, PlainDataBecomesJson) {
  struct Case {
    const char* source;
    const char* json;
  };
  // Object literals stand in parentheses because a brace at the start of a script opens a block,
  // not an object.
  for (const Case& c : {
           Case{"({a: 'x', b: [1, 'two', null], c: {d: true}})",
                R"({"a":"x","b":[1,"two",null],"c":{"d":true}})"},
           Case{"'caf\\u00e9 \\u{1F600}'", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
           Case{"null", "null"},
           Case{"undefined", "null"},
           // As JSON.stringify: undefined and function members are left out, array holes
           // and undefined items are null, and so are NaN and the infinities.
           Case{"({u: undefined, f() {}, k: 1})", R"({"k":1})"},
           Case{"[undefined, , NaN, Infinity, -Infinity]", "[null,null,null,null,null]"},
           Case{"[]", "[]"},
           Case{"({})", "{}"},
       }) {
    auto got = convert(c.source);
    ASSERT_TRUE(got.has_value()) << c.source;
    EXPECT_EQ(json_text(*got), c.json) << c.source;
  }
}

// The JSON type matters beside the text: Args refuses a floating-point number where it wants an
// unsigned integer, so a page's 1 must not arrive as a double.
TEST_F(JsValues, WholeNumbersWithinTwoToThe53AreIntegers) {
  struct Case {
    const char* source;
    Json::value_t type;
    const char* json;
  };
  // The limit itself is included. 2 ** 53 is 9007199254740992 and stays an integer; the next
  // double, 9007199254740994, becomes a float. Minus zero loses its sign and is stored as
  // unsigned.
  for (const Case& c : {
           Case{"1", Json::value_t::number_unsigned, "1"},
           Case{"1.0", Json::value_t::number_unsigned, "1"},  // JS cannot tell them apart
           Case{"0", Json::value_t::number_unsigned, "0"},
           Case{"-0", Json::value_t::number_unsigned, "0"},
           Case{"-5", Json::value_t::number_integer, "-5"},
           Case{"2 ** 53", Json::value_t::number_unsigned, "9007199254740992"},
           Case{"-(2 ** 53)", Json::value_t::number_integer, "-9007199254740992"},
           Case{"2 ** 53 + 2", Json::value_t::number_float, "9.007199254740994e+15"},
           Case{"10.5", Json::value_t::number_float, "10.5"},
           Case{"1e300", Json::value_t::number_float, "1e+300"},
       }) {
    auto got = convert(c.source);
    ASSERT_TRUE(got.has_value()) << c.source;
    EXPECT_EQ(got->type(), c.type) << c.source;
    EXPECT_EQ(json_text(*got), c.json) << c.source;
  }
}

TEST_F(JsValues, NestingIsLimitedSoCyclesEnd) {
  // 127 arrays around a number pass, while 129 objects around one are refused.
  EXPECT_TRUE(convert("let v = 1; for (let i = 0; i < 127; i++) v = [v]; v").has_value());
  auto deep = convert("let v = 1; for (let i = 0; i < 129; i++) v = {v}; v");
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "the arguments nest deeper than 128 levels");
  // An object that holds itself has no end of its own; the depth limit is what stops the walk.
  EXPECT_FALSE(convert("const o = {}; o.self = o; o").has_value());
}

TEST_F(JsValues, ConversionIsBoundedByTheValuesItVisits) {
  struct Case {
    const char* source;
    // Values first, then bytes.
    ValueBudget budget;
    std::string error;  // empty: converted
  };
  // The defaults are 65536 values and 67108864 bytes, the figures that the two refusal texts
  // quote.
  const ValueBudget whole;
  // Three doublings of [v, v] reach 1 + 2 + 4 arrays and 8 numbers, 15 visits in all, so a budget
  // of 15 passes and 14 does not. A member name costs bytes but no value: ({abc: 'de'}) takes 2
  // values and 3 + 2 bytes. The letter é is 2 bytes in UTF-8, so two of them need 4.
  for (const Case& c : {
           // A stated length is not trusted: nothing is reserved or visited past the budget.
           Case{"const a = []; a.length = 2 ** 32 - 1; a", whole, too_many_values_text()},
           Case{"const a = []; a.length = 2 ** 24; a", whole, too_many_values_text()},
           Case{"const a = []; a.length = 65535; a", whole, ""},  // and the array itself
           Case{"const a = []; a.length = 65536; a", whole, too_many_values_text()},
           // Aliased members are counted each time they are reached.
           Case{"let v = [1]; for (let i = 0; i < 22; i++) v = [v, v]; v", whole,
                too_many_values_text()},
           Case{"let v = 1; for (let i = 0; i < 3; i++) v = [v, v]; v", {15, 100}, ""},
           Case{"let v = 1; for (let i = 0; i < 3; i++) v = [v, v]; v",
                {14, 100},
                too_many_values_text()},
           Case{"({a: 1, b: 2})", {3, 100}, ""},
           Case{"({a: 1, b: 2})", {2, 100}, too_many_values_text()},
           // Text: strings in UTF-8 bytes, and member names.
           Case{"'\u00e9\u00e9'", {1, 4}, ""},
           Case{"'\u00e9\u00e9'", {1, 3}, too_many_bytes_text()},
           Case{"({abc: 'de'})", {2, 5}, ""},
           Case{"({abc: 'de'})", {2, 4}, too_many_bytes_text()},
       }) {
    auto value = eval(c.source);
    // A copy, because the conversion draws the budget down and the table is const.
    ValueBudget budget = c.budget;
    auto got = json_from_js(value.get(), budget);
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << c.source << ": " << got.error();
    } else {
      ASSERT_FALSE(got.has_value()) << c.source;
      EXPECT_EQ(got.error(), c.error) << c.source;
    }
  }
  EXPECT_EQ(too_many_values_text(), "the arguments hold more than 65536 values");
  EXPECT_EQ(too_many_bytes_text(), "the arguments hold more than 67108864 bytes of text and bytes");
}

// Reading a call's members one by one must not give each a fresh allowance, or the limits would
// hold per member and not per call.
TEST_F(JsValues, OneBudgetSpansEveryReadOfACall) {
  auto value = eval("({a: 'xx', b: 'yy'})");
  ValueBudget budget{100, 3};
  auto a = adopt(jsc_value_object_get_property(value.get(), "a"));
  auto b = adopt(jsc_value_object_get_property(value.get(), "b"));
  ASSERT_TRUE(json_from_js(a.get(), budget).has_value());
  // 'xx' used 2 of the 3 bytes. The name `a` was not charged, since the property was fetched here
  // and not by the conversion. The 1 byte left is too few for 'yy'.
  EXPECT_EQ(budget.bytes, 1u);
  EXPECT_EQ(json_from_js(b.get(), budget).error(), too_many_bytes_text());
}

TEST_F(JsValues, ThrowingReadsFailWithTheirText) {
  // The first throws from a getter on the value itself, the second from a proxy's trap one level
  // down in an array.
  for (const char* source : {
           "({get k() { throw new Error('boom'); }})",
           "[new Proxy({k: 1}, {get() { throw new Error('boom'); }})]",
       }) {
    auto got = convert(source);
    ASSERT_FALSE(got.has_value()) << source;
    EXPECT_EQ(got.error(), "reading the arguments threw: boom") << source;
    // The exception is taken: the context goes on.
    EXPECT_EQ(jsc_context_get_exception(context_.get()), nullptr);
  }
}

TEST_F(JsValues, AnObjectNamedByTheMarkerAloneIsBytes) {
  struct Case {
    const char* source;
    // Binary is written as an object with "bytes" and "subtype", which tells it apart from an
    // ordinary object in the comparison.
    const char* json;  // as JSON writes binary, or the error
  };
  // The marker is the name `m`, given as the last argument of json_from_js. Once an object has
  // that single name, a bad content is an error and does not fall back to a plain object.
  for (const Case& c : {
           Case{"({m: String.fromCharCode(0, 255, 65)})", R"({"bytes":[0,255,65],"subtype":null})"},
           Case{"({k: {m: ''}})", R"({"k":{"bytes":[],"subtype":null}})"},
           // Beside another member, or with another name, it is an ordinary object.
           Case{"({m: 'x', n: 1})", R"({"m":"x","n":1})"},
           Case{"({M: 'x'})", R"({"M":"x"})"},
           Case{"({m: '\u0100'})", "the bytes hold a code point above 255"},
           Case{"({m: 5})", "the bytes are not a string"},
       }) {
    auto value = eval(c.source);
    ValueBudget budget;
    auto got = json_from_js(value.get(), budget, "m");
    // One column serves both outcomes, so an error text is compared in the same way as converted
    // JSON.
    EXPECT_EQ(got ? json_text(*got) : got.error(), c.json) << c.source;
  }
  // Bytes are paid for as bytes.
  auto value = eval("({m: 'abcd'})");
  // Four characters below 256 are four bytes, one more than the budget has.
  ValueBudget budget{10, 3};
  EXPECT_EQ(json_from_js(value.get(), budget, "m").error(), too_many_bytes_text());
}

TEST_F(JsValues, JsonBecomesValuesOfTheContext) {
  const Json value = Json::parse(R"({"s":"a\u0000b","n":[1,-2,2.5,null,true],"o":{}})");
  auto js = adopt(js_from_json(context_.get(), value));
  // Makes the value a global named v, so that the script below can inspect it from the JavaScript
  // side.
  jsc_context_set_value(context_.get(), "v", js.get());
  auto check = adopt(jsc_context_evaluate(
      context_.get(),
      "v.s.length === 3 && v.s.charCodeAt(1) === 0 && v.n.length === 5 && "
      "v.n[1] === -2 && v.n[2] === 2.5 && v.n[3] === null && v.n[4] === true && "
      "Object.keys(v.o).length === 0",
      -1));
  EXPECT_TRUE(jsc_value_to_boolean(check.get()));
  // And back again.
  auto again = json_from_js(js.get());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, value);
}

TEST_F(JsValues, BytesTravelAsCodePointsUpTo255) {
  auto bytes = bytes_from_latin1(eval("String.fromCharCode(0, 65, 127, 128, 233, 255)").get());
  ASSERT_TRUE(bytes.has_value());
  // The length is given because the data starts with a null byte, which would otherwise end the
  // literal at once.
  EXPECT_EQ(*bytes, std::string("\x00\x41\x7f\x80\xe9\xff", 6));
  // Code point 256 is the first that does not fit a byte. The array on the next line fails for not
  // being a string.
  EXPECT_FALSE(bytes_from_latin1(eval("'\\u0100'").get()).has_value());
  EXPECT_FALSE(bytes_from_latin1(eval("[1]").get()).has_value());
}

TEST_F(JsValues, APageMessageIsReadOnlyAsFarAsAsked) {
  // Page values may be read on the claimed thread only, so a test that builds a payload from a
  // message claims its own thread first.
  claim_main_thread();
  // The getter of `b` leaves a trace in a global, which shows whether anything read that member.
  auto message = eval(
      "globalThis.touched = false;"
      "({call: 'k', payload: {a: 'x', get b() { globalThis.touched = true; return 2; }}})");
  // Not const, since materialize changes the payload from a view of the page's object into plain
  // JSON.
  Payload payload = Payload::from_message(message.get());
  EXPECT_FALSE(payload.is_bytes());
  EXPECT_EQ(payload.member("a").value(), Json("x"));
  EXPECT_EQ(payload.member("absent").value(), std::nullopt);
  // Asks in the message's own context, where the getter set the flag.
  auto touched = [&] {
    auto v = adopt(jsc_context_evaluate(jsc_value_get_context(message.get()), "touched", -1));
    return jsc_value_to_boolean(v.get()) != FALSE;
  };
  EXPECT_FALSE(touched()) << "a member nobody asked for was read";
  ASSERT_TRUE(payload.materialize().has_value());
  EXPECT_TRUE(touched());
  // Now plain JSON, readable from any thread.
  std::expected<std::optional<Json>, std::string> b;
  // The join comes before the check, so the worker's write to `b` is complete when this thread
  // reads it.
  std::thread([&] { b = payload.member("b"); }).join();
  EXPECT_EQ(b.value(), Json(2));
}

TEST_F(JsValues, APageMessageWithoutMaterializingIsReadOnTheMainThreadOnly) {
  claim_main_thread();
  auto message = eval("({call: 'k', payload: {a: 1}})");
  // Never materialized, so a read still has to go to the JavaScript object, which belongs to the
  // main thread.
  const Payload payload = Payload::from_message(message.get());
  std::expected<std::optional<Json>, std::string> off;
  // The wrong thread gets an error back and the page's object stays untouched; the last check
  // shows that the payload can still be read here.
  std::thread([&] { off = payload.member("a"); }).join();
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(off.error(), "arguments read off the main thread");
  EXPECT_EQ(payload.member("a").value(), Json(1));
}

TEST_F(JsValues, APageMessageCarriesArgumentsBytesOrNothing) {
  claim_main_thread();
  auto bytes = eval("({call: 'k', bytes: String.fromCharCode(1, 200)})");
  const Payload b = Payload::from_message(bytes.get());
  ASSERT_TRUE(b.is_bytes());
  // Code point 200 becomes the single byte 0xc8, not its two-byte UTF-8 form.
  EXPECT_EQ(*b.bytes(), "\x01\xc8");
  EXPECT_FALSE(b.value().has_value());

  auto none = eval("({call: 'k'})");
  const Payload n = Payload::from_message(none.get());
  EXPECT_FALSE(n.is_bytes());
  // A call without arguments reads as an empty object, so readers see missing keys rather than a
  // special case.
  EXPECT_EQ(*n.value().value(), Json::object());

  auto deep = eval("let v = 1; for (let i = 0; i < 200; i++) v = {v}; ({call: 'k', payload: v})");
  Payload d = Payload::from_message(deep.get());
  // from_message has no way to report an error, so a payload of 200 levels is refused when it is
  // read.
  EXPECT_EQ(d.materialize().error(), "the arguments nest deeper than 128 levels");
}

// Keeps what it is given in variables of the test, because the resolver owns the sink and the test
// still needs the answers after the resolver is gone. Those variables must outlive the sink.
struct RecordingSink : ReplySink {
  explicit RecordingSink(std::vector<Answer>& answers, std::thread::id& thread)
      : answers(answers), thread(thread) {}
  // Takes no lock, which is sound only while delivery happens on the thread that reads the
  // answers.
  void deliver(Answer answer) override {
    thread = std::this_thread::get_id();
    answers.push_back(std::move(answer));
  }
  std::vector<Answer>& answers;
  std::thread::id& thread;
};

TEST(Resolver, AnswersOnceOnTheMainThread) {
  claim_main_thread();
  std::vector<Answer> answers;
  std::thread::id thread;
  Resolver resolver(std::make_shared<RecordingSink>(answers, thread), "cmd");
  EXPECT_TRUE(resolver.pending());
  // From the main thread the answer is delivered within the call; no main loop runs in this test.
  resolver.resolve(Json(7));
  resolver.reject("late");  // the call was answered already
  EXPECT_FALSE(resolver.pending());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), Json(7));
  EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(Resolver, AnAnswerFromAnotherThreadIsPostedToTheMainThread) {
  claim_main_thread();
  std::vector<Answer> answers;
  std::thread::id thread;
  Resolver resolver(std::make_shared<RecordingSink>(answers, thread), "cmd");
  // The resolver moves into the lambda, which is mutable so that reject can change it.
  std::thread worker([r = std::move(resolver)]() mutable { r.reject("failed"); });
  worker.join();
  // The worker has finished, so its answer is queued by now and still not delivered. The loop
  // below runs the default main context, blocking until something is ready, and that is what
  // delivers it.
  EXPECT_TRUE(answers.empty());  // not before the main thread takes it
  while (answers.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(answers[0].error(), "failed");
  EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(Resolver, DroppedOrReplacedUnansweredItRejectsItsCall) {
  claim_main_thread();
  std::vector<Answer> answers;
  std::thread::id thread;
  {
    Resolver resolver(std::make_shared<RecordingSink>(answers, thread), "vumak_x");
    // A move hands over the duty to answer; the source must stay silent when it is destroyed.
    Resolver moved = std::move(resolver);
    EXPECT_FALSE(resolver.pending());  // NOLINT: the duty moved
    // Assigning over a resolver that still owes an answer rejects the old call at once, before the
    // new one takes its place.
    moved = Resolver(std::make_shared<RecordingSink>(answers, thread), "vumak_y");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error(), "Command vumak_x gave no answer");
  }
  // Two answers in total: one from the assignment, one from `moved` at the end of the block. The
  // emptied `resolver` and the temporary added none.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].error(), "Command vumak_y gave no answer");
}

TEST(ChannelTexts, RefusalsAndNames) {
  EXPECT_EQ(not_allowed_text("plugin:window|close"),
            "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(not_found_text("xelo_devtools"), "Command xelo_devtools not found");
  EXPECT_EQ(json_text(Json("\xff")), "\"\xEF\xBF\xBD\"");  // replaced, never thrown
  for (const char* good : {"vumak://update-progress", "a", "x_Y-9:/"})
    EXPECT_TRUE(is_valid_event_name(good)) << good;
  // Refused are the empty name, a space, a dot, a letter outside ASCII and a quote.
  for (const char* bad : {"", "a b", "a.b", "\xC3\xA9", "a\"b"})
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
}

}  // namespace
}  // namespace vumak::shell
