#!/usr/bin/env python3
"""Local demo server for Tolvane.

Serves the Kelvra business systems and the maker's sites on 127.0.0.1 so that
every window of the program has something real to show:

    2000   /W4/         Kelvra商务通 W4 (login, dashboard, report)
    88     /cw/         Kelvra财管 专业版 (GBK bytes, plain text/html header)
    99     /cw/zzpc/    Kelvra财管 个体版
    99     /LB          Kelvra LB 办公自动化
    18080  maker's site (address lookup, trial login, software list)
    18081  maker's software catalogue
    18082  web directory

Python 3 standard library only. One process, one thread per port.
Ports 88 and 99 are below 1024, so the server has to run as root.
"""

import re
import signal
import sys
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, quote, unquote, urlsplit

HOST = "127.0.0.1"
PAGES = Path(__file__).resolve().parent / "pages"

# The program reads any page containing this text as "the system is not there".
# No page of a business system may contain it.
FAILURE_MARKER = "不存在"

# Short codes the maker's lookup service knows, and the server address each one names.
LOOKUP_CODES = {"demo": HOST}


SET_LINE = re.compile(r"^<!--#set (\w+)=(.*?)-->\n", re.MULTILINE)
INCLUDE = re.compile(r"<!--#include ([\w-]+)-->")


def load_page(name):
    """Read a page from demo/pages and expand its directives:

    <!--#set key=value-->   (a line of its own) fills {{key}} in the page and its partials
    <!--#include NAME-->    is replaced by pages/partials/NAME.html (which cannot include another)
    <!--#style-->           is replaced by the shared style sheet
    """
    text = (PAGES / name).read_text(encoding="utf-8")
    values = dict(SET_LINE.findall(text))
    text = SET_LINE.sub("", text)
    text = INCLUDE.sub(lambda m: (PAGES / "partials" / f"{m.group(1)}.html")
                       .read_text(encoding="utf-8").rstrip("\n"), text)
    if "<!--#style-->" in text:
        common = (PAGES / "common.css").read_text(encoding="utf-8")
        text = text.replace("<!--#style-->", "<style>\n" + common + "</style>")
    for key, value in values.items():
        text = text.replace("{{" + key + "}}", value)
    return text


class Page:
    """A page file served at one path.

    charset: the encoding of the bytes sent.
    content_type: the Content-Type header, sent exactly as given.
    system: a business-system page, checked for the failure marker at start-up.
    """

    def __init__(self, name, charset="utf-8", content_type=None, system=False):
        self.name = name
        self.charset = charset
        self.content_type = content_type or f"text/html; charset={charset}"
        self.system = system

    def render(self, values=None):
        text = load_page(self.name)
        for key, value in (values or {}).items():
            text = text.replace("{{" + key + "}}", value)
        return text.encode(self.charset)


def html_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&#39;"))


class Site:
    """What one port serves: a table of pages plus a few dynamic handlers."""

    def __init__(self, title, pages, dynamic=None):
        self.title = title
        self.pages = pages
        self.dynamic = dynamic or {}


# --- dynamic handlers ------------------------------------------------------------------
# Each takes (handler, query) and returns (status, content_type, body, extra_headers).

def w4_login(handler, query):
    """POST /W4/login.asp: check the form, remember the user, go to the dashboard."""
    form = handler.read_form()
    user = form.get("username", "").strip()
    password = form.get("password", "")
    if not user or not password:
        body = W4_LOGIN.render({"message": "请输入用户名和密码。", "message_class": "alert show"})
        return HTTPStatus.OK, W4_LOGIN.content_type, body, {}
    headers = {
        "Location": "/W4/main.html",
        "Set-Cookie": f"w4user={quote(user)}; Path=/W4/; HttpOnly; SameSite=Lax",
    }
    return HTTPStatus.SEE_OTHER, "text/plain; charset=utf-8", b"", headers


def w4_main(handler, query):
    user = unquote(handler.cookie("w4user")) or "演示用户"
    body = W4_MAIN.render({"user": html_escape(user)})
    return HTTPStatus.OK, W4_MAIN.content_type, body, {}


def w4_index(handler, query):
    body = W4_LOGIN.render({"message": "", "message_class": "alert"})
    return HTTPStatus.OK, W4_LOGIN.content_type, body, {}


def lookup(handler, query):
    """GET /union/lip.asp?z=CODE: the server address for a short code, as bare text."""
    code = query.get("z", [""])[0].strip()
    address = LOOKUP_CODES.get(code, "")
    return HTTPStatus.OK, "text/plain", address.encode("ascii"), {}


W4_LOGIN = Page("w4/login.html", system=True)
W4_MAIN = Page("w4/main.html", system=True)

SITES = {
    2000: Site("Kelvra商务通 W4", {
        "/W4/report.html": Page("w4/report.html", system=True),
    }, {
        ("GET", "/W4/"): w4_index,
        ("GET", "/W4/index.html"): w4_index,
        ("POST", "/W4/login.asp"): w4_login,
        ("GET", "/W4/main.html"): w4_main,
    }),
    88: Site("Kelvra财管 专业版", {
        # GBK bytes; the header names no charset, the page itself does.
        "/cw/": Page("cw/index.html", charset="gbk", content_type="text/html", system=True),
    }),
    99: Site("Kelvra财管 个体版 / Kelvra LB 办公自动化", {
        "/cw/zzpc/": Page("zzpc/index.html", system=True),
        "/LB": Page("lb/index.html", system=True),
        "/LB/": Page("lb/index.html", system=True),
        "/LB/notice.html": Page("lb/notice.html", system=True),
    }),
    18080: Site("Kelvra 官网", {
        "/": Page("maker/index.html"),
        "/app.asp": Page("maker/app.html"),
        "/mysoft/": Page("maker/mysoft.html"),
    }, {
        ("GET", "/union/lip.asp"): lookup,
    }),
    18081: Site("Kelvra 软件中心", {
        "/": Page("catalogue/index.html"),
    }),
    18082: Site("网址导航", {
        "/": Page("directory/index.html"),
    }),
}

NOT_FOUND = Page("404.html")


def check_pages():
    """Render every page once: a missing file, a character the charset cannot hold,
    or the failure marker on a system page stops the server before it starts."""
    problems = []
    pages = [NOT_FOUND, W4_LOGIN, W4_MAIN]
    for site in SITES.values():
        pages.extend(site.pages.values())
    for page in pages:
        try:
            text = page.render().decode(page.charset)
        except (OSError, UnicodeError) as error:
            problems.append(f"{page.name}: {error}")
            continue
        if page.system and FAILURE_MARKER in text:
            problems.append(f"{page.name}: contains {FAILURE_MARKER!r}")
    return problems


def make_handler(port, site):
    class Handler(BaseHTTPRequestHandler):
        server_version = "KelvraDemo/1.0"

        def version_string(self):
            return self.server_version
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):  # quiet
            pass

        def cookie(self, name):
            for part in self.headers.get("Cookie", "").split(";"):
                key, _, value = part.strip().partition("=")
                if key == name:
                    return value
            return ""

        def read_form(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""
            return {k: v[0] for k, v in parse_qs(raw, keep_blank_values=True).items()}

        def respond(self, method):
            parts = urlsplit(self.path)
            path = parts.path
            query = parse_qs(parts.query, keep_blank_values=True)
            headers = {}
            handler = site.dynamic.get(("GET" if method == "HEAD" else method, path))
            page = site.pages.get(path) if method in ("GET", "HEAD") else None
            try:
                if handler:
                    status, content_type, body, headers = handler(self, query)
                elif page:
                    status, content_type, body = HTTPStatus.OK, page.content_type, page.render()
                else:
                    if method == "POST":
                        self.read_form()  # drain the body so the connection stays usable
                    status, content_type = HTTPStatus.NOT_FOUND, NOT_FOUND.content_type
                    body = NOT_FOUND.render({"path": html_escape(path)})
            except Exception as error:  # keep serving; show what went wrong
                status, content_type = HTTPStatus.INTERNAL_SERVER_ERROR, "text/plain; charset=utf-8"
                body = f"demo server error: {error}\n".encode("utf-8")

            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            for key, value in headers.items():
                self.send_header(key, value)
            self.end_headers()
            if method != "HEAD":
                self.wfile.write(body)

        def do_GET(self):
            self.respond("GET")

        def do_HEAD(self):
            self.respond("HEAD")

        def do_POST(self):
            self.respond("POST")

    return Handler


class DemoServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    problems = check_pages()
    if problems:
        for problem in problems:
            print(f"demo: page problem: {problem}", file=sys.stderr)
        return 2

    servers = []
    for port, site in SITES.items():
        try:
            servers.append(DemoServer((HOST, port), make_handler(port, site)))
        except OSError as error:
            hint = " (ports below 1024 need root)" if port < 1024 else ""
            print(f"demo: cannot bind {HOST}:{port} for {site.title}: {error.strerror or error}{hint}",
                  file=sys.stderr)
            for server in servers:
                server.server_close()
            return 1

    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    threads = []
    for server in servers:
        thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                  name=f"port-{server.server_address[1]}", daemon=True)
        thread.start()
        threads.append(thread)

    print("demo: serving on ports " + ", ".join(str(p) for p in SITES) + f" at {HOST}", flush=True)

    while not stop.wait(0.2):
        pass

    # Stop all the serving loops at once rather than one after another.
    stoppers = [threading.Thread(target=server.shutdown) for server in servers]
    for stopper in stoppers:
        stopper.start()
    for stopper in stoppers:
        stopper.join()
    for server in servers:
        server.server_close()
    for thread in threads:
        thread.join(timeout=2)
    print("demo: stopped", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
