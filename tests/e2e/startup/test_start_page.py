"""The start address, the window title and the boot language, as the page and the window
system see them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import PANEL_URL, E2ETestCase, run_suite  # noqa: E402

PERSIAN = "\u0627\u0648\u0633\u062a\u0631\u0644"


class TitleAndBootLanguage(E2ETestCase):
    CASES = [
        # (locale variables, window title, __VK_BOOT_LANG)
        ({}, "Ostrel", ""),
        ({"LANG": "fa_IR.UTF-8"}, PERSIAN, "fa"),
        ({"LANG": "en_US.UTF-8", "LANGUAGE": "fa:en"}, PERSIAN, "en"),
        ({"LC_ALL": "C", "LANGUAGE": "fa"}, "Ostrel", ""),
        ({"LC_ALL": " ", "LC_MESSAGES": "fa_IR.UTF-8", "LANG": "en_US.UTF-8"}, PERSIAN, "fa"),
        ({"LANG": "De-AT"}, "Ostrel", "de"),
    ]

    def test_follow_the_locale_variables(self):
        for env, title, language in self.CASES:
            with self.subTest(env=env):
                self.platform.clear_reports()
                program = self.launch(env=env)
                panel, = self.platform.wait_reports("panel")
                self.assertEqual(program.title(), title)
                self.assertTrue(panel["has_boot_lang"])
                self.assertEqual(panel["boot_lang"], language)
                program.stop()


class CommandLineStartAddress(E2ETestCase):
    CASES = [
        # (argument 1, __VK_PANEL_URL, address the window loads)
        ("https://app.vumak.example/app/ostrel?from=arg#top",
         "https://app.vumak.example/app/ostrel?from=arg#top",
         "https://app.vumak.example/app/ostrel?from=arg#top"),
        # Upper case in the host: accepted, handed to the page as typed.
        ("https://APP.Vumak.EXAMPLE/app/ostrel?x=1",
         "https://APP.Vumak.EXAMPLE/app/ostrel?x=1",
         "https://app.vumak.example/app/ostrel?x=1"),
        ("https://app.vumak.example:443/app/ostrel?port=1",
         "https://app.vumak.example:443/app/ostrel?port=1",
         "https://app.vumak.example/app/ostrel?port=1"),
        ("http://app.vumak.example/app/ostrel?plain=1", PANEL_URL, PANEL_URL),
        ("https://foreign.example/app/ostrel?foreign=1", PANEL_URL, PANEL_URL),
        ("not an address", PANEL_URL, PANEL_URL),
    ]

    def test_accepted_verbatim_only_when_https_on_the_own_host(self):
        for argument, panel_url, href in self.CASES:
            with self.subTest(argument=argument):
                self.platform.clear_reports()
                program = self.launch(args=[argument])
                panel, = self.platform.wait_reports("panel")
                self.assertEqual(panel["panel_url"], panel_url)
                self.assertEqual(panel["href"], href)
                program.stop()


if __name__ == "__main__":
    run_suite(__name__)
