"""Every stock command that the grant table admits, called from the main window's page on the
own host: each is answered by its area (a value or an argument error), none with "not found"."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "windows"))
sys.path.insert(0, os.path.dirname(HERE))
from harness import run_suite  # noqa: E402
from support import WindowsCase  # noqa: E402

GRANTED = {
    "app": ["name", "version", "identifier", "bundle_type", "shell_version",
            "supports_multiple_windows", "register_listener", "remove_listener"],
    "event": ["listen", "unlisten", "emit", "emit_to"],
    "image": ["new", "from_bytes", "from_path", "rgba", "size"],
    "menu": ["new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "get",
             "items", "text", "set_text", "is_enabled", "set_enabled", "is_checked",
             "set_checked", "set_accelerator", "set_icon", "popup", "set_as_app_menu",
             "set_as_window_menu", "set_as_windows_menu", "set_as_help_menu"],
    "path": ["resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
             "basename", "is_absolute"],
    "resources": ["close"],
    "tray": ["new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
             "set_show_menu_on_left_click", "set_menu_on_left_click", "set_tooltip", "set_title",
             "set_visible", "set_temp_dir_path"],
    "webview": ["get_all_webviews", "webview_position", "webview_size",
                "internal_toggle_devtools"],
    "window": ["get_all_windows", "scale_factor", "inner_position", "outer_position",
               "inner_size", "outer_size", "is_fullscreen", "is_minimized", "is_maximized",
               "is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
               "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme",
               "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
               "cursor_position", "activity_name", "scene_identifier",
               "internal_toggle_maximize"],
}


class StockKeys(WindowsCase):
    def test_every_granted_stock_command_is_answered_by_its_area(self):
        names = ["plugin:%s|%s" % (area, command)
                 for area, commands in GRANTED.items() for command in commands]
        self.assertEqual(len(names), 92)
        self.start()
        answers = self.driver.run("main", [[name, {}] for name in names], timeout=60)
        for name, answer in zip(names, answers):
            with self.subTest(name=name):
                self.assertFalse(str(answer.get("err", "")).endswith(" not found")
                                 and str(answer.get("err", "")).startswith("Command "), answer)
                self.assertFalse(str(answer.get("err", "")).endswith("not allowed by ACL"), answer)


if __name__ == "__main__":
    run_suite(__name__, fixture_dirs=(os.path.join(os.path.dirname(HERE), "windows"),))
