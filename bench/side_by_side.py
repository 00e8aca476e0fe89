#!/usr/bin/env python3
"""The real program against a bare browser view, side by side on one Xvfb desktop.

    side_by_side.py PROGRAM BARE_VIEWER [--rounds N] [--delays 0,300]

Each round, for each page delay, starts the bare viewer on the W4 page and then the program,
whose W4 label is clicked as a user would (xdotool), twice: a first and a second client window.
A loopback server answers the page after the delay; the program's probe is told from the
browser's request by its User-Agent ("Tolvane"). The page sends a beacon once it is loaded and
visible. Memory is the proportional set size (PSS) of the process and all its descendants (the
engine's helper processes included). Prints every figure's median and its ratio to the viewer.
Run it inside network and process namespaces of its own, so that neither the ports nor the
program's census of running copies meet other runs:
    unshare -n -p -f --mount-proc sh -c 'ip link set lo up && python3 bench/side_by_side.py ...'
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from e2e_desktop import LAUNCHER, W4_LABEL, Desktop, Failure, Program, TestServer, wait_for  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>W4</title></head>
<body><h1>W4 系统</h1><p>登录</p><script>
(function () {
  var sent = false;
  function beacon() {
    if (sent || document.readyState !== "complete" || document.visibilityState !== "visible") return;
    sent = true;
    new Image().src = "/W4/loaded?" + Date.now();
  }
  window.addEventListener("load", beacon);
  document.addEventListener("visibilitychange", beacon);
})();
</script></body></html>"""


def routes(delay_ms):
    return {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8", "delay_ms": delay_ms},
            "/W4/loaded": {"body": "", "content_type": "image/gif"}}


def log_lines(server):
    if not server.log.exists():
        return []
    # The request target and its User-Agent: the first two fields of a line.
    return [line.split("\t")[:2] for line in server.log.read_text(encoding="utf-8").splitlines() if "\t" in line]


def wait_request(server, since, start, wanted, timeout=30.0):
    """Seconds from `start` until a log line after `since` satisfies `wanted(target, agent)`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for target, agent in log_lines(server)[since:]:
            if wanted(target, agent):
                return time.monotonic() - start
        time.sleep(0.003)
    raise Failure(f"timed out waiting for a request; the server saw {log_lines(server)[since:]}")


def browser_page(target, agent):
    return target == "/W4/" and agent != "Tolvane"


def page_shown(target, agent):
    return target.startswith("/W4/loaded")


def descendants(root):
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_mib(root):
    total = 0
    for pid in descendants(root):
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def program_env(desktop, folder):
    env = dict(desktop.env, QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu",
               HOME=str(folder / "home"), XDG_RUNTIME_DIR=str(folder / "run"))
    (folder / "run").mkdir(mode=0o700, exist_ok=True)
    return env


def run_viewer(desktop, viewer, server, settle):
    folder = Path(tempfile.mkdtemp(prefix="tolvane-bench-viewer-"))
    since = len(log_lines(server))
    start = time.monotonic()
    process = desktop._spawn([viewer, "http://127.0.0.1:2000/W4/"], env=program_env(desktop, folder))
    try:
        request = wait_request(server, since, start, browser_page)
        shown = wait_request(server, since, start, page_shown)
        time.sleep(settle)
        return {"request": request, "loaded": shown, "pss": pss_mib(process.pid)}
    finally:
        process.kill()
        process.wait(timeout=10)
        subprocess.run(["rm", "-rf", str(folder)])


def click_label(desktop, launcher):
    desktop.run(["xdotool", "windowactivate", "--sync", str(launcher)], check=False)
    desktop.run(["xdotool", "windowraise", str(launcher)], check=False)
    time.sleep(0.2)
    desktop.run(["xdotool", "mousemove", "--window", str(launcher), str(W4_LABEL[0]), str(W4_LABEL[1])])
    time.sleep(0.2)
    start = time.monotonic()
    desktop.run(["xdotool", "click", "1"])
    return start


def run_program(desktop, program_path, server, idle, settle):
    start = time.monotonic()
    program = Program(desktop, program_path, {"ip-W4.txt": b"127.0.0.1\r\n"})
    try:
        launcher = wait_for("the launcher", lambda: next(iter(desktop.window_ids(
            "^" + LAUNCHER.replace("(", "\\(").replace(")", "\\)") + "$", visible=True)), None),
            timeout=30, interval=0.01)
        figures = {"launcher": time.monotonic() - start}
        time.sleep(idle)  # the user finds the label
        figures["pss launcher"] = pss_mib(program.process.pid)
        for window in ("first", "second"):
            since = len(log_lines(server))
            clicked = click_label(desktop, launcher)
            figures[f"request {window}"] = wait_request(server, since, clicked, browser_page)
            figures[f"loaded {window}"] = wait_request(server, since, clicked, page_shown)
            time.sleep(settle)
            figures[f"pss {window}"] = pss_mib(program.process.pid)
        return figures
    finally:
        program.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("viewer")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--delays", default="0,300")
    parser.add_argument("--idle", type=float, default=3.0, help="seconds between launcher and click")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds before memory is read")
    args = parser.parse_args()
    delays = [int(d) for d in args.delays.split(",")]

    desktop = Desktop(tray=True)
    server = TestServer(2000, routes(0))
    results = {d: {"viewer": [], "program": []} for d in delays}
    try:
        for round_number in range(args.rounds):
            for delay in delays:
                server.set(routes(delay))
                results[delay]["viewer"].append(run_viewer(desktop, args.viewer, server, args.settle))
                results[delay]["program"].append(run_program(desktop, args.program, server, args.idle, args.settle))
                print(f"round {round_number + 1}, delay {delay} ms: viewer {results[delay]['viewer'][-1]}, "
                      f"program {results[delay]['program'][-1]}", file=sys.stderr, flush=True)
    finally:
        server.close()
        desktop.close()

    def median(runs, key):
        return statistics.median(run[key] for run in runs)

    print(f"side by side, medians of {args.rounds} rounds (viewer: launch -> ...; program: click on W4 -> ...)")
    for delay in delays:
        viewer, program = results[delay]["viewer"], results[delay]["program"]
        v_request, v_loaded = median(viewer, "request"), median(viewer, "loaded")
        print(f"page delay {delay} ms")
        print(f"  viewer   first request {v_request:6.3f} s   page loaded {v_loaded:6.3f} s")
        for window in ("first", "second"):
            p_request, p_loaded = median(program, f"request {window}"), median(program, f"loaded {window}")
            print(f"  {window:6} window first request {p_request:6.3f} s ({p_request / v_request:4.2f} x viewer)"
                  f"   page loaded {p_loaded:6.3f} s ({p_loaded / v_loaded:4.2f} x viewer)")
        print(f"  launcher shown {median(program, 'launcher'):6.3f} s after start")
    every_viewer = [run for d in delays for run in results[d]["viewer"]]
    every_program = [run for d in delays for run in results[d]["program"]]
    v_pss = median(every_viewer, "pss")
    launcher, first, second = (median(every_program, key) for key in ("pss launcher", "pss first", "pss second"))
    # PSS shares pages with every other process on the machine, so it drifts with what else
    # runs: the ratios are also taken run by run, against the viewer started just before.
    paired_first = statistics.median(p["pss first"] / v["pss"] for v, p in zip(every_viewer, every_program))
    paired_second = statistics.median((p["pss second"] - p["pss first"]) / p["pss first"] for p in every_program)
    print(f"memory (PSS, all processes, medians of {len(every_viewer)} runs)")
    print(f"  viewer {v_pss:6.1f} MiB")
    print(f"  launcher alone {launcher:6.1f} MiB; + 1 window {first:6.1f} MiB ({first / v_pss:4.2f} x viewer);"
          f" + 2 windows {second:6.1f} MiB (second window {second - first:5.1f} MiB,"
          f" {(second - first) / first:4.2f} x launcher + 1 window)")
    print(f"  run by run: launcher + 1 window {paired_first:4.2f} x the viewer of the same round;"
          f" the second window {paired_second:4.2f} x launcher + 1 window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
