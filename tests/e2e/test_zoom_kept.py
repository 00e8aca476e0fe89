"""The zoom the user sets in a window of a system is there in the system's next window, and after
the program has been started again; Ctrl+0 goes back to 100 %. The page tells the server the zoom
it is shown at (its devicePixelRatio) when its script runs, when it has loaded, and whenever the
zoom changes."""

import signal
import sys

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_LABEL, Failure, open_w4_window, run,
                         start_with_w4_system, wait_for)

PAGE = {"/W4/": {"content_type": "text/html; charset=utf-8", "body": (
    "<html><body>W4 系统<script>"
    "function report() { new Image().src = '/W4/zoom?' + window.devicePixelRatio; }"
    "report(); addEventListener('load', report); addEventListener('resize', report);"
    "</script></body></html>")}}


def zooms(system):
    """The zooms the pages reported, in order."""
    return [float(target.split("?", 1)[1]) for target in system.browser_requests()
            if target.startswith("/W4/zoom?")]


def near(zoom, expected):
    return zoom is not None and abs(zoom - expected) < 0.01


def shown_at(system, seen, expected, what):
    """Waits until the page that reported after the `seen` reports is shown at `expected`."""
    try:
        wait_for(what, lambda: near((zooms(system)[seen:] or [None])[-1], expected))
    except Failure:
        raise Failure(f"{what}: the pages reported {zooms(system)}") from None


def zoom_is_kept_for_the_system(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, PAGE)
    client = open_w4_window(desktop, launcher)
    shown_at(system, 0, 1.0, "the first window at 100 %")
    desktop.key(client, "ctrl+equal", "ctrl+equal")
    shown_at(system, 0, 1.2, "the page at 120 %")

    seen = len(zooms(system))
    desktop.click(launcher, *W4_LABEL)  # a second W4 window
    shown_at(system, seen, 1.2, "the second window at 120 %")

    program.process.send_signal(signal.SIGTERM)  # ends as a session's end does
    wait_for("the program to end", lambda: not program.running())
    program.restart()
    seen = len(zooms(system))
    client = open_w4_window(desktop, desktop.wait_window(LAUNCHER))
    shown_at(system, seen, 1.2, "the window after the restart at 120 %")

    desktop.key(client, "ctrl+0")
    shown_at(system, seen, 1.0, "the page back at 100 %")


if __name__ == "__main__":
    sys.exit(run(zoom_is_kept_for_the_system, sys.argv[1]))
