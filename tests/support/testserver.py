#!/usr/bin/env python3
"""A loopback HTTP server for Tolvane's tests, the maker's lookup service included.

    testserver.py --port N --config CONFIG.json --log LOG.txt [--bind 127.0.0.1]
                  [--tls-cert CERT.pem --tls-key KEY.pem ...] [--https-port N]
                  [--proxy-log PROXY.txt]

Port 0 takes any free port. Once listening it prints "PORT <n>" on stdout; with a TLS
certificate and key it also answers the same routes over HTTPS on a port of its own (any
free one unless --https-port names it), given on a second line "HTTPS <n>". Several pairs of
--tls-cert and --tls-key make a server that changes its certificate with every connection:
each accepted connection gets the next pair in turn (the first, the second, ..., the first
again). With
--proxy-log it is also a forward proxy on a free port of its own, given on a further line
"PROXY <n>" (see below). It ends cleanly on SIGTERM and SIGINT.

CONFIG.json is read again for every request, so a test changes the answers by rewriting it;
while it is missing or unreadable every request gets 404.

    {
      "routes": {
        "/W4/": {
          "status": 200,                  # default 200
          "body": "text",                 # sent as UTF-8
          "body_base64": "...",           # raw bytes (GBK text, say); wins over "body"
          "body_file": "/path",           # raw bytes from a file, for big bodies; wins over both
          "content_type": "text/html; charset=utf-8",   # no Content-Type header when absent
          "delay_ms": 0,                  # pause before the status line
          "trickle_ms": 0,                # send the body one byte at a time, pausing this long
          "trickle_bytes": 1,             # ... or this many bytes at a time
          "headers": [["Name", "value"]], # further headers, as given
          "no_length": false,             # no Content-Length: the body ends with the connection
          "cut_after": -1,                # send this many bytes of the body, then close
          "mode": "answer",               # "answer" | "hang" (no answer for 60 s, then a
                                          #   late 200 "late answer") | "close" (close the
                                          #   connection without a word) | "raw" (the body
                                          #   bytes are the whole answer, status line and
                                          #   headers included, then "endless" below)
          "endless_base64": "...",        # raw mode: after the body, these bytes again and
                                          #   again, pausing trickle_ms between repeats,
                                          #   until the client closes (or 60 s passed);
                                          #   without it, trickle_ms paces the body's bytes
          "location": "...",              # a Location header: with a 301/302/303/307/308
                                          #   status a redirect, relative or absolute
          "basic_auth": "user:password",  # 401 with a Basic challenge until the request
                                          # carries these credentials
          "set_cookie": "name=value; Max-Age=60"   # a Set-Cookie header
        }
      },
      "lookup": {
        "CODE": "answer text",            # sent encoded in GBK
        "CODE2": {"body_base64": "..."}   # sent byte for byte
      }
    }

A route matches the request path without its query, exactly (as sent, or percent-decoded).
Unknown paths get 404. GET /union/lip.asp?z=CODE answers 200 with the lookup answer of the
percent-decoded (UTF-8) CODE, and 200 with an empty body for an unknown code; a route for
"/union/lip.asp" takes precedence over the lookup table.

The forward proxy takes plain http requests in absolute form ("GET http://host:port/path")
and tunnels https with CONNECT. Whatever host a request names, it connects to the bind
address at the port named, so a test can ask for a name nobody resolves and still reach this
machine, which proves that the request went through the proxy. PROXY.txt gets one line per
request as soon as it has been read: "GET http://host:port/path" or "CONNECT host:port". The
configuration's "proxy" object changes its answers:

    "proxy": {"connect_status": 403}      # answer CONNECT with this status and no tunnel

LOG.txt gets one line per request, as soon as the request has been read: the request target
exactly as sent ("/union/lip.asp?z=%E4%B8%AD"), a tab, the client's User-Agent, a tab, its
Accept-Language, a tab, and the Cookie header it sent (empty when none).
"""

import argparse
import os
import base64
import json
import signal
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

LOOKUP_PATH = "/union/lip.asp"
HANG_LIMIT_S = 60


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    config_path = ""
    log_path = ""
    log_lock = threading.Lock()

    def setup(self):
        super().setup()
        # Trickled bytes leave one by one instead of waiting for the previous one's ACK.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.log_and_answer("")

    def do_POST(self):
        # A form sent: logged as "POST /path", then answered as a GET of the path.
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.log_and_answer("POST ")

    def log_and_answer(self, method):
        target = self.requestline.split(" ")[1] if " " in self.requestline else self.path
        with Handler.log_lock, open(Handler.log_path, "a", encoding="utf-8") as log:
            agent = (self.headers.get("User-Agent") or "").replace("\t", " ")
            language = (self.headers.get("Accept-Language") or "").replace("\t", " ")
            cookie = (self.headers.get("Cookie") or "").replace("\t", " ")
            log.write("\t".join([method + target, agent, language, cookie]) + "\n")
        self.close_connection = True
        try:
            self.answer(target)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def answer(self, target):
        config = read_config(Handler.config_path)
        if config is None:
            return self.send(404, b"")
        path, _, query = target.partition("?")
        routes = config.get("routes") or {}
        route = routes.get(path, routes.get(unquote(path)))
        if route is None and path == LOOKUP_PATH:
            return self.send(200, lookup_answer(config.get("lookup") or {}, query))
        if route is None:
            return self.send(404, b"")

        if "basic_auth" in route:
            expected = "Basic " + base64.b64encode(route["basic_auth"].encode("utf-8")).decode("ascii")
            if self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="Tolvane tests"')
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
                return

        mode = route.get("mode", "answer")
        if mode == "hang":
            return self.hang()
        time.sleep(route.get("delay_ms", 0) / 1000)
        if mode == "close":
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        elif "body_base64" in route:
            body = base64.b64decode(route["body_base64"])
        else:
            body = route.get("body", "").encode("utf-8")
        if mode == "raw":
            return self.raw(body, base64.b64decode(route.get("endless_base64", "")),
                            route.get("trickle_ms", 0))
        self.send(route.get("status", 200), body, route.get("content_type"),
                  route.get("location"), route.get("trickle_ms", 0), route.get("set_cookie"),
                  route)

    def send(self, status, body, content_type=None, location=None, trickle_ms=0, set_cookie=None,
             route=None):
        route = route or {}
        self.send_response(status)
        for name, value in route.get("headers", []):
            self.send_header(name, value)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        if location is not None:
            self.send_header("Location", location)
        if set_cookie is not None:
            self.send_header("Set-Cookie", set_cookie)
        if not route.get("no_length", False):
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        cut = route.get("cut_after", -1)
        if cut >= 0:
            body = body[:cut]
        if trickle_ms <= 0:
            self.wfile.write(body)
        else:
            step = max(1, route.get("trickle_bytes", 1))
            for i in range(0, len(body), step):
                time.sleep(trickle_ms / 1000)
                self.wfile.write(body[i:i + step])
        if cut >= 0:
            # A server that fails mid-way: the connection goes with the body unfinished.
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)

    def raw(self, head, endless, trickle_ms):
        # A server that misbehaves on purpose: whatever it likes, for as long as it likes.
        if endless or trickle_ms <= 0:
            self.wfile.write(head)
        else:  # the answer alone, one byte at a time
            for i in range(len(head)):
                time.sleep(trickle_ms / 1000)
                self.wfile.write(head[i:i + 1])
        self.wfile.flush()
        deadline = time.monotonic() + HANG_LIMIT_S
        while endless and time.monotonic() < deadline:
            if trickle_ms > 0:
                time.sleep(trickle_ms / 1000)
            self.connection.sendall(endless)

    def hang(self):
        # Holds the connection until the client gives up. A client still waiting after that
        # long gets a page, so that one without a deadline shows in the test's result.
        self.connection.settimeout(1.0)
        deadline = time.monotonic() + HANG_LIMIT_S
        while time.monotonic() < deadline:
            try:
                if not self.connection.recv(4096):
                    return
            except socket.timeout:
                continue
            except OSError:
                return
        self.send(200, b"late answer")


class ProxyHandler(BaseHTTPRequestHandler):
    """A forward proxy to the bind address, for the tests of the program's proxy use."""

    protocol_version = "HTTP/1.1"
    config_path = ""
    log_path = ""
    target_host = "127.0.0.1"

    def log_message(self, format, *args):
        pass

    def note(self, line):
        with Handler.log_lock, open(ProxyHandler.log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def do_CONNECT(self):
        self.note(f"CONNECT {self.path}")
        self.close_connection = True
        settings = (read_config(ProxyHandler.config_path) or {}).get("proxy") or {}
        status = settings.get("connect_status", 200)
        _, _, port = self.path.rpartition(":")
        upstream = None
        if status == 200:
            try:
                upstream = socket.create_connection((ProxyHandler.target_host, int(port)), timeout=5)
            except (OSError, ValueError):
                status = 502
        if status != 200:
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.tunnel(self.connection, upstream)

    @staticmethod
    def tunnel(client, upstream):
        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        upstream.settimeout(None)
        client.settimeout(None)
        other = threading.Thread(target=pump, args=(upstream, client), daemon=True)
        other.start()
        pump(client, upstream)
        other.join()
        upstream.close()

    def do_GET(self):
        self.note(f"GET {self.path}")
        self.close_connection = True
        url = urlsplit(self.path)
        if url.scheme != "http" or not url.hostname:
            return self.refuse(400)
        try:
            upstream = socket.create_connection((ProxyHandler.target_host, url.port or 80), timeout=5)
        except OSError:
            return self.refuse(502)
        target = url.path or "/"
        if url.query:
            target += "?" + url.query
        headers = "".join(f"{name}: {value}\r\n" for name, value in self.headers.items()
                          if name.lower() not in ("proxy-connection", "connection"))
        upstream.sendall(f"GET {target} HTTP/1.1\r\n{headers}Connection: close\r\n\r\n".encode("latin-1"))
        self.wfile.flush()
        # The answer goes back as it comes, byte for byte, until the server closes.
        try:
            while True:
                data = upstream.recv(65536)
                if not data:
                    break
                self.connection.sendall(data)
        except OSError:
            pass
        upstream.close()

    def refuse(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()


class TlsServer(ThreadingHTTPServer):
    """The same routes over TLS; each handshake runs on its request's own thread. With several
    contexts, each accepted connection gets the next one in turn."""

    contexts = []
    accepted = 0

    def get_request(self):
        connection, address = super().get_request()
        context = self.contexts[self.accepted % len(self.contexts)]
        self.accepted += 1
        return context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], OSError):  # a client refusing the certificate
            super().handle_error(request, client_address)


def read_config(path):
    try:
        with open(path, encoding="utf-8") as f:
            config = json.load(f)
        return config if isinstance(config, dict) else None
    except (OSError, ValueError):
        return None


def lookup_answer(table, query):
    code = None
    for pair in query.split("&"):
        name, equals, value = pair.partition("=")
        if equals and name == "z":
            code = unquote(value, encoding="utf-8", errors="replace")
            break
    answer = table.get(code) if code is not None else None
    if isinstance(answer, dict):
        return base64.b64decode(answer.get("body_base64", ""))
    if isinstance(answer, str):
        return answer.encode("gbk", errors="replace")
    return b""


def main():
    parser = argparse.ArgumentParser(description="Loopback HTTP server for Tolvane's tests")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--tls-cert", action="append", default=[])
    parser.add_argument("--tls-key", action="append", default=[])
    parser.add_argument("--https-port", type=int, default=0)
    parser.add_argument("--proxy-log")
    args = parser.parse_args()

    Handler.config_path = args.config
    Handler.log_path = args.log
    ThreadingHTTPServer.request_queue_size = 64
    server = ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    # A test that crashes leaves no server behind to hold its port for the next one.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    if args.tls_cert:
        if len(args.tls_cert) != len(args.tls_key):
            parser.error("every --tls-cert needs its --tls-key")
        for cert, key in zip(args.tls_cert, args.tls_key):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            TlsServer.contexts.append(context)
        tls_server = TlsServer((args.bind, args.https_port), Handler)
        tls_server.daemon_threads = True
        threading.Thread(target=tls_server.serve_forever, daemon=True).start()
        print(f"HTTPS {tls_server.server_address[1]}", flush=True)
    if args.proxy_log:
        ProxyHandler.config_path = args.config
        ProxyHandler.log_path = args.proxy_log
        ProxyHandler.target_host = args.bind
        open(args.proxy_log, "a").close()
        proxy = ThreadingHTTPServer((args.bind, 0), ProxyHandler)
        proxy.daemon_threads = True
        threading.Thread(target=proxy.serve_forever, daemon=True).start()
        print(f"PROXY {proxy.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except SystemExit:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
