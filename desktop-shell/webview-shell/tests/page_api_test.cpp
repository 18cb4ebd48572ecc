// The page API script in a bare JavaScript context: the dpi module's conversions, and that the
// modules send the commands and arguments the shell's areas read, through a mocked invoke.
#include "vumak/shell/page_api.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "js_eval.h"
#include "vumak/shell/gobject.h"

namespace vumak::shell {
namespace {

// Each test gets a new context and calls load first. eval runs a script as it stands and gives its
// text; result also awaits promises and gives JSON, so it suits the calls that go through invoke.
class PageApi : public testing::Test {
 protected:
  // `prelude` runs first: what the shell's earlier scripts would leave on the window.
  void load(const char* prelude = "") {
    context_ = adopt(jsc_context_new());
    // A bare context has neither window nor timers. The window is the global object itself, and
    // the substitute setTimeout calls its function at once, since no loop runs here that could do
    // so later.
    eval("var window = globalThis; var setTimeout = (f) => f();");
    eval(prelude);
    // Copied into a string because eval needs text that ends in a null.
    const std::string script(page_api_script());
    eval(script.c_str());
  }

  // An exception comes back as text starting with "thrown: ", so a test notices it by comparing
  // the result.
  std::string eval(const char* source) { return eval_js(context_.get(), source); }

  // The JSON text of what `expression` gives, awaited; "rejected: " + the reason for a refusal.
  // Promise jobs run before the evaluation returns.
  std::string result(const std::string& expression) {
    // If the promise never settles, this value remains and shows up in the comparison.
    eval("var __result = 'pending';");
    // The async function turns a plain throw into a rejection, so both kinds of failure end in the
    // same handler. JSON.stringify of undefined is undefined, so a call without an answer reads
    // back as the word undefined.
    const std::string run = "(async () => JSON.stringify(await (" + expression +
                            ")))().then((v) => { __result = v; }, (e) => { __result = "
                            "'rejected: ' + (e instanceof Error ? e.name + ': ' + e.message : "
                            "String(e)); });";
    eval(run.c_str());
    // Read in a second evaluation: the first one returns before its promise jobs have set the
    // value.
    return eval("__result");
  }

  GObjectPtr<JSCContext> context_;
};

TEST_F(PageApi, DpiConvertsByTheScaleFactor) {
  load();
  struct Case {
    const char* expression;
    const char* json;
  };
  // Only the way to physical rounds: 201 / 2 stays 100.5, while -10.5 becomes -11, where
  // Math.round would give -10. The round trip goes from 1366 to 1092.8 and back to 1366, so the
  // fraction must survive in the logical size. The last two cases pass no scale factor at all: a
  // value of the right kind is returned before the factor is looked at.
  for (const Case& c : {
           Case{"new dpi.LogicalSize(100, 50).toPhysical(1.5)",
                R"({"type":"Physical","width":150,"height":75})"},
           // Halves round away from zero, as the shell rounds logical pixels.
           Case{"new dpi.LogicalSize(10.5, 0.5).toPhysical(1)",
                R"({"type":"Physical","width":11,"height":1})"},
           Case{"new dpi.LogicalPosition(-10.5, 2.49).toPhysical(1)",
                R"({"type":"Physical","x":-11,"y":2})"},
           Case{"new dpi.LogicalPosition(-3, 7).toPhysical(2)",
                R"({"type":"Physical","x":-6,"y":14})"},
           Case{"new dpi.PhysicalSize(300, 201).toLogical(2)",
                R"({"type":"Logical","width":150,"height":100.5})"},
           Case{"new dpi.PhysicalPosition(3, -5).toLogical(2)",
                R"({"type":"Logical","x":1.5,"y":-2.5})"},
           Case{"new dpi.PhysicalSize(1366, 768).toLogical(1.25).toPhysical(1.25)",
                R"({"type":"Physical","width":1366,"height":768})"},
           // A value already of the kind asked for is itself.
           Case{"(() => { const s = new dpi.PhysicalSize(7, 9); return s.toPhysical() === s; })()",
                "true"},
           Case{
               "(() => { const p = new dpi.LogicalPosition(1, 2); return p.toLogical() === p; })()",
               "true"},
       }) {
    // The wrapper binds `dpi` to the module, so the cases can use the short name.
    const std::string expression = std::string("((dpi) => ") + c.expression + ")(__VK_SHELL__.dpi)";
    EXPECT_EQ(result(expression), c.json) << c.expression;
  }
}

TEST_F(PageApi, DpiRefusesAScaleFactorThatIsNoPositiveNumber) {
  load();
  // '2' is a string in the script and must not be converted to a number; undefined is what a
  // forgotten argument gives.
  for (const char* scale : {"0", "-1", "NaN", "Infinity", "'2'", "undefined"}) {
    // One expression for each direction, one with a size and one with a position, so both
    // conversions are shown to check the factor.
    const std::string expression =
        std::string("new __VK_SHELL__.dpi.LogicalSize(1, 1).toPhysical(") + scale + ")";
    EXPECT_EQ(result(expression), "rejected: TypeError: the scale factor must be a positive number")
        << scale;
    const std::string back =
        std::string("new __VK_SHELL__.dpi.PhysicalPosition(1, 1).toLogical(") + scale + ")";
    EXPECT_EQ(result(back), "rejected: TypeError: the scale factor must be a positive number")
        << scale;
  }
}

// Each module call, as the shell receives it: the command and its arguments.
TEST_F(PageApi, ModulesSendTheAreasCommands) {
  // The labels have to be there before the API script runs; the commands below that act on the
  // current window or webview carry this 'main'.
  load("window.__VK_LABELS__ = {window: 'main', webview: 'main'};");
  // The mock logs each command with its arguments and answers from a table. `answers` is assigned
  // after the mock is installed, which works because it is read only when a command comes in. A
  // command that is not in the table gets undefined.
  eval(R"(var sent = [];
    __VK_SHELL__.mocks.mockIPC((cmd, args) => { sent.push([cmd, args]); return answers[cmd]; });
    var answers = {
      'plugin:window|inner_size': {width: 3, height: 4},
      'plugin:window|get_all_windows': ['main', 'private-x'],
      'plugin:window|current_monitor': {name: 'screen', position: {x: 0, y: 0},
        size: {width: 9, height: 8}, work_area: {position: {x: 1, y: 2},
        size: {width: 7, height: 6}}, scale_factor: 1},
      'plugin:image|new': 5,
      'plugin:image|rgba': [1, 2, 3, 4],
    };)");
  struct Case {
    const char* expression;
    const char* sent;    // [[command, args]]
    const char* answer;  // as the page receives it
  };
  // Sizes and positions arrive as plain objects and become Physical ones, and work_area and
  // scale_factor turn into workArea and scaleFactor. A Window made with a label sends its own
  // label, not the current one. Directory helpers share one command, so appLogDir sends "app_log",
  // and `path` is left out when none is given. An image travels as its number, 5, and its pixels
  // come back as a Uint8Array though the mock answers with a list.
  for (const Case& c : {
           Case{"s.window.getCurrentWindow().innerSize()",
                R"([["plugin:window|inner_size",{"label":"main"}]])",
                R"({"type":"Physical","width":3,"height":4})"},
           Case{"new s.window.Window('private-x').toggleMaximize()",
                R"([["plugin:window|internal_toggle_maximize",{"label":"private-x"}]])", ""},
           Case{"s.window.getAllWindows().then((all) => all.map((w) => w.label))",
                R"([["plugin:window|get_all_windows",{}]])", R"(["main","private-x"])"},
           Case{"s.window.currentMonitor()",
                R"([["plugin:window|current_monitor",{"label":"main"}]])",
                R"({"name":"screen","position":{"type":"Physical","x":0,"y":0},)"
                R"("size":{"type":"Physical","width":9,"height":8},"workArea":{"position":)"
                R"({"type":"Physical","x":1,"y":2},"size":{"type":"Physical","width":7,)"
                R"("height":6}},"scaleFactor":1})"},
           Case{"s.window.monitorFromPoint(5, 6)",
                R"([["plugin:window|monitor_from_point",{"x":5,"y":6}]])", ""},
           Case{"s.window.cursorPosition()", R"([["plugin:window|cursor_position",{}]])", ""},
           Case{"s.webview.getCurrentWebview().toggleDevtools()",
                R"([["plugin:webview|internal_toggle_devtools",{"label":"main"}]])", ""},
           Case{"s.webview.getCurrentWebview().size()",
                R"([["plugin:webview|webview_size",{"label":"main"}]])", ""},
           Case{"s.image.Image.new(new Uint8Array([1, 2, 3, 4]), 1, 1).then((i) => i.rid)",
                R"([["plugin:image|new",{"rgba":{"bytes":[1,2,3,4]},"width":1,"height":1}]])", "5"},
           Case{"s.image.Image.fromBytes(new Uint8Array([9, 8]).buffer)",
                R"([["plugin:image|from_bytes",{"bytes":{"bytes":[9,8]}}]])", ""},
           Case{"new s.image.Image(5).rgba().then((b) => b instanceof Uint8Array && Array.from(b))",
                R"([["plugin:image|rgba",{"rid":5}]])", "[1,2,3,4]"},
           Case{"new s.image.Image(5).close()", R"([["plugin:resources|close",{"rid":5}]])", ""},
           Case{"s.path.join('a', 'b')", R"([["plugin:path|join",{"paths":["a","b"]}]])", ""},
           Case{"s.path.basename('a.txt', '.txt')",
                R"([["plugin:path|basename",{"path":"a.txt","ext":".txt"}]])", ""},
           Case{"s.path.appLogDir()",
                R"([["plugin:path|resolve_directory",{"directory":"app_log"}]])", ""},
           Case{"s.path.resolveDirectory('home', 'x')",
                R"([["plugin:path|resolve_directory",{"directory":"home","path":"x"}]])", ""},
       }) {
    // Leaves only this case's commands in the log. The mock looks the variable up on each call, so
    // it writes to the new array.
    eval("sent = [];");
    const std::string got = result(std::string("((s) => ") + c.expression + ")(__VK_SHELL__)");
    // An empty answer means that the case checks only what was sent, mostly because the mock gives
    // undefined for that command.
    if (*c.answer != '\0') {
      EXPECT_EQ(got, c.answer) << c.expression;
    }
    // Bytes as {"bytes": [...]}, so that they can be told from a list.
    EXPECT_EQ(eval("JSON.stringify(sent, (k, v) => v instanceof ArrayBuffer"
                   "  ? {bytes: Array.from(new Uint8Array(v))}"
                   "  : ArrayBuffer.isView(v) ? {bytes: Array.from(new Uint8Array(v.buffer,"
                   "    v.byteOffset, v.byteLength))} : v)"),
              c.sent)
        << c.expression;
  }
}

// The menu and tray modules: descriptions as the shell reads them, answers as the page gets them.
TEST_F(PageApi, MenuAndTrayModulesSendTheirCommands) {
  load();
  // The same logging mock as above, with answers that carry a number, an id and, for menu items,
  // the kind that decides which class the page builds.
  eval(R"(var sent = [];
    __VK_SHELL__.mocks.mockIPC((cmd, args) => { sent.push([cmd, args]); return answers[cmd]; });
    var answers = {
      'plugin:menu|new': {rid: 3, kind: 'Menu', id: 'bar'},
      'plugin:menu|items': [{rid: 4, kind: 'CheckMenuItem', id: 'c'}],
      'plugin:menu|set_as_window_menu': null,
      'plugin:event|listen': 11,
      'plugin:tray|new': {rid: 7, id: 't'},
      'plugin:tray|get_by_id': null,
    };)");
  struct Case {
    const char* expression;
    const char* sent;
    const char* answer;
  };
  // A description's kind follows from its fields: `item` makes a predefined item, `items` a
  // submenu, `checked` a check item, and text alone a plain one. Objects made before go as their
  // number, like the 9. Actions stay in the page and are not sent. All cases share one context, so
  // their order matters: the second expects the first handler and page-item-1, which holds only
  // while no earlier case uses an action. Clearing a value sends an explicit null, while an
  // omitted label is left out.
  for (const Case& c : {
           Case{"s.menu.Menu.new({id: 'bar', items: [{text: 'A', id: 'a'}, {item: 'Copy'}, "
                "{text: 'Sub', items: []}, {text: 'C', checked: true}, new s.menu.MenuItem(9)]})"
                ".then((m) => [m instanceof s.menu.Menu, m.rid, m.id])",
                R"([["plugin:menu|new",{"kind":"Menu","id":"bar","items":[)"
                R"({"kind":"MenuItem","id":"a","text":"A"},)"
                R"({"kind":"PredefinedMenuItem","item":"Copy"},)"
                R"({"kind":"Submenu","text":"Sub","items":[]},)"
                R"({"kind":"CheckMenuItem","text":"C","checked":true},9]}]])",
                R"([true,3,"bar"])"},
           // An item with an action gets an id of the page's, and the menu event is listened to
           // once.
           Case{"s.menu.MenuItem.new({text: 'X', action: () => 1, accelerator: 'Ctrl+X'})"
                ".then(() => s.menu.IconMenuItem.new({id: 'i', icon: new s.image.Image(5), "
                "action: () => 2}))",
                R"([["plugin:event|listen",{"event":"vumak://menu","handler":1}],)"
                R"(["plugin:menu|new",{"kind":"MenuItem","id":"page-item-1","text":"X",)"
                R"("accelerator":"Ctrl+X"}],["plugin:menu|new",{"kind":"IconMenuItem","id":"i",)"
                R"("icon":5}]])",
                ""},
           Case{"new s.menu.Menu(3, 'bar').popup({x: 4, y: 5}, 'private-x')",
                R"([["plugin:menu|popup",{"rid":3,"at":{"x":4,"y":5},"label":"private-x"}]])", ""},
           Case{"new s.menu.Menu(3, 'bar').popup(new s.dpi.PhysicalPosition(8, 9))",
                R"([["plugin:menu|popup",{"rid":3,"at":{"type":"Physical","x":8,"y":9}}]])", ""},
           Case{"new s.menu.Menu(3, 'bar').items().then((all) => all.map((i) => "
                "[i instanceof s.menu.CheckMenuItem, i.rid, i.id]))",
                R"([["plugin:menu|items",{"rid":3}]])", R"([[true,4,"c"]])"},
           Case{"new s.menu.CheckMenuItem(4, 'c').setChecked(true)",
                R"([["plugin:menu|set_checked",{"rid":4,"checked":true}]])", ""},
           Case{"new s.menu.MenuItem(4, 'c').setAccelerator()",
                R"([["plugin:menu|set_accelerator",{"rid":4,"accelerator":null}]])", ""},
           Case{"new s.menu.Submenu(4, 'c').insert({text: 'Z'}, 2)",
                R"([["plugin:menu|insert",{"rid":4,"items":[{"kind":"MenuItem","text":"Z"}],)"
                R"("position":2}]])",
                ""},
           Case{"s.menu.Menu.default()", R"([["plugin:menu|create_default",{}]])", ""},
           Case{"new s.menu.Menu(3, 'bar').setAsWindowMenu()",
                R"([["plugin:menu|set_as_window_menu",{"rid":3}]])", "null"},
           Case{"s.menu.Menu.removeWindowMenu({label: 'private-x'})",
                R"([["plugin:menu|set_as_window_menu",{"rid":null,"label":"private-x"}]])", "null"},
           Case{"s.tray.TrayIcon.new({id: 't', icon: new s.image.Image(5), menu: new "
                "s.menu.Menu(3, 'bar'), tooltip: 'T', showMenuOnLeftClick: false})"
                ".then((t) => [t.rid, t.id])",
                R"([["plugin:tray|new",{"id":"t","tooltip":"T","showMenuOnLeftClick":false,)"
                R"("icon":5,"menu":3}]])",
                R"([7,"t"])"},
           Case{"new s.tray.TrayIcon(7, 't').setMenu(null)",
                R"([["plugin:tray|set_menu",{"rid":7,"menu":null}]])", ""},
           Case{"new s.tray.TrayIcon(7, 't').setIcon(new s.image.Image(6))",
                R"([["plugin:tray|set_icon",{"rid":7,"icon":6}]])", ""},
           Case{"s.tray.TrayIcon.getById('t')", R"([["plugin:tray|get_by_id",{"id":"t"}]])",
                "null"},
       }) {
    eval("sent = [];");
    const std::string got = result(std::string("((s) => ") + c.expression + ")(__VK_SHELL__)");
    // As above, an empty answer is not compared; "null" is, so TrayIcon.getById must pass a
    // missing icon on as null and not wrap it.
    if (*c.answer != '\0') {
      EXPECT_EQ(got, c.answer) << c.expression;
    }
    // No conversion of bytes is needed here, since images are sent by number.
    EXPECT_EQ(eval("JSON.stringify(sent)"), c.sent) << c.expression;
  }
}

TEST_F(PageApi, MocksStandInAndGoAgain) {
  load("window.__VK_LABELS__ = {window: 'main', webview: 'main'};");
  // The labels are the API's alone once it has run.
  EXPECT_EQ(eval("typeof window.__VK_LABELS__"), "undefined");
  // The API took the label over while it loaded, so it still answers after the global is gone.
  EXPECT_EQ(eval("__VK_SHELL__.window.getCurrentWindow().label"), "main");

  // One mocked label covers both the window and the webview.
  eval("__VK_SHELL__.mocks.mockWindows('private-test');");
  EXPECT_EQ(eval("__VK_SHELL__.window.getCurrentWindow().label"), "private-test");
  EXPECT_EQ(eval("__VK_SHELL__.webview.getCurrentWebview().label"), "private-test");

  // A throw in the mock must reach the caller as a rejection. The thrown value is a string and not
  // an Error, so result shows it without a name in front.
  eval("__VK_SHELL__.mocks.mockIPC((cmd) => { if (cmd === 'x') throw 'no x'; return cmd; });");
  // The answer is a string, and result gives JSON, hence the inner quotes.
  EXPECT_EQ(result("__VK_SHELL__.core.invoke('plugin:app|name')"), "\"plugin:app|name\"");
  EXPECT_EQ(result("__VK_SHELL__.core.invoke('x')"), "rejected: no x");
  EXPECT_EQ(
      eval("(() => { try { __VK_SHELL__.mocks.mockIPC(5); } catch (e) { return e.name; } })()"),
      "TypeError");

  // Clearing undoes both mocks: the real label returns and commands no longer reach the function.
  eval("__VK_SHELL__.mocks.clearMocks();");
  EXPECT_EQ(eval("__VK_SHELL__.window.getCurrentWindow().label"), "main");
  // This context has no channel script: with the mock gone nothing answers.
  EXPECT_EQ(result("__VK_SHELL__.core.invoke('plugin:app|name')"),
            "rejected: the command channel is not available");
}

}  // namespace
}  // namespace vumak::shell
