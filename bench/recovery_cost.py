#!/usr/bin/env python3
"""What waiting for absent servers costs: four client windows in the notification area whose
servers are away, beside four whose servers answer.

    recovery_cost.py PROGRAM [--seconds 60] [--settle 40]

The program starts in the background (as with the session) with four systems remembered in the
notification area: W4, LB, 财管 (tmfk) and 财管个体 (tmfks). "Waiting": at their ports a listener
accepts each connection and closes it unanswered, as a server that is not there yet, and counts
the connections: each one is a window's retry. "At rest": the same four systems answer a plain
page. After `settle` seconds each run is measured for `seconds` (ten minutes is what a day of
waiting looks like: --seconds 600): connections (probes) per minute, CPU of the program and the
browser engine's helper processes (percent of one core), their memory (PSS), and what the
program's log grows by in an hour. Run it inside
network and process namespaces of its own, as bench/side_by_side.py says:
    unshare -n -p -f --mount-proc sh -c 'ip link set lo up && python3 bench/recovery_cost.py ...'
"""

import argparse
import os
import socket
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from e2e_desktop import Desktop, Program, TestServer, wait_for  # noqa: E402
from side_by_side import descendants, pss_mib  # noqa: E402

PORTS = (2000, 99, 88)  # W4; LB and 财管个体; 财管
FILES = {"ip-W4.txt": b"127.0.0.1\r\n", "ip-lb.txt": b"127.0.0.1\r\n", "ip-cg.txt": b"127.0.0.1\r\n"}
REMEMBERED = {"Kelvra/Tolvane/notification-area.txt": b"W4\r\nLB\r\ntmfk\r\ntmfks\r\n"}
PAGE = {"body": "<html><body>系统</body></html>", "content_type": "text/html; charset=utf-8"}


class AbsentServers:
    """Listeners that close every connection unanswered, counting them."""

    def __init__(self):
        self.count = 0
        self.lock = threading.Lock()
        self.sockets = []
        for port in PORTS:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind(("127.0.0.1", port))
            listener.listen(64)
            self.sockets.append(listener)
            threading.Thread(target=self.serve, args=(listener,), daemon=True).start()

    def serve(self, listener):
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            with self.lock:
                self.count += 1
            connection.close()

    def requests(self):
        with self.lock:
            return self.count

    def close(self):
        for listener in self.sockets:
            listener.shutdown(socket.SHUT_RDWR)  # wakes the thread waiting in accept()
            listener.close()


class PresentServers:
    def __init__(self):
        self.servers = [TestServer(2000, {"/W4/": PAGE}), TestServer(99, {"/LB": PAGE, "/cw/zzpc/": PAGE}),
                        TestServer(88, {"/cw/": PAGE})]

    def requests(self):
        return sum(len(server.requests()) for server in self.servers)

    def close(self):
        for server in self.servers:
            server.close()


def cpu_seconds(root):
    ticks = 0
    for pid in descendants(root):
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def log_bytes(program):
    """What the program's log holds, over its rotated files."""
    folder = program.folder / "home" / ".local" / "state" / "Kelvra" / "Tolvane"
    return sum(path.stat().st_size for path in folder.glob("tolvane*.log"))


def measure(program_path, servers, settle, seconds):
    desktop = Desktop()
    program = None
    try:
        program = Program(desktop, program_path, FILES, arguments=["--background"], config_files=REMEMBERED)
        wait_for("four icons", lambda: len(desktop.tray_icons()) == 4, timeout=60)
        time.sleep(settle)
        requests, cpu, logged = servers.requests(), cpu_seconds(program.process.pid), log_bytes(program)
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        return {"probes/min": (servers.requests() - requests) * 60 / elapsed,
                "cpu %": (cpu_seconds(program.process.pid) - cpu) * 100 / elapsed,
                "pss MiB": pss_mib(program.process.pid),
                "log KiB/h": (log_bytes(program) - logged) / 1024 * 3600 / elapsed}
    finally:
        if program:
            program.close()
        servers.close()
        desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=40)
    args = parser.parse_args()
    waiting = measure(args.program, AbsentServers(), args.settle, args.seconds)
    resting = measure(args.program, PresentServers(), args.settle, args.seconds)
    print(f"four windows, {args.seconds:.0f} s after {args.settle:.0f} s settling")
    print(f"{'':12}{'waiting':>12}{'at rest':>12}")
    for figure in ("probes/min", "cpu %", "pss MiB", "log KiB/h"):
        print(f"{figure:12}{waiting[figure]:12.1f}{resting[figure]:12.1f}")
    # Once the back-off has reached its cap (after about 37 s): at most one probe per 30 s per
    # window, a little less with the jitter.
    if args.settle >= 40 and waiting["probes/min"] > 4 * 2 + 0.5:
        print("more than one probe per 30 s per window")
        return 1
    # A day of either fits in one log file before it rotates (1 MiB).
    if max(waiting["log KiB/h"], resting["log KiB/h"]) * 24 > 1024:
        print("a day's log is more than the rotation cap")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
