"""A small StatusNotifierWatcher on the test's private session bus: it takes the watcher's
name, records the items that register and the signals they send, and reads an item's
properties and menu as a tray host would."""

import threading
import time

from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"

WATCHER_XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>"""

FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
         | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


def connect():
    address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
    return Gio.DBusConnection.new_for_address_sync(address, FLAGS, None, None)


class Watcher:
    def __init__(self):
        self._lock = threading.Lock()
        self._items = []
        self._signals = []
        self._context = GLib.MainContext.new()
        self._loop = GLib.MainLoop.new(self._context, False)
        ready = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self._thread.start()
        if not ready.wait(10):
            raise AssertionError("the watcher did not start")
        # Calls of the test go on a connection of their own, answered without a loop.
        self.reader = connect()

    def _run(self, ready):
        self._context.push_thread_default()
        self._connection = connect()
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self._connection.register_object("/StatusNotifierWatcher", info, self._method,
                                         self._property, None)
        self._connection.signal_subscribe(None, ITEM_INTERFACE, None, "/StatusNotifierItem", None,
                                          Gio.DBusSignalFlags.NONE, self._signal)
        self._connection.signal_subscribe(None, MENU_INTERFACE, "LayoutUpdated", None, None,
                                          Gio.DBusSignalFlags.NONE, self._signal)
        reply = self._connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            GLib.Variant("(su)", (WATCHER_NAME, 4)), None, Gio.DBusCallFlags.NONE, -1, None)
        assert reply.unpack()[0] == 1, "the watcher's name is taken"
        ready.set()
        self._loop.run()
        self._connection.close_sync(None)

    def _method(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            with self._lock:
                self._items.append((sender, parameters.unpack()[0]))
        invocation.return_value(None)

    def _property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            with self._lock:
                return GLib.Variant("as", [service for _, service in self._items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def _signal(self, connection, sender, path, interface, name, parameters):
        with self._lock:
            self._signals.append(name)

    def close(self):
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(10)
        self.reader.close_sync(None)

    # What the test reads.
    def items(self):
        with self._lock:
            return list(self._items)

    def wait_item(self, count=1, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            items = self.items()
            if len(items) >= count:
                return items[count - 1][1]
            time.sleep(0.05)
        raise AssertionError("no item registered with the watcher")

    def signals(self):
        with self._lock:
            return list(self._signals)

    def wait_signal(self, name, after=0, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if name in self.signals()[after:]:
                return
            time.sleep(0.05)
        raise AssertionError("no %s signal; got %r" % (name, self.signals()[after:]))

    def call(self, service, path, interface, method, signature=None, args=()):
        parameters = GLib.Variant(signature, tuple(args)) if signature else None
        reply = self.reader.call_sync(service, path, interface, method, parameters, None,
                                      Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else None

    def properties(self, service):
        return self.call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                         "GetAll", "(s)", (ITEM_INTERFACE,))[0]

    def menu_layout(self, service, path):
        """(revision, layout) of the item's whole menu, each item as (id, properties,
        children)."""
        return self.call(service, path, MENU_INTERFACE, "GetLayout", "(iias)", (0, -1, []))

    def click(self, service, path, item_id):
        return self.call(service, path, MENU_INTERFACE, "Event", "(isvu)",
                         (item_id, "clicked", GLib.Variant("s", ""), 0))

    def activate(self, service, x, y, method="Activate"):
        return self.call(service, "/StatusNotifierItem", ITEM_INTERFACE, method, "(ii)", (x, y))

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", "(s)", (name,))[0]
