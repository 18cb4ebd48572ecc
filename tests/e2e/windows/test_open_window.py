"""vumak_open_window from real pages: labels and what their pages may call, reuse of an open
label, the address rules, titles, sizes, and what a further window's pages see."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
from harness import (PANEL_URL, PrivateDisplay, require_environment, run_suite,  # noqa: E402
                     wait_until)
from support import WindowsCase, driver_address, invalid, placement  # noqa: E402

DEFAULT_TITLE = "ووماک"
OTHER_PORT = 8443


def not_allowed(command):
    return {"err": "Command %s not allowed by ACL" % command}


def open_invalid(key, cause):
    return invalid("vumak_open_window", key, cause)


# Pings the bridge and, once the answer had time to come, asks it to speak; gives the number of
# pongs. The page's own call of tts_available is answered after the bridge's, so waiting for
# it bounds the wait for a pong that never comes.
BRIDGE_PROBE = """
  let pongs = 0;
  addEventListener('message', (e) => { if (e.data && e.data.type === 'vumak.tts.pong') pongs++; });
  postMessage({type: 'vumak.tts.ping'}, '*');
  try { await window.__VK_SHELL__.core.invoke('tts_available', {}); } catch (e) {}
  for (let waited = 0; pongs === 0 && waited < 1000; waited += 20)
    await new Promise((r) => setTimeout(r, 20));
  postMessage({type: 'vumak.tts.speak', text: 'hello'}, '*');
  await new Promise((r) => setTimeout(r, 300));
  return pongs;
"""


def spoken(home):
    return [call for call in home.calls("spd-say") if call[-1:] == ["hello"]]


class Labels(WindowsCase):
    def test_the_default_label_can_call_no_command(self):
        program, _ = self.start()
        answer, wid = self.open_window(program, {"url": driver_address("game")})
        self.assertEqual(answer, {"ok": None})
        self.assertIsNotNone(wid)
        self.driver.ready("game")
        self.wait_active(wid)  # focused once built
        self.assertEqual(program.title(wid), DEFAULT_TITLE)
        self.assertEqual(placement(wid)[2:], (1280, 800))

        answers = self.run_in("game",
                              ["vumak_window_ctl", {"op": "size", "width": 700, "height": 500}],
                              ["vumak_open_window", {"url": driver_address("x")}],
                              ["plugin:app|version", {}],
                              ["tts_available", {}],
                              ["$eval", BRIDGE_PROBE])
        self.assertEqual(answers, [
            not_allowed("vumak_window_ctl"),
            not_allowed("vumak_open_window"),
            not_allowed("plugin:app|version"),
            not_allowed("tts_available"),
            {"ok": 0},  # the speech bridge stays silent
        ])
        self.assertEqual(placement(wid)[2:], (1280, 800))
        self.assertEqual(program.home.calls("spd-say"), [])

    def test_labels_that_match_the_grants_can_call(self):
        program, _ = self.start()
        for label in ("vumak-battle-1", "private-x"):
            with self.subTest(label=label):
                wid = self.open_further(program, label, label)
                answers = self.run_in(label,
                                      ["vumak_window_ctl", {"op": "size", "width": 700,
                                                            "height": 500}],
                                      ["plugin:app|version", {}],
                                      ["$eval", BRIDGE_PROBE])
                self.assertEqual(answers, [{"ok": None}, {"ok": "1.0.0"}, {"ok": 1}])
                self.wait_size(wid, (700, 500))
        # The bridges of both windows spoke.
        wait_until(lambda: len(spoken(program.home)) == 2, 10, what="both windows to speak")

    def test_labels_are_filtered_and_an_open_label_is_reused(self):
        program, _ = self.start()
        sixty = "private-" + "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        # (label sent first, label sent again, page name): both name the same window.
        cases = [
            ("private-x 1!", "p r i v a t e - x . 1", "filtered"),
            (sixty, sixty[:48], "long"),
            ("ووماک é", "", "dropped"),  # only dropped characters: "vumak-game"
        ]
        for first, again, name in cases:
            with self.subTest(label=first):
                wid = self.open_further(program, name, first)
                count = len(program.windows())
                answer, new = self.open_window(program, {"url": driver_address(name + "-again"),
                                                         "label": again}, new=False)
                self.assertEqual(answer, {"ok": None})
                self.assertIsNone(new)
                self.assertEqual(len(program.windows()), count)
                self.wait_active(wid)
                self.assertEqual(self.driver.loads(name), 1)
                self.assertEqual(self.driver.loads(name + "-again"), 0)
        # The filtered labels are the windows' labels, as the grant table sees them.
        self.assertEqual(self.run_in("filtered", ["plugin:app|version", {}]), [{"ok": "1.0.0"}])
        self.assertEqual(self.run_in("long", ["plugin:app|version", {}]), [{"ok": "1.0.0"}])
        self.assertEqual(self.run_in("dropped", ["plugin:app|version", {}]),
                         [not_allowed("plugin:app|version")])

    def test_an_open_label_is_brought_forward_unchanged(self):
        program, _ = self.start()
        wid = self.open_further(program, "reuse", "private-reuse", title="first", width=700,
                                height=500)
        self.wait_size(wid, (700, 500))
        self.assertEqual(self.ctl("main", op="front"), {"ok": None})
        self.wait_active(program.window())

        answer, new = self.open_window(program, {
            "url": driver_address("reuse-again"), "label": "private-reuse", "title": "second",
            "width": 900, "height": 700}, new=False)
        self.assertEqual(answer, {"ok": None})
        self.assertIsNone(new)
        self.wait_active(wid)
        self.assertEqual(program.title(wid), "first")
        self.assertEqual(placement(wid)[2:], (700, 500))
        self.assertEqual(self.driver.loads("reuse"), 1)  # not navigated
        self.assertEqual(self.driver.loads("reuse-again"), 0)

    def test_the_label_main_brings_the_main_window_forward_without_navigating_it(self):
        program, ready = self.start()
        main = program.window()
        battle = self.open_further(program, "battle", "vumak-battle-2")
        self.wait_active(battle)
        answer, new = self.open_window(program, {"url": driver_address("elsewhere"),
                                                 "label": "main", "width": 500}, by="battle",
                                         new=False)
        self.assertEqual(answer, {"ok": None})
        self.assertIsNone(new)
        self.wait_active(main)
        self.assertEqual(len(program.windows()), 2)
        self.assertEqual(self.driver.loads("main"), 1)
        self.assertEqual(self.driver.loads("elsewhere"), 0)
        self.assertEqual(self.run_in("main", ["$eval", "return location.href"]),
                         [{"ok": ready["href"]}])


class Addresses(WindowsCase):
    def test_refused_addresses_and_argument_errors_open_nothing(self):
        program, _ = self.start()
        foreign = {"err": "vumak_open_window: foreign host refused"}
        bad = {"err": "vumak_open_window: bad address"}
        calls = [
            ({"url": "http://app.vumak.example/windows/driver"}, foreign),
            ({"url": "https://foreign.example/windows/driver"}, foreign),
            ({"url": "https://play.vumak.example/windows/driver"}, foreign),
            ({"url": "https://vumak.example/windows/driver"}, foreign),
            ({"url": "/windows/driver?driver=relative"}, bad),
            ({"url": "app.vumak.example/windows/driver"}, bad),
            ({"url": ""}, bad),
            ({}, open_invalid("url", "command vumak_open_window missing required key url")),
            ({"url": 5}, open_invalid("url", "invalid type: expected a string, found a number")),
            ({"url": driver_address("w"), "width": "wide"},
             open_invalid("width", "invalid type: expected a number, found a string")),
            ({"url": driver_address("h"), "height": {}},
             open_invalid("height", "invalid type: expected a number, found an object")),
            ({"url": driver_address("l"), "label": 7},
             open_invalid("label", "invalid type: expected a string, found a number")),
            ({"url": driver_address("t"), "title": False},
             open_invalid("title", "invalid type: expected a string, found a boolean")),
            # Every argument is read before the address is looked at.
            ({"url": "junk", "title": 1},
             open_invalid("title", "invalid type: expected a string, found a number")),
        ]
        answers = self.run_in("main", *[["vumak_open_window", args] for args, _ in calls])
        for (args, expected), got in zip(calls, answers):
            with self.subTest(args=args):
                self.assertEqual(got, expected)
        self.assertEqual(program.windows(), [program.window()])

    def test_the_own_host_on_another_port_and_in_any_case_is_accepted_normalised(self):
        program, _ = self.start()
        cases = [
            ("https://app.vumak.example:%d/windows/driver?driver=port" % OTHER_PORT,
             "port", "https://app.vumak.example:%d/windows/driver?driver=port" % OTHER_PORT),
            ("HTTPS://APP.Vumak.EXAMPLE/windows/driver?driver=cased",
             "cased", "https://app.vumak.example/windows/driver?driver=cased"),
        ]
        for address, name, loaded in cases:
            with self.subTest(address=address):
                answer, wid = self.open_window(program,
                                               {"url": address, "label": "private-" + name})
                self.assertEqual(answer, {"ok": None})
                self.assertIsNotNone(wid)
                self.assertEqual(self.driver.ready(name)["href"], loaded)


class Built(WindowsCase):
    def test_titles_and_sizes(self):
        program, _ = self.start()
        # (arguments, title, inner size)
        cases = [
            ({"title": ""}, "", (1280, 800)),
            ({}, DEFAULT_TITLE, (1280, 800)),
            ({"title": "نبرد ۱ <b>"}, "نبرد ۱ <b>", (1280, 800)),
            ({"title": None, "width": 200, "height": 100}, DEFAULT_TITLE, (480, 360)),
            ({"width": 9000}, DEFAULT_TITLE, (7680, 800)),
            ({"width": 10000, "height": 5000}, DEFAULT_TITLE, (7680, 4320)),
            ({"width": 640.4, "height": 480.6}, DEFAULT_TITLE, (640, 481)),
        ]
        for number, (args, title, size) in enumerate(cases):
            with self.subTest(args=args):
                name = "built-%d" % number
                wid = self.open_further(program, name, "private-" + name, **args)
                self.wait_active(wid)
                self.assertEqual(program.title(wid), title)
                self.wait_size(wid, size)
                self.assertFalse(program.net_wm_state(wid) & {"_NET_WM_STATE_MAXIMIZED_VERT",
                                                              "_NET_WM_STATE_FULLSCREEN"})

    def test_a_further_window_sees_the_cookies_and_the_built_in_start_address(self):
        # The main window starts on a command-line address, with a boot language.
        program, main = self.start(env={"LC_ALL": "fa_IR.UTF-8"})
        self.assertEqual(main["panel_url"], driver_address("main"))
        self.assertEqual(main["boot_lang"], "fa")
        self.assertTrue(main["media_stream"])
        self.assertEqual(self.run_in("main", ["$eval", """
            document.cookie = 'vk_shared=from-main; max-age=600; path=/; Secure';
            return document.cookie;"""]), [{"ok": "vk_shared=from-main"}])

        self.open_further(program, "further", "private-further")
        further = self.driver.ready("further")
        self.assertIn("vk_shared=from-main", further["cookie"])
        self.assertTrue(further["has_panel_url"])
        self.assertEqual(further["panel_url"], PANEL_URL)
        self.assertFalse(further["has_boot_lang"])
        self.assertTrue(further["bridge"])
        # The init script is the top frame's only.
        self.assertEqual(self.run_in("further", ["$eval", """
            const frame = document.createElement('iframe');
            frame.src = '/windows/driver.html';
            await new Promise((r) => { frame.onload = r; document.body.appendChild(frame); });
            return [frame.contentWindow.__VK_PANEL_URL === undefined,
                    frame.contentWindow.__VUMAK_DESKTOP_BRIDGE_INSTALLED__ === undefined];"""]),
            [{"ok": [True, True]}])


if __name__ == "__main__":
    require_environment()
    # New windows are fitted to the screen by the window manager, so the largest size needs a
    # screen that holds it with its frame.
    display = PrivateDisplay(7800, 4400)
    try:
        run_suite(__name__, fixture_dirs=(HERE,), https_ports=(OTHER_PORT,))
    finally:
        display.close()
