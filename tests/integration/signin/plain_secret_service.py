"""plain_secret_service.py CMD [ARG...]

A Secret Service that offers only a plain session, on the session bus of the caller (run it
under dbus-run-session): it owns org.freedesktop.secrets, opens "plain" sessions, refuses every
other algorithm as not supported, and finds no items. Runs CMD meanwhile and exits with its code.
"""

import subprocess
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg direction="in" type="s" name="algorithm"/>
      <arg direction="in" type="v" name="input"/>
      <arg direction="out" type="v" name="output"/>
      <arg direction="out" type="o" name="result"/>
    </method>
    <method name="SearchItems">
      <arg direction="in" type="a{ss}" name="attributes"/>
      <arg direction="out" type="ao" name="unlocked"/>
      <arg direction="out" type="ao" name="locked"/>
    </method>
    <method name="ReadAlias">
      <arg direction="in" type="s" name="name"/>
      <arg direction="out" type="o" name="collection"/>
    </method>
  </interface>
</node>
"""


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "OpenSession":
        algorithm, _ = parameters.unpack()
        if algorithm != "plain":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported",
                                         "only plain sessions here")
            return
        invocation.return_value(GLib.Variant("(vo)", (GLib.Variant("s", ""),
                                                      "/org/freedesktop/secrets/session/1")))
    elif method == "SearchItems":
        invocation.return_value(GLib.Variant("(aoao)", ([], [])))
    elif method == "ReadAlias":
        invocation.return_value(GLib.Variant("(o)", ("/",)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/secrets", node.interfaces[0], on_call, None, None)
    loop = GLib.MainLoop()
    result = {}

    def run():
        result["code"] = subprocess.call(sys.argv[1:])
        GLib.idle_add(loop.quit)

    def on_name(connection, name):
        threading.Thread(target=run, daemon=True).start()

    def on_lost(connection, name):
        print("plain_secret_service: could not own " + name, file=sys.stderr)
        result["code"] = 1
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                                   on_name, on_lost)
    loop.run()
    sys.exit(result["code"])


if __name__ == "__main__":
    main()
