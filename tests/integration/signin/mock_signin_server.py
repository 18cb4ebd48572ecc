#!/usr/bin/python3
"""A stand-in for the platform's sign-in API on https://127.0.0.1:443.

The test drives it through files in --dir:
  behaviour.json  {path: {"status": int, "body": str, "headers": {name: value},
                          "silent": bool, "trickle": seconds per body byte}}
                  read anew for every request; a path not named answers 404.
  requests.jsonl  one JSON line per request received: method, path, headers ([name, value]
                  pairs in order) and body, written before the answer is sent.
  ready           created once the server listens.
"""
import argparse
import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

args = None
record_lock = threading.Lock()


def behaviour_for(path):
    try:
        with open(os.path.join(args.dir, "behaviour.json"), encoding="utf-8") as f:
            table = json.load(f)
    except (OSError, ValueError):
        table = {}
    return table.get(path.split("?", 1)[0], {"status": 404, "body": ""})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
        }
        with record_lock, open(os.path.join(args.dir, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")
        b = behaviour_for(self.path)
        if b.get("silent"):
            time.sleep(30)
            self.close_connection = True
            return
        payload = b.get("body", "").encode("utf-8")
        self.send_response(b.get("status", 200))
        for name, value in b.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        trickle = b.get("trickle")
        try:
            if trickle:
                for i in range(len(payload)):
                    self.wfile.write(payload[i:i + 1])
                    time.sleep(trickle)
            else:
                self.wfile.write(payload)
        except OSError:
            self.close_connection = True

    do_GET = do_POST


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake runs on the request's own thread, so no client can stall the others.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        super().finish_request(tls, client_address)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=443)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.context.load_cert_chain(args.cert, args.key)
    open(os.path.join(args.dir, "ready"), "w").close()
    server.serve_forever()


if __name__ == "__main__":
    main()
