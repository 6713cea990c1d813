#!/usr/bin/env python3
"""Loopback HTTP peer for the tests (Python 3 standard library only).

Prints the port it listens on (127.0.0.1, port 0 unless --port) as its first output line.

Files under --root are served with Range, If-Range, ETag and Last-Modified. Behaviour per path
is set through the control URLs (all GET, answers JSON):
  /_control/set?path=/f&status=500        answer that status (with a small error page)
  /_control/set?path=/f&drop=N            close the connection after N body bytes
  /_control/set?path=/f&stall=N           send N body bytes, then nothing (until the client gives up)
  /_control/set?path=/f&throttle=B        at most B body bytes per second
  /_control/set?path=/f&noranges=1        ignore Range and If-Range
  /_control/set?path=/f&etag=V            use V as the ETag
  /_control/set?path=/f&location=U        answer 302 with U (a path or a whole URL) as Location
  /_control/set?...&times=K               the rule holds for K requests, then goes (default: always)
  /_control/hits?path=/f                  {"hits": number of GET requests of the path}
  /_control/query?path=/f                 {"query": the last GET's query as sent, "params": its
                                          parameters decoded, each a list of values}
  /_control/reset                         drop every rule and count
With --tls PEM (a certificate and its key) the server speaks HTTPS only; the control URLs then
need TLS too.
The realtime database lives under /db/: GET /db/<path>.json answers the value at the path;
with "Accept: text/event-stream" it streams: a "put" of the whole value at the path, then one
"put" or "patch" event per change below it ({"path": relative path, "data": value}).
PUT and PATCH of /db/<path>.json change the tree (and notify). /_control/db/close drops all
streams. The starting tree comes from --database FILE (JSON).
"""
import argparse
import email.utils
import hashlib
import json
import os
import queue
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
RULES = {}  # path -> dict of rule values
HITS = {}
QUERIES = {}  # path -> the query of its last GET, as sent
DB = {"root": None}
STREAMS = []  # (path parts, queue)


def split_path(path):
    return [p for p in path.strip("/").split("/") if p]


def db_get(parts):
    node = DB["root"]
    for p in parts:
        if isinstance(node, dict) and p in node:
            node = node[p]
        elif isinstance(node, list) and p.isdigit() and int(p) < len(node):
            node = node[int(p)]
        else:
            return None
    return node


def db_set(parts, value):
    if not parts:
        DB["root"] = value
        return
    if not isinstance(DB["root"], dict):
        DB["root"] = {}
    node = DB["root"]
    for p in parts[:-1]:
        if not isinstance(node.get(p), dict):
            node[p] = {}
        node = node[p]
    if value is None:
        node.pop(parts[-1], None)
    else:
        node[parts[-1]] = value


def notify(event, parts, data):
    """Sends the change to every stream at or above the changed path."""
    for stream_parts, q in list(STREAMS):
        if parts[: len(stream_parts)] == stream_parts:
            relative = "/" + "/".join(parts[len(stream_parts):])
            q.put((event, {"path": relative, "data": data}))
        elif stream_parts[: len(parts)] == parts:
            q.put(("put", {"path": "/", "data": db_get(stream_parts)}))


def take_rule(path):
    with LOCK:
        rule = RULES.get(path)
        if not rule:
            return {}
        if "times" in rule:
            rule["times"] -= 1
            if rule["times"] <= 0:
                del RULES[path]
        return dict(rule)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestServer/1"

    def log_message(self, fmt, *args):
        pass

    def send_json(self, value, status=200):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    # ---- control ----
    def control(self, url):
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query).items()}
        if url.path == "/_control/set":
            path = query.pop("path", "/")
            rule = {k: (v if k in ("etag", "location") else int(v)) for k, v in query.items()}
            with LOCK:
                RULES[path] = rule
            return self.send_json({"ok": True})
        if url.path == "/_control/hits":
            with LOCK:
                return self.send_json({"hits": HITS.get(query.get("path", "/"), 0)})
        if url.path == "/_control/query":
            with LOCK:
                sent = QUERIES.get(query.get("path", "/"), "")
            return self.send_json({"query": sent, "params": urllib.parse.parse_qs(sent, keep_blank_values=True)})
        if url.path == "/_control/reset":
            with LOCK:
                RULES.clear()
                HITS.clear()
                QUERIES.clear()
            return self.send_json({"ok": True})
        if url.path == "/_control/db/close":
            with LOCK:
                for _, q in STREAMS:
                    q.put(None)
            return self.send_json({"ok": True})
        self.send_json({"error": "unknown control"}, 404)

    # ---- database ----
    def database(self, url, method):
        path = url.path[len("/db"):]
        if not path.endswith(".json"):
            return self.send_json({"error": "no .json"}, 400)
        parts = split_path(path[: -len(".json")])
        if method == "GET" and "text/event-stream" in (self.headers.get("Accept") or ""):
            return self.stream(parts)
        if method == "GET":
            with LOCK:
                return self.send_json(db_get(parts))
        try:
            value = json.loads(self.read_body() or b"null")
        except ValueError:
            return self.send_json({"error": "malformed JSON"}, 400)
        with LOCK:
            if method == "PUT":
                db_set(parts, value)
                notify("put", parts, value)
            else:
                if not isinstance(value, dict):
                    return self.send_json({"error": "patch needs an object"}, 400)
                for key, child in value.items():
                    db_set(parts + split_path(key), child)
                notify("patch", parts, value)
        self.send_json(value)

    def stream(self, parts):
        q = queue.Queue()
        with LOCK:
            q.put(("put", {"path": "/", "data": db_get(parts)}))
            STREAMS.append((parts, q))
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            while True:
                try:
                    item = q.get(timeout=5)
                except queue.Empty:
                    self.wfile.write(b": keep-alive\n\n")
                    self.wfile.flush()
                    continue
                if item is None:
                    break
                event, data = item
                self.wfile.write(f"event: {event}\ndata: {json.dumps(data)}\n\n".encode())
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            with LOCK:
                STREAMS[:] = [s for s in STREAMS if s[1] is not q]
        self.close_connection = True

    # ---- files ----
    def send_error_page(self, status, head):
        """An HTML page, as a real server answers: a client must never store it as the file."""
        body = f"<html><body>error {status}</body></html>".encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def serve_file(self, url, head):
        with LOCK:
            HITS[url.path] = HITS.get(url.path, 0) + 1
            QUERIES[url.path] = url.query
        rule = take_rule(url.path)
        if "status" in rule:
            return self.send_error_page(rule["status"], head)
        if "location" in rule:
            self.send_response(302)
            self.send_header("Location", rule["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        local = os.path.realpath(os.path.join(self.server.root, urllib.parse.unquote(url.path).lstrip("/")))
        if not local.startswith(self.server.root + os.sep) or not os.path.isfile(local):
            return self.send_error_page(404, head)
        with open(local, "rb") as f:
            data = f.read()
        etag = rule.get("etag") or '"' + hashlib.sha1(data).hexdigest()[:16] + '"'
        modified = email.utils.formatdate(os.path.getmtime(local), usegmt=True)
        start, status = 0, 200
        wanted = self.headers.get("Range")
        if wanted and not rule.get("noranges"):
            condition = self.headers.get("If-Range")
            if condition is None or condition in (etag, modified):
                try:
                    first = int(wanted.split("=", 1)[1].split("-", 1)[0])
                except (IndexError, ValueError):
                    first = -1
                if first >= len(data) or first < 0:
                    self.send_response(416)
                    self.send_header("Content-Range", f"bytes */{len(data)}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                start, status = first, 206
        body = data[start:]
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        if not rule.get("noranges"):
            self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")
        self.end_headers()
        if head:
            return
        self.send_body(body, rule)

    def send_body(self, body, rule):
        limit = len(body)
        if "drop" in rule:
            limit = min(limit, rule["drop"])
        if "stall" in rule:
            limit = min(limit, rule["stall"])
        rate = rule.get("throttle")
        sent = 0
        try:
            while sent < limit:
                piece = min(limit - sent, max(1, rate // 10) if rate else 64 * 1024)
                self.wfile.write(body[sent:sent + piece])
                self.wfile.flush()
                sent += piece
                if rate:
                    time.sleep(piece / rate)
            if "stall" in rule:
                time.sleep(rule.get("stall_seconds", 30))
        except (BrokenPipeError, ConnectionResetError):
            pass
        if sent < len(body):
            self.close_connection = True

    def dispatch(self, method):
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/_control/"):
            return self.control(url)
        if url.path.startswith("/db/") or url.path == "/db.json":
            if url.path == "/db.json":
                url = url._replace(path="/db/.json")
            return self.database(url, method)
        if method in ("GET", "HEAD"):
            return self.serve_file(url, method == "HEAD")
        self.send_json({"error": "method not allowed"}, 405)

    def do_GET(self):
        self.dispatch("GET")

    def do_HEAD(self):
        self.dispatch("HEAD")

    def do_PUT(self):
        self.dispatch("PUT")

    def do_PATCH(self):
        self.dispatch("PATCH")


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that gives up mid-request (a cap, a cancel, a refused certificate) is expected.
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--database")
    parser.add_argument("--tls")
    args = parser.parse_args()
    if args.database:
        with open(args.database) as f:
            DB["root"] = json.load(f)
    server = Server(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    if args.tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
