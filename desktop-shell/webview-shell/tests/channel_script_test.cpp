// The channel script in a bare JavaScript context, its message handler a recorder: what it
// posts for a page's arguments, and what it refuses before posting anything.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "app_impl.h"
#include "js_eval.h"
#include "vumak/shell/gobject.h"

namespace vumak::shell {
namespace {

class ChannelScript : public testing::Test {
 protected:
  ChannelScript() : context_(adopt(jsc_context_new())) {
    // A call is recorded without its document token, which must be the one the document
    // announced at its start.
    eval(R"(var window = globalThis; var self = globalThis; var posted = []; var announced = [];
      var then = Promise.prototype.then;
      var location = {href: 'https://own.example/page'}; self.origin = 'https://own.example';
      var crypto = {getRandomValues(bytes) { bytes.fill(171); return bytes; }};
      var addEventListener = () => {};
      window.webkit = {messageHandlers: {invoke: {postMessage(message) {
        if ('href' in message) {
          announced.push(message);
          return Promise.resolve(undefined);
        }
        const {document, ...call} = message;
        posted.push(announced.length === 1 && document === announced[0].document
                        ? call : 'a call of another document');
        return Promise.resolve('answered');
      }}}};)");
    AppConfig config;
    config.invoke_key = "KEY";
    for (const InitScript& script : internal_scripts(config)) eval(script.source.c_str());
  }

  std::string eval(const char* source) { return eval_js(context_.get(), source); }

  // The message posted for a call of `cmd` with `args` (JSON text), or "refused: " + the text.
  std::string send(const std::string& cmd, const std::string& args) {
    eval("posted = []; var outcome = 'pending';");
    eval(("then.call(window.__VK_IPC__(" + cmd + ", " + args +
          "), () => { outcome = JSON.stringify(posted); }, "
          "(e) => { outcome = 'refused: ' + e + (posted.length ? ' (posted)' : ''); });")
             .c_str());
    return eval("outcome");
  }

  GObjectPtr<JSCContext> context_;
};

TEST_F(ChannelScript, AnnouncesItsDocumentBeforeAnyCall) {
  EXPECT_EQ(eval("JSON.stringify(announced)"),
            R"([{"call":"KEY","document":"abababababababababababababababab",)"
            R"("href":"https://own.example/page","origin":"https://own.example"}])");
}

TEST_F(ChannelScript, PostsACopyOfPlainData) {
  struct Case {
    const char* args;
    const char* posted;
  };
  for (const Case& c : {
           Case{"{a: 1, s: 'x', l: [true, null]}",
                R"([{"call":"KEYcmd","payload":{"a":1,"s":"x","l":[true,null]}}])"},
           // As JSON writes them: what it leaves out, and holes as null.
           Case{"{u: undefined, f() {}, y: Symbol(), [Symbol()]: 1, l: [, undefined, () => 1]}",
                R"([{"call":"KEYcmd","payload":{"l":[null,null,null]}}])"},
           Case{"Object.create({inherited: 1}, {own: {value: 2, enumerable: true}})",
                R"([{"call":"KEYcmd","payload":{"own":2}}])"},
           Case{"{['__proto__']: 1}", R"([{"call":"KEYcmd","payload":{"__proto__":1}}])"},
           // Every string well formed, member names included.
           Case{"{'k\\ud800': 'a\\udc00b\\ud83d\\ude00'}",
                "[{\"call\":\"KEYcmd\",\"payload\":{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD"
                "b\xF0\x9F\x98\x80\"}}]"},
           // Bytes: as a whole, and inside the arguments as an object named by the key alone.
           Case{"new Uint8Array([0, 65, 255])",
                "[{\"call\":\"KEYcmd\",\"bytes\":\"\\u0000A\xC3\xBF\"}]"},
           Case{"{b: new Uint16Array([0x4241]), d: new DataView(new ArrayBuffer(1)), "
                "a: new Uint8Array([1, 2, 3]).subarray(1).buffer}",
                R"([{"call":"KEYcmd","payload":{"b":{"KEY":"AB"},"d":{"KEY":"\u0000"},)"
                R"("a":{"KEY":"\u0001\u0002\u0003"}}}])"},
           // A proxy is read through its traps.
           Case{"new Proxy({}, {ownKeys: () => ['k'], getOwnPropertyDescriptor: () => "
                "({value: 1, enumerable: true, configurable: true}), get: () => 'v'})",
                R"([{"call":"KEYcmd","payload":{"k":"v"}}])"},
       }) {
    EXPECT_EQ(send("'cmd'", c.args), c.posted) << c.args;
  }
}

TEST_F(ChannelScript, RefusesBeforePostingWhatItCannotSend) {
  const std::string prefix = "refused: invalid args `k` for command `cmd`: ";
  struct Case {
    const char* args;
    std::string refusal;
  };
  for (const Case& c : {
           Case{"{k: (() => { const a = []; a.length = 2 ** 32 - 1; return a; })()}",
                prefix + "the arguments hold more than 65536 values"},
           Case{"{k: (() => { let v = 1; for (let i = 0; i < 17; i++) v = [v, v]; return v; })()}",
                prefix + "the arguments hold more than 65536 values"},
           Case{"{k: (() => { const o = {}; o.o = o; return o; })()}",
                prefix + "the arguments nest deeper than 128 levels"},
           Case{"{k: 'x'.repeat(2 ** 26 + 1)}",
                prefix + "the arguments hold more than 67108864 bytes of text and bytes"},
           Case{"{k: new Uint8Array(2 ** 26 + 1)}",
                prefix + "the arguments hold more than 67108864 bytes of text and bytes"},
           Case{"{k: 1n}", prefix + "a BigInt has no JSON form"},
           Case{"{get k() { throw new Error('boom'); }}",
                prefix + "reading the arguments threw: boom"},
           Case{"{k: new Proxy([], {get() { throw 'trap'; }})}",
                prefix + "reading the arguments threw: trap"},
           // A refusal about the arguments as a whole names the payload.
           Case{"new Proxy({}, {ownKeys() { throw 'keys'; }})",
                "refused: invalid args `payload` for command `cmd`: reading the arguments threw: "
                "keys"},
       }) {
    EXPECT_EQ(send("'cmd'", c.args), c.refusal) << c.args;
  }
  // A name that cannot be made into text is no call either.
  EXPECT_EQ(send("{toString() { throw 'no name'; }}", "{}"),
            "refused: the command channel could not post the call: no name");
}

TEST_F(ChannelScript, ThePageCannotStandInForWhatTheScriptUses) {
  eval(R"(var sample = {k: [new Uint8Array([7])], s: 'a\ud800'};
    Object.defineProperty(Object.prototype, 'k', {set() { throw new Error('setter'); }});
    Array.isArray = () => false; Object.keys = () => []; String.prototype.toWellFormed = () => 'x';
    String.prototype.isWellFormed = () => true; ArrayBuffer.isView = () => false;
    Promise.prototype.then = () => 'hijacked'; Reflect.apply = () => 'hijacked';
    Array.prototype[Symbol.iterator] = function* () { throw new Error('iterated'); };)");
  EXPECT_EQ(send("'cmd'", "sample"),
            "[{\"call\":\"KEYcmd\",\"payload\":{\"k\":[{\"KEY\":\"\\u0007\"}],\"s\":\"a\xEF\xBF\xBD"
            "\"}}]");
}

}  // namespace
}  // namespace vumak::shell
