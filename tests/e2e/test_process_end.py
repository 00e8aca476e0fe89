"""Nothing is lost when the program ends: a login cookie and a page's local storage, set just
before the user closes the program, are there again after a restart, whichever way the program
was closed or the system asked it to end. A browser engine that hangs does not keep the program alive."""

import os
import signal
import sys
import time

from e2e_desktop import LAUNCHER, W4_LABEL, Failure, Program, TestServer, run, wait_for

CLIENT = "KelvraW4客户端"


def close_from_launcher(desktop, program, client):
    desktop.run(["wmctrl", "-c", LAUNCHER])
    notice = desktop.wait_window(LAUNCHER + " 告示")
    desktop.run(["xdotool", "windowactivate", "--sync", str(notice)], check=False)
    started = time.monotonic()
    desktop.run(["xdotool", "key", "Return"])  # Yes
    return started


def close_from_file_menu(desktop, program, client):
    desktop.click(client, 25, 10)  # "文件(F)" on the menu bar
    time.sleep(0.4)
    desktop.run(["xdotool", "key", "Up"])  # the last item, "关闭"
    time.sleep(0.2)
    started = time.monotonic()
    desktop.run(["xdotool", "key", "Return"])
    return started


def end_of_session(desktop, program, client):
    """The system asks the program to end, as a session that ends or a shutdown does."""
    started = time.monotonic()
    program.process.send_signal(signal.SIGTERM)
    return started


def cookies_sent(system, path):
    """The Cookie headers of the browser's requests for `path` (the probe is not the browser)."""
    return [entry["cookie"] for entry in system.request_log() if entry["target"] == path and entry["agent"] != "Tolvane"]


def open_w4(desktop, system, launcher, seen):
    desktop.click(launcher, *W4_LABEL)
    client = desktop.wait_window(CLIENT)
    wait_for("the browser to ask for the W4 page", lambda: len(cookies_sent(system, "/W4/")) > seen)
    return client


def a_login_outlives_the_program(desktop, program_path, cleanup):
    system = TestServer(2000)
    cleanup(system)
    timings = []
    for name, close in [("launcher", close_from_launcher), ("file menu", close_from_file_menu),
                        ("session end", end_of_session)]:
        login = f"login=clerk-{name.replace(' ', '-')}"
        # The page also keeps a draft in its local storage and reports what it found there.
        page = ("<html><body>W4 系统<script>new Image().src = '/W4/draft?' + localStorage.getItem('draft');"
                f"localStorage.setItem('draft', '{name.replace(' ', '-')}');</script></body></html>")
        system.set({"/W4/": {"body": page, "content_type": "text/html; charset=utf-8",
                             "set_cookie": login + "; Max-Age=2592000; Path=/"}})
        program = Program(desktop, program_path, {"ip-W4.txt": b"127.0.0.1\r\n"})
        cleanup(program)
        seen = len(cookies_sent(system, "/W4/"))
        client = open_w4(desktop, system, desktop.wait_window(LAUNCHER), seen)
        time.sleep(0.5)  # the page is in; the user closes the program within two seconds
        started = close(desktop, program, client)
        wait_for(f"the program to end ({name})", lambda: not program.running(), timeout=10)
        timings.append(time.monotonic() - started)
        if program.process.returncode != 0:
            raise Failure(f"the program ended with status {program.process.returncode} ({name})")

        program.restart()
        seen = len(cookies_sent(system, "/W4/"))
        open_w4(desktop, system, desktop.wait_window(LAUNCHER), seen)
        cookie = cookies_sent(system, "/W4/")[-1]
        if login not in cookie.split("; "):
            raise Failure(f"after closing from the {name} the login was lost: Cookie header {cookie!r}")
        draft = "/W4/draft?" + name.replace(" ", "-")
        wait_for(f"the page to find its draft again ({name})", lambda: draft in system.requests())
        program.close()
    print("time from the answer to the end of the process: " + ", ".join(f"{t:.2f} s" for t in timings))

    # A browser engine that no longer answers cannot keep the program alive.
    program = Program(desktop, program_path, {"ip-W4.txt": b"127.0.0.1\r\n"})
    cleanup(program)
    client = open_w4(desktop, system, desktop.wait_window(LAUNCHER), len(cookies_sent(system, "/W4/")))
    helpers = descendants(program.process.pid)
    if not helpers:
        raise Failure("the browser engine runs no helper process")
    for pid in helpers:
        os.kill(pid, signal.SIGSTOP)
    started = close_from_launcher(desktop, program, client)
    wait_for("the program to end with its engine frozen", lambda: not program.running(), timeout=15)
    print(f"with the engine frozen the process ended after {time.monotonic() - started:.2f} s")
    if program.process.returncode != 0:
        raise Failure(f"the program ended with status {program.process.returncode} (engine frozen)")
    for pid in helpers:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def descendants(pid):
    """Every process started by `pid`, and by those, and so on (from /proc)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open(f"/proc/{entry}/stat").read()
            except OSError:
                continue
            parents[int(entry)] = int(stat.rpartition(")")[2].split()[1])
    found, queue = [], [pid]
    while queue:
        parent = queue.pop()
        children = [child for child, of in parents.items() if of == parent]
        found += children
        queue += children
    return found

if __name__ == "__main__":
    sys.exit(run(a_login_outlives_the_program, sys.argv[1]))
