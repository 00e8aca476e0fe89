"""Dialogs of pages made for IE at the edges: a page opens a modal dialog from a timer, in two W4
windows at once (the launcher and the other window keep working meanwhile); each dialog gives its
value to its own window, in the order the user closes them. Then, with one window left, its page's
renderer ends while its dialog is open: the dialog goes, the page comes
back by itself. Last, the program is ended while a dialog is open: it ends in an orderly way,
without hanging."""

import os
import signal
import sys
import time
from urllib.parse import unquote

from e2e_desktop import W4_ADDRESS, W4_LABEL, Failure, open_w4_window, run, start_with_w4_system, wait_for

HTML = "text/html; charset=utf-8"

PAGE = """<html><head><meta charset="utf-8"><title>W4</title><script>
var name = "w" + Math.floor(Math.random() * 1e9);
function log(what) {
  var request = new ActiveXObject("Microsoft.XMLHTTP");
  request.open("GET", "log?" + encodeURIComponent(name + "|" + what), false);
  request.send();
}
function ask(round) {
  setTimeout(function () {
    log("got:" + window.showModalDialog("wait.html", name, "dialogWidth:320px;dialogHeight:200px"));
    if (round < 2) ask(round + 1);
  }, 1500);
}
window.attachEvent("onload", function () { log("ready"); ask(1); });
</script></head><body>W4</body></html>"""

WAIT_PAGE = """<html><head><meta charset="utf-8"><title>等待</title></head><body>
<button id="ok" autofocus onclick="window.returnValue = window.dialogArguments; window.close();">确定</button>
</body></html>"""

ROUTES = {"/W4/": {"body": PAGE, "content_type": HTML},
          "/W4/wait.html": {"body": WAIT_PAGE, "content_type": HTML},
          "/W4/log": {"body": ""}}

DIALOG = "^等待 -- 网页对话框$"


def logged(system):
    """(window's name, what it logged), in order."""
    entries = [unquote(t.partition("?")[2]) for t in system.browser_requests() if t.startswith("/W4/log?")]
    return [tuple(entry.split("|", 1)) for entry in entries]


def names(system):
    return [name for name, what in logged(system) if what == "ready"]


def owner(desktop, dialog):
    said = desktop.run(["xprop", "-id", str(dialog), "WM_TRANSIENT_FOR"], check=False).stdout
    return int(said.split("#")[-1].strip(), 16) if "#" in said else None


def dialogs(desktop):
    return desktop.window_ids(DIALOG, visible=True)


def dialog_of(desktop, window):
    return wait_for("the window's dialog", lambda: next((d for d in dialogs(desktop) if owner(desktop, d) == window), None))


def dialogs_at_ends(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, ROUTES)
    first = open_w4_window(desktop, launcher)
    wait_for("the first window's dialog", lambda: len(dialogs(desktop)) == 1, timeout=30)
    # The launcher works while a dialog is open: a second W4 window, whose page opens its own.
    desktop.click(launcher, *W4_LABEL)
    wait_for("two dialogs, one for each window", lambda: len(dialogs(desktop)) == 2, timeout=30)
    second = next(w for w in desktop.window_ids("^KelvraW4客户端$", visible=True) if w != first)
    first_name, second_name = names(system)

    # Each window gets its own dialog's value, in the order the dialogs are closed.
    desktop.key(dialog_of(desktop, second), "Return")
    wait_for("the second window's value", lambda: (second_name, "got:" + second_name) in logged(system))
    if any(what.startswith("got:") for name, what in logged(system) if name == first_name):
        raise Failure(f"the first window went on before its dialog closed: {logged(system)}")
    desktop.key(dialog_of(desktop, first), "Return")
    wait_for("the first window's value", lambda: (first_name, "got:" + first_name) in logged(system))

    # The second window is closed once its next dialog is; the first one's next dialog is open when
    # the renderers end: the dialog goes, the page comes back.
    wait_for("the next dialogs", lambda: len(dialogs(desktop)) == 2, timeout=30)
    desktop.key(dialog_of(desktop, second), "Return")
    wait_for("the second window's dialog to close", lambda: len(dialogs(desktop)) == 1)
    desktop.run(["wmctrl", "-i", "-c", hex(second)])
    desktop.key(desktop.wait_window("关闭窗口"), "Return")  # Yes
    wait_for("the second window to close", lambda: second not in desktop.window_ids("^KelvraW4客户端$", visible=True))
    for renderer in program.renderers():
        os.kill(renderer, signal.SIGKILL)
    wait_for("the page to come back", lambda: len(names(system)) == 3, timeout=60)
    if not program.running():
        raise Failure("the program ended with its renderers")

    # Ended while the page's dialog is open: an orderly end, in time.
    wait_for("its dialog again", lambda: len(dialogs(desktop)) == 1, timeout=30)
    program.process.send_signal(signal.SIGTERM)
    started = time.monotonic()
    wait_for("the program to end", lambda: not program.running(), timeout=15)
    state_log = program.folder / "home" / ".local" / "state" / "Kelvra" / "Tolvane" / "tolvane.log"
    if program.process.returncode != 0 or "end: normal" not in state_log.read_text(errors="replace"):
        raise Failure(f"the program did not end in order (status {program.process.returncode}): "
                      f"{program.log()}")
    print(f"ended {time.monotonic() - started:.1f} s after it was asked")


if __name__ == "__main__":
    sys.exit(run(dialogs_at_ends, sys.argv[1]))
