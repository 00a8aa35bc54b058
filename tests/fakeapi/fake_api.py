#!/usr/bin/env python3
"""A fake of the service's web API for tests: real HTTPS, scripted answers, a request log.

Usage:
  fake_api.py --cert server.pem --key server.key --scenario scenario.json --log requests.jsonl
              [--bind 127.0.0.1] [--port 0] [--port-file FILE]

The scenario file is read again for every request, so a test changes the answers
while the server runs by replacing the file (write a new file and rename it over
the old one). Its format is described in README.md next to this script.

Every request received is appended to the log as one JSON object per line:
{"method", "path", "query", "query_items", "headers", "body", "body_base64"}.
When the server listens it prints "LISTENING <port>" on stdout (and writes the
port to --port-file when given).
"""

import argparse
import base64
import hashlib
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Scenario:
    """Reads the scenario file per request; counts the answers each route gave."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.digest = None
        self.counters = {}

    def load(self):
        with open(self.path, "rb") as f:
            raw = f.read()
        digest = hashlib.sha256(raw).hexdigest()
        data = json.loads(raw.decode("utf-8")) if raw.strip() else {}
        return digest, data

    def answer(self, method, path, query_items, headers, body=b""):
        try:
            digest, data = self.load()
        except (OSError, ValueError) as error:
            return {"status": 500, "body_text": "fake api: unreadable scenario: %s" % error}
        with self.lock:
            if digest != self.digest:
                # A new scenario starts every route's sequence afresh.
                self.digest = digest
                self.counters = {}
            for index, route in enumerate(data.get("routes", [])):
                if not matches(route, method, path, query_items, headers, body):
                    continue
                responses = route.get("responses") or [route.get("response", {})]
                count = self.counters.get(index, 0)
                self.counters[index] = count + 1
                return responses[min(count, len(responses) - 1)]
        return data.get("default", {"status": 404, "body": {"status": False,
                                                            "data": {"code": "404", "message": "no route"}}})


def matches(route, method, path, query_items, headers, body=b""):
    if route.get("method", method).upper() != method.upper():
        return False
    if "path" in route and route["path"] != path:
        return False
    if "path_prefix" in route and not path.startswith(route["path_prefix"]):
        return False
    wanted_query = route.get("query")
    if wanted_query is not None:
        present = dict(query_items)
        for name, value in wanted_query.items():
            if present.get(name) != value:
                return False
    for name, value in (route.get("headers") or {}).items():
        got = header_value(headers, name)
        if value is None:
            if got is not None:
                return False
        elif got != value:
            return False
    wanted_body = route.get("body")
    if wanted_body is not None:
        try:
            got_body = json.loads(body.decode("utf-8"))
        except ValueError:
            return False
        if not isinstance(got_body, dict):
            return False
        for name, value in wanted_body.items():
            if got_body.get(name) != value:
                return False
    return True


def header_value(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeWebApi/1"

    def setup(self):
        super().setup()
        # Headers and body go out in separate writes; without this, Nagle's
        # algorithm and the client's delayed ACK add 40 ms to every answer.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("fake api: " + (fmt % args) + "\n")

    def handle_one(self):
        parsed = urllib.parse.urlsplit(self.path)
        query_items = urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
        headers = list(self.headers.items())
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        entry = {
            "method": self.command,
            "path": parsed.path,
            "raw_path": self.path,
            "query": parsed.query,
            "query_items": [[k, v] for k, v in query_items],
            "headers": [[k, v] for k, v in headers],
            "body": body.decode("utf-8", errors="replace"),
            "body_base64": base64.b64encode(body).decode("ascii"),
            "time": time.time(),
            # Tells apart the connections a client opened: a reused one keeps its port.
            "peer_port": self.client_address[1],
        }
        self.server.write_log(entry)

        answer = self.server.scenario.answer(self.command, parsed.path, query_items, headers, body)
        delay = answer.get("delay_ms", 0)
        if delay:
            time.sleep(delay / 1000.0)
        if "body_base64" in answer:
            payload = base64.b64decode(answer["body_base64"])
        elif "body_text" in answer:
            payload = answer["body_text"].encode("utf-8")
        elif "body" in answer:
            payload = json.dumps(answer["body"], ensure_ascii=False).encode("utf-8")
        else:
            payload = b""
        status = int(answer.get("status", 200))
        try:
            self.send_response_only(status)
            reply_headers = answer.get("headers") or []
            if isinstance(reply_headers, dict):
                reply_headers = list(reply_headers.items())
            names = {k.lower() for k, _ in reply_headers}
            if "content-type" not in names and payload:
                self.send_header("Content-Type", "application/json")
            for key, value in reply_headers:
                self.send_header(key, value)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            trickle = answer.get("trickle_ms", 0)
            if trickle:
                # A slow server: the body one byte at a time.
                self.wfile.flush()
                for i in range(len(payload)):
                    time.sleep(trickle / 1000.0)
                    self.wfile.write(payload[i:i + 1])
                    self.wfile.flush()
            else:
                self.wfile.write(payload)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            # The client gave up (a time-out or a cancelled call); nothing to answer.
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_one


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, scenario, log_path, verbose):
        super().__init__(address, Handler)
        self.scenario = scenario
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.verbose = verbose

    def write_log(self, entry):
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.log_lock:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(line)
                f.flush()

    def handle_error(self, request, client_address):
        # Failed handshakes (an untrusting client) and dropped connections are
        # part of the tests; report them only when asked to.
        if self.verbose:
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server((args.bind, args.port), Scenario(args.scenario), args.log, args.verbose)
    # The handshake happens in the handler thread, so one stuck client does not stop the others.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.rename(tmp, args.port_file)
    print("LISTENING %d" % port, flush=True)
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
