"""End-to-end harness: the real program in WebKitGTK under Xvfb, against a local HTTPS
server that plays the platform.

Runs inside tests/harness/sandbox (network namespace, test CA, platform hosts on 127.0.0.1)
and tests/harness/desktop (DISPLAY with openbox, D-Bus session with an unlocked keyring).
The program is the one named by VUMAK_PROGRAM, started as users start it.
"""

import base64
import html
import http.server
import json
import os
import re
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

PLATFORM_ORIGIN = "https://app.vumak.example"
PANEL_PATH = "/app/ostrel"
PANEL_URL = PLATFORM_ORIGIN + PANEL_PATH + "?standalone=1&sv=1.0.0.2"
APP_IDENTIFIER = "example.vumak.app.desktop.ostrel"
SIGNIN_SERVICE = "example.vumak.desktop.signin"  # the keyring item's service id
HANDOFF_PATH = "/api/sso/session"
SKIP = 77

REQUIRED_TOOLS = ("wmctrl", "xprop", "xdotool", "xwininfo")


def require_environment(display=True):
    """Exit 77 (skipped) when the harness around us is missing. Suites that open no window
    pass display=False and need neither the display nor its tools."""
    needed = ("VUMAK_PROGRAM", "VUMAK_TEST_CERT", "VUMAK_TEST_KEY") + (("DISPLAY",) if display else ())
    missing = [name for name in needed if not os.environ.get(name)]
    missing += [tool for tool in (REQUIRED_TOOLS if display else ()) if shutil.which(tool) is None]
    if missing:
        print("SKIP: end-to-end environment incomplete: " + ", ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    if not os.access(os.environ["VUMAK_PROGRAM"], os.X_OK):
        print("SKIP: no program at " + os.environ["VUMAK_PROGRAM"], file=sys.stderr)
        sys.exit(SKIP)


def require_program(variable):
    """The program that environment variable `variable` names; exits 77 (skipped) when it names
    none that can run."""
    program = os.environ.get(variable)
    if not program or not os.access(program, os.X_OK):
        print("SKIP: %s names no program" % variable, file=sys.stderr)
        sys.exit(SKIP)
    return program


def group_alive(pgid):
    """Whether any live process is left in the process group `pgid`."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == pgid and fields[0] != "Z":
                return True
    return False


def start_group(args, env):
    """Starts `args` with `env`, its standard streams on the null device, as the leader of a
    process group of its own (which stop_group ends)."""
    return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def stop_group(process):
    """Ends `process`, started with start_new_session, and the rest of its process group (the
    webview's helpers), and waits until none of them is left."""
    os.killpg(process.pid, signal.SIGTERM)
    process.wait(20)
    wait_until(lambda: not group_alive(process.pid), 20, what="the run's helpers")


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# --- the platform ------------------------------------------------------------------------

class SigninApi:
    """The platform's sign-in API: each path answers what the test set with answer() (404
    until then), and every request is recorded with its headers and body."""

    PATHS = ("/api/auth/refresh", "/api/sso/ticket", "/api/sso/client-session", "/api/auth/logout")

    def __init__(self):
        self._lock = threading.Lock()
        self.reset()

    def reset(self):
        with self._lock:
            self._answers = {}
            self._requests = []

    def answer(self, path, status=200, body=None, delay=0.0):
        """From now on `path` answers `status` with `body` (a dict or list is sent as JSON,
        text as it is), after `delay` seconds."""
        assert path in self.PATHS, path
        if body is None:
            body = ""
        text = body if isinstance(body, str) else json.dumps(body)
        with self._lock:
            self._answers[path] = (status, text.encode("utf-8"), delay)

    def requests(self, path=None):
        """Requests received so far: {"path", "headers" (lower-case names), "body" (the JSON
        value, or the text when it is none)}."""
        with self._lock:
            return [r for r in self._requests if path is None or r["path"] == path]

    def handle(self, path, headers, body):
        text = body.decode("utf-8", "replace")
        try:
            value = json.loads(text)
        except ValueError:
            value = text
        with self._lock:
            self._requests.append({"path": path, "headers": {k.lower(): v for k, v in headers.items()},
                                   "body": value})
            status, payload, delay = self._answers.get(path, (404, b"", 0.0))
        if delay:
            time.sleep(delay)
        return status, payload


# The sign-in hand-off page: reports where it was opened and the start address it was given.
HANDOFF_PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>hand-off</title>
<script>
  fetch('/__report', {method: 'POST', body: JSON.stringify({
    kind: 'handoff', href: location.href, panel_url: window.__VK_PANEL_URL})});
</script>
"""

class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, status, body, content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        # Never kept, unless the route says how it may be kept.
        if not any(name.lower() == "cache-control" for name, _ in headers):
            self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        self.server.platform.arrive(path)
        route = self.server.platform.route_for(path)
        if route is None:
            self._send(404, b"<!doctype html><title>not found</title>")
            return
        content_type, body, *rest = route  # an optional third item: extra response headers
        self._send(200, body, content_type, rest[0] if rest else ())

    do_HEAD = do_GET

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        path = self.path.split("?", 1)[0]
        if path in SigninApi.PATHS:
            status, payload = self.server.platform.signin.handle(path, self.headers, body)
            self._send(status, payload, "application/json")
            return
        if path != "/__report":
            self._send(404, b"")
            return
        try:
            data = json.loads(body.decode("utf-8"))
        except ValueError:
            data = body.decode("utf-8", "replace")
        self.server.platform.add_report({
            "host": self.headers.get("Host"),
            "referer": self.headers.get("Referer"),
            "data": data,
        })
        self._send(204, b"", "text/plain")


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, platform, context, port=443):
        self.platform = platform
        self.tls = context  # None: plain http
        super().__init__(("127.0.0.1", port), _Handler)

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls is None:
            return sock, address
        # The handshake happens in the request's own thread, on its first read.
        return self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # aborted connections of a closing webview are not failures


class Platform:
    """HTTPS on 127.0.0.1:443 for every platform host: the panel at /app/ostrel, fixture
    pages under /fixtures/, and POST /__report for pages to report what they see.

    `http_ports` and `https_ports` add listeners on further ports that serve the same routes
    and share the reports; `fixture_dirs` are searched for fixtures before the common ones."""

    def __init__(self, http_ports=(), https_ports=(), fixture_dirs=()):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.environ["VUMAK_TEST_CERT"], os.environ["VUMAK_TEST_KEY"])
        self._lock = threading.Condition()
        self._reports = []
        self._held = {}  # path: the event that lets its held requests go on
        self._arrivals = {}  # path: GET requests received
        self.routes = {}
        self.panel_fixture = "panel.html"
        self.signin = SigninApi()
        self.fixture_dirs = [os.path.abspath(d) for d in fixture_dirs] + [FIXTURES]
        self._servers = [_Server(self, context)]
        self._servers += [_Server(self, context, port) for port in https_ports]
        self._servers += [_Server(self, None, port) for port in http_ports]
        for server in self._servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    def hold(self, path, passing=0):
        """From now on a GET of `path`, after the next `passing` ones, waits for release(path)
        before it is answered (at most two minutes), so that a page that loads it stays
        pending."""
        with self._lock:
            self._held[path] = [threading.Event(), passing]

    def release(self, path):
        with self._lock:
            held = self._held.pop(path, None)
        if held is not None:
            held[0].set()

    def release_all(self):
        """Lets every held request go on and forgets the arrivals."""
        with self._lock:
            held, self._held = list(self._held.values()), {}
            self._arrivals.clear()
        for gate, _ in held:
            gate.set()

    def arrivals(self, path):
        """How many GET requests of `path` have arrived so far."""
        with self._lock:
            return self._arrivals.get(path, 0)

    def arrive(self, path):
        gate = None
        with self._lock:
            self._arrivals[path] = self._arrivals.get(path, 0) + 1
            held = self._held.get(path)
            if held is not None and held[1] > 0:
                held[1] -= 1
            elif held is not None:
                gate = held[0]
        if gate is not None:
            gate.wait(120)

    def route_for(self, path):
        if path in self.routes:
            return self.routes[path]
        if path == PANEL_PATH:
            return self._fixture(self.panel_fixture)
        if path == HANDOFF_PATH:
            return "text/html; charset=utf-8", HANDOFF_PAGE
        if path.startswith("/fixtures/"):
            return self._fixture(path[len("/fixtures/"):])
        return None

    def fixture(self, name):
        """(content type, bytes) of a fixture file, for a route of the test's own."""
        found = self._fixture(name)
        if found is None:
            raise FileNotFoundError(name)
        return found

    def _fixture(self, name):
        for folder in self.fixture_dirs:
            target = os.path.normpath(os.path.join(folder, name))
            if not target.startswith(folder + os.sep) or not os.path.isfile(target):
                continue
            with open(target, "rb") as f:
                body = f.read()
            kind = "text/javascript" if name.endswith(".js") else "text/html; charset=utf-8"
            return kind, body
        return None

    def add_report(self, report):
        with self._lock:
            self._reports.append(report)
            self._lock.notify_all()

    def clear_reports(self):
        with self._lock:
            self._reports.clear()

    def reports(self, kind=None):
        with self._lock:
            return [r["data"] for r in self._reports
                    if kind is None or (isinstance(r["data"], dict) and r["data"].get("kind") == kind)]

    def wait_reports(self, kind, count=1, timeout=30):
        """The first `count` reports of `kind`, waiting up to `timeout` seconds."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = [r["data"] for r in self._reports
                         if isinstance(r["data"], dict) and r["data"].get("kind") == kind]
                if len(found) >= count:
                    return found[:count]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("timed out waiting for %d %r report(s); got %r"
                                         % (count, kind, [r["data"] for r in self._reports]))
                self._lock.wait(left)


class PageDriver:
    """Hands steps of calls to pages that run a driver script (tests/e2e/windows/driver.js):
    each such page polls /__driver/<name> and reports {"kind": "ready", "name", "seq", ...} when
    it has loaded and {"kind": "answer", "name", "seq", "answers"} after each new step."""

    def __init__(self, platform):
        self.platform = platform
        self._seq = 0

    def ready(self, name, count=1, timeout=30):
        """The `count`-th ready report of the page `name` (each document load sends one)."""
        found = wait_until(lambda: self._reports("ready", name)[count - 1:] or None, timeout,
                           what="%d load(s) of the driven page %r" % (count, name))
        return found[0]

    def loads(self, name):
        return len(self._reports("ready", name))

    def send(self, name, calls):
        """Hands `calls` ([command, args] or ["$eval", body]) to the page `name`; gives the
        step's number."""
        self._seq += 1
        body = json.dumps({"seq": self._seq, "calls": calls}).encode("utf-8")
        self.platform.routes["/__driver/" + name] = ("application/json", body)
        return self._seq

    def answers(self, name, seq, timeout=30):
        found = wait_until(lambda: [r for r in self._reports("answer", name) if r["seq"] == seq],
                           timeout, what="the answers of step %d in %r" % (seq, name))
        return found[0]["answers"]

    def run(self, name, calls, timeout=30):
        """Runs `calls` in the page `name` and gives their answers ({"ok": value} or
        {"err": text}), in order."""
        return self.answers(name, self.send(name, calls), timeout)

    def _reports(self, kind, name):
        return [r for r in self.platform.reports(kind) if r.get("name") == name]


# --- the program -------------------------------------------------------------------------

RECORDER = """#!/bin/sh
# Records how it was called, one line per call: the arguments separated by tabs.
log="$VUMAK_RECORD_DIR/$(basename "$0").log"
first=1
for arg in "$@"; do
  if [ $first -eq 1 ]; then printf '%s' "$arg" >>"$log"; first=0; else printf '\\t%s' "$arg" >>"$log"; fi
done
printf '\\n' >>"$log"
"""


class Home:
    """A fresh HOME, XDG_RUNTIME_DIR, TMPDIR and XDG_DATA_HOME, and recorder scripts named
    spd-say and xdg-open first on PATH. With speech_client=False there is no spd-say at all:
    PATH is then only the recorders' folder, which also holds `which`."""

    def __init__(self, speech_client=True):
        self.speech_client = speech_client
        self.root = tempfile.mkdtemp(prefix="vumak-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        self.tmp = os.path.join(self.root, "tmp")
        self.data = os.path.join(self.root, "data")
        self.bin = os.path.join(self.root, "bin")
        self.records = os.path.join(self.root, "records")
        for folder in (self.home, self.runtime, self.tmp, self.data, self.bin, self.records):
            os.makedirs(folder)
        os.chmod(self.runtime, 0o700)
        for name in ("spd-say", "xdg-open") if speech_client else ("xdg-open",):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(RECORDER)
            os.chmod(path, 0o755)
        if not speech_client:
            # The system's own spd-say sits in /usr/bin, so that folder stays off PATH.
            os.symlink(shutil.which("which"), os.path.join(self.bin, "which"))

    @property
    def data_dir(self):
        return os.path.join(self.data, APP_IDENTIFIER)

    def env(self):
        keep = {name: os.environ[name] for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")
                if name in os.environ}
        keep.update({
            "PATH": self.bin + (":/usr/local/bin:/usr/bin:/bin" if self.speech_client else ""),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": self.tmp,
            "XDG_DATA_HOME": self.data,
            "VUMAK_RECORD_DIR": self.records,
            # No locale unless a test sets one; no accessibility bus noise.
            "NO_AT_BRIDGE": "1",
        })
        return keep

    def calls(self, name):
        """The recorded calls of recorder `name`, each as its list of arguments."""
        try:
            with open(os.path.join(self.records, name + ".log"), encoding="utf-8") as f:
                return [line.split("\t") if line else [] for line in f.read().split("\n")[:-1]]
        except FileNotFoundError:
            return []

    def wait_calls(self, name, count, timeout=30):
        """The first `count` recorded calls of `name`, waiting up to `timeout` seconds."""
        return wait_until(lambda: self.calls(name)[:count] if len(self.calls(name)) >= count
                          else None, timeout, what="%d call(s) of %s" % (count, name))[:count]

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class SoundServer:
    """A PulseAudio server for one home with a null source as its one microphone, so that the
    webview has a capture device to ask for (without one, WebKit fails a media request before
    any permission is asked). Needs `pulseaudio` and `pactl`."""

    TOOLS = ("pulseaudio", "pactl")

    def __init__(self, home):
        self._env = home.env()
        self._log = open(os.path.join(home.root, "pulseaudio.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
             "--load=module-native-protocol-unix", "--load=module-null-source source_name=vk_mic"],
            env=self._env, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            start_new_session=True)
        wait_until(lambda: "vk_mic" in self._sources(), 20, what="the sound server's microphone")

    def _sources(self):
        if self.process.poll() is not None:
            raise AssertionError("pulseaudio ended with %s" % self.process.returncode)
        return subprocess.run(["pactl", "list", "short", "sources"], env=self._env,
                              capture_output=True, text=True, timeout=10).stdout

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()


class Inspector:
    """Runs a script in a page of the program through WebKit's remote inspector, for pages
    that carry no script of their own (the shell's local stub page). The program must have
    been started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:<port> (Inspector.env(port))."""

    def __init__(self, port):
        self.port = port

    @staticmethod
    def env(port):
        return {"WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:%d" % port}

    def _targets(self):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/" % self.port, timeout=5) as r:
                page = r.read().decode("utf-8", "replace")
        except OSError:
            return []
        found = re.findall(r'class="targeturl">([^<]*)</div>.*?(/socket/[0-9/]+/WebPage)', page)
        return [(html.unescape(address), path) for address, path in found]

    def evaluate(self, expression, address_prefix, timeout=30):
        """Evaluates `expression` in the page whose address begins with `address_prefix`
        (waiting for one); gives the result's value."""
        path = wait_until(lambda: next((p for a, p in self._targets()
                                        if a.startswith(address_prefix)), None),
                          timeout, what="an inspectable page at " + address_prefix)
        with _WebSocket("127.0.0.1", self.port, path, timeout) as ws:
            target = None
            while target is None:
                message = json.loads(ws.receive())
                if message.get("method") == "Target.targetCreated":
                    target = message["params"]["targetInfo"]["targetId"]
            inner = {"id": 1, "method": "Runtime.evaluate",
                     "params": {"expression": expression, "returnByValue": True}}
            ws.send(json.dumps({"id": 1, "method": "Target.sendMessageToTarget",
                                "params": {"targetId": target, "message": json.dumps(inner)}}))
            while True:
                message = json.loads(ws.receive())
                if message.get("method") != "Target.dispatchMessageFromTarget":
                    continue
                answer = json.loads(message["params"]["message"])
                if answer.get("id") != 1:
                    continue
                result = answer.get("result", {})
                if result.get("wasThrown") or "error" in answer:
                    raise AssertionError("the script failed: %r" % (answer,))
                return result.get("result", {}).get("value")


class _WebSocket:
    """Just enough of RFC 6455 for the inspector: text frames, client side."""

    def __init__(self, host, port, path, timeout):
        self._sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self._sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            self._buffer += self._recv()
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise AssertionError("the inspector refused the connection: %r" % head)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._sock.close()

    def _recv(self):
        data = self._sock.recv(65536)
        if not data:
            raise AssertionError("the inspector closed the connection")
        return data

    def _take(self, count):
        while len(self._buffer) < count:
            self._buffer += self._recv()
        data, self._buffer = self._buffer[:count], self._buffer[count:]
        return data

    def send(self, text):
        data = text.encode("utf-8")
        mask = os.urandom(4)
        if len(data) < 126:
            header = struct.pack("!BB", 0x81, 0x80 | len(data))
        elif len(data) < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, len(data))
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, len(data))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self._sock.sendall(header + mask + masked)

    def receive(self):
        """The next whole text message."""
        parts = []
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length, = struct.unpack("!H", self._take(2))
            elif length == 127:
                length, = struct.unpack("!Q", self._take(8))
            if second & 0x80:
                self._take(4)  # servers do not mask; skip a mask all the same
            payload = self._take(length)
            opcode = first & 0x0F
            if opcode in (0x1, 0x0):
                parts.append(payload)
                if first & 0x80:
                    return b"".join(parts).decode("utf-8")
            elif opcode == 0x8:
                raise AssertionError("the inspector closed the connection")


class PrivateDisplay:
    """An X display of a size of our own (Xvfb with openbox), for a suite whose windows do not
    fit the desktop harness's screen: the window manager fits new windows to the screen. While
    it runs, DISPLAY names it, for the program and for the X tools alike."""

    def __init__(self, width, height):
        self._outer = os.environ.get("DISPLAY")
        self._processes = []
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                 "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self._processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise AssertionError("Xvfb gave no display")
        os.environ["DISPLAY"] = ":" + number
        self._processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
        wait_until(lambda: "window id" in _x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout,
                   10, what="openbox on the private display")

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self._outer is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self._outer


def _x(args, env=None):
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=20,
                          errors="replace")


class Program:
    """One run of the program under test. Stop it with close() or stop(); only the process
    group that it was started in is ever signalled."""

    def __init__(self, home, args=(), env=None, unset=()):
        self.home = home
        environment = home.env()
        environment.update(env or {})
        for name in unset:
            environment.pop(name, None)
        self.log_path = os.path.join(home.root, "program-%d.log" % time.monotonic_ns())
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([os.environ["VUMAK_PROGRAM"], *args], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.pid = self.process.pid
        self._wid = None

    # The window.
    def window(self, timeout=30):
        """The id of the program's top-level window, once the window manager shows it."""
        if self._wid is None:
            def find():
                self._check_running()
                for line in _x(["wmctrl", "-lp"]).stdout.splitlines():
                    fields = line.split(None, 4)
                    if len(fields) >= 3 and fields[2] == str(self.pid):
                        return fields[0]
                return None
            self._wid = wait_until(find, timeout, what="the program's window")
        return self._wid

    def windows(self):
        return [line.split(None, 4)[0] for line in _x(["wmctrl", "-lp"]).stdout.splitlines()
                if len(line.split(None, 4)) >= 3 and line.split(None, 4)[2] == str(self.pid)]

    def xprop(self, *names, form=None, wid=None):
        args = ["xprop", "-id", wid or self.window(), "-notype"]
        if form:
            args += ["-f", names[0], form]
        return _x(args + list(names), env={**os.environ, "LC_ALL": "C.UTF-8"}).stdout

    def title(self, wid=None):
        # 8-bit cardinals: the raw UTF-8 bytes, whatever xprop's locale.
        out = self.xprop("_NET_WM_NAME", form="8c", wid=wid)
        values = out.split("=", 1)[1].split(",") if "=" in out else []
        return bytes(int(v) for v in values if v.strip()).decode("utf-8")

    def net_wm_state(self, wid=None):
        out = self.xprop("_NET_WM_STATE", wid=wid)
        return {s.strip() for s in out.split("=", 1)[1].split(",")} if "=" in out else set()

    def geometry(self, wid=None):
        out = _x(["xwininfo", "-id", wid or self.window()]).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return int(values["Width"]), int(values["Height"]), values.get("Map State")

    def icon(self):
        """(width, height, ARGB values) of the first image in _NET_WM_ICON."""
        out = self.xprop("_NET_WM_ICON", form="32c")
        values = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",")]
        width, height = values[0], values[1]
        return width, height, values[2:2 + width * height]

    def close_window(self):
        _x(["wmctrl", "-ic", self.window()])

    # The process.
    def _check_running(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended with %s:\n%s" % (self.process.returncode, self.output()))

    def children(self):
        """Pids of the program's direct child processes (WebKit's helpers)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            if fields[1] == str(self.pid):
                found.append(int(entry))
        return found

    @staticmethod
    def environ_of(pid):
        with open("/proc/%d/environ" % pid, "rb") as f:
            raw = f.read()
        pairs = (item.split(b"=", 1) for item in raw.split(b"\0") if b"=" in item)
        return {k.decode(): v.decode("utf-8", "replace") for k, v in pairs}

    def wait(self, timeout=20):
        return self.process.wait(timeout)

    def output(self):
        if not self._log.closed:
            self._log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        """Ends the program's process group if it is still running."""
        if self.process.poll() is None:
            for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(self.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.process.wait(grace)
                    break
                except subprocess.TimeoutExpired:
                    continue
        self._log.close()


# --- the shared sign-in's files and keyring item ----------------------------------------

def shared_dir(home):
    """The shared sign-in directory that every desktop application of the platform computes
    for `home` when VUMAK_SIGNIN_DIR is unset: XDG_RUNTIME_DIR / "vumak-signin-" + the low 32
    bits of the 64-bit FNV-1a hash of HOME, in eight hex digits."""
    h = 0xCBF29CE484222325
    for byte in home.home.encode("utf-8"):
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return os.path.join(home.runtime, "vumak-signin-%08x" % (h & 0xFFFFFFFF))


def _secret_tool(*args, stdin=None):
    return subprocess.run(["secret-tool", *args, "service", SIGNIN_SERVICE, "username", "shared"],
                          input=stdin, capture_output=True, text=True, timeout=20)


def store_shared_record(text):
    """Stores `text` as the shared record, as another application would: an item found by its
    two attributes alone."""
    done = _secret_tool("store", "--label=shared sign-in (test)", stdin=text)
    assert done.returncode == 0, done.stderr


def stored_shared_record():
    """The stored text of the shared record, or None."""
    found = _secret_tool("lookup")
    return found.stdout if found.returncode == 0 and found.stdout else None


def clear_shared_record():
    _secret_tool("clear")


KEYRING_PASSWORD = b"vumak-test"  # the keyring harness's


def _gio():
    """Gio and GLib, for the keyring helpers."""
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ImportWarning)  # gi's importer, under unittest
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
    return Gio, GLib


def _secret_service_call(method, args, reply, interface="org.freedesktop.Secret.Service",
                         bus=None):
    Gio, GLib = _gio()
    bus = bus or Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync("org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method,
                         args, GLib.VariantType(reply) if reply else None, 0, 20000, None).unpack()


def _default_collection():
    _, GLib = _gio()
    collection, = _secret_service_call("ReadAlias", GLib.Variant("(s)", ("default",)), "(o)")
    return collection


def lock_keyring():
    """Locks the keyring's default collection through the Secret Service's Lock method."""
    _, GLib = _gio()
    _secret_service_call("Lock", GLib.Variant("(ao)", ([_default_collection()],)), "(aoo)")


def unlock_keyring():
    """Unlocks it again with the harness's password, through the keyring daemon's own interface
    (no prompt): a plain session of this connection carries the password."""
    Gio, GLib = _gio()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    _, session = _secret_service_call(
        "OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))), "(vo)", bus=bus)
    secret = (session, b"", KEYRING_PASSWORD, "text/plain")
    _secret_service_call("UnlockWithMasterPassword",
                         GLib.Variant("(o(oayays))", (_default_collection(), secret)), None,
                         interface="org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                         bus=bus)


def run_program(home, args=(), env=None, unset=(), argv0=None, timeout=60):
    """Runs the program to its end (the command-line modes): (exit code, stdout, stderr)."""
    environment = home.env()
    environment.update(env or {})
    for name in unset:
        environment.pop(name, None)
    program = os.environ["VUMAK_PROGRAM"]
    done = subprocess.run([argv0 or program, *args], executable=program, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                          start_new_session=True)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class E2ETestCase(unittest.TestCase):
    """Gives each test a fresh home and stops the programs it started."""

    platform = None  # set by the suite's setUpModule

    def setUp(self):
        self.platform.clear_reports()
        self.platform.routes.clear()
        self.platform.panel_fixture = "panel.html"
        self.platform.signin.reset()
        self.platform.release_all()
        self._homes = []
        self._programs = []

    def tearDown(self):
        self.platform.release_all()
        for program in self._programs:
            program.stop()
        for home in self._homes:
            home.remove()

    def new_home(self, **options):
        home = Home(**options)
        self._homes.append(home)
        return home

    def launch(self, args=(), env=None, unset=(), home=None):
        program = Program(home or self.new_home(), args, env, unset)
        self._programs.append(program)
        return program


def run_suite(module_name, display=True, **platform_options):
    """Runs the module's tests against one Platform(**platform_options)."""
    require_environment(display)
    platform = Platform(**platform_options)
    E2ETestCase.platform = platform
    try:
        program = unittest.main(module=module_name, exit=False, verbosity=2)
    finally:
        platform.close()
    result = program.result
    print("%d passed, %d failed, %d skipped" % (
        result.testsRun - len(result.failures) - len(result.errors) - len(result.skipped),
        len(result.failures) + len(result.errors), len(result.skipped)))
    sys.exit(0 if result.wasSuccessful() else 1)
