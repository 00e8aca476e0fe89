"""A W4 system written for IE, used as its users use it. Its page fills a field from a modal
dialog (showModalDialog with Chinese text and an array as arguments; the dialog's page posts a
form and closes itself with the value; the opener's script waits in between), opens a dialog
whose own dialog the user closes by its title bar, copies to and pastes from the clipboard through
window.clipboardData, reads its settings with Microsoft.XMLDOM and logs with Microsoft.XMLHTTP,
all of it wired with attachEvent. A frame of another origin in the page, and the same page from
another origin, get none of it. Everything the pages do is logged to the server in order."""

import subprocess
import sys
import time
from urllib.parse import unquote

from e2e_desktop import (W4_ADDRESS, Failure, open_w4_window, run, start_with_w4_system, wait_for, TestServer)

HTML = "text/html; charset=utf-8"

# What every page here starts with: a log to the server that waits for its answer, as such
# systems wrote it. A page without IE's names says so, and what it has.
LOG = """<script>
if (typeof ActiveXObject == "undefined") {
  new Image().src = "report?" + [typeof showModalDialog, typeof attachEvent, typeof clipboardData].join();
}
function log(what) {
  var request = new ActiveXObject("Microsoft.XMLHTTP");
  request.open("GET", "log?" + encodeURIComponent(what), false);
  request.send();
}
</script>"""

# The buttons, one under the other, big enough to be hit whatever the height of the menu bar.
BUTTONS = ["pick", "nested", "copy", "paste", "other"]
BUTTON_STYLE = "position:absolute;left:20px;width:300px;height:60px;font-size:20px"

SYSTEM_PAGE = f"""<html><head><meta charset="utf-8"><title>W4</title>{LOG}<script>
function pick() {{
  log("before");
  var chosen = window.showModalDialog("dept.html", {{title: "选择部门", depts: ["财务", "人事", "采购"]}},
                                      "dialogWidth:30em;dialogHeight:20em;status:no");
  log("after:" + chosen);
  document.all.dept.value = chosen;
}}
function nested() {{
  log("nested:" + window.showModalDialog("outer.html", null, "dialogWidth:420px;dialogHeight:300px"));
}}
function copy() {{ log("copied:" + window.clipboardData.setData("Text", "单号 20260042")); }}
function paste() {{ log("pasted:" + window.clipboardData.getData("Text")); }}
function other() {{ location.href = "http://127.0.0.1:88/W4/"; }}
window.attachEvent("onload", function () {{
  var settings = new ActiveXObject("Microsoft.XMLDOM");
  settings.async = false;
  settings.load("settings.xml");
  log("settings:" + settings.selectSingleNode("/settings/company").text);
  var buttons = {BUTTONS!r};
  for (var i = 0; i < buttons.length; i++)
    document.getElementById(buttons[i]).attachEvent("onclick", window[buttons[i]]);
  log("ready");
}});
</script></head><body>
{"".join(f'<input id="{name}" type="button" value="{name}" style="{BUTTON_STYLE};top:{40 + 100 * i}px">'
         for i, name in enumerate(BUTTONS))}
<input name="dept" style="position:absolute;left:400px;top:40px">
<iframe src="http://127.0.0.1:88/frame.html" style="position:absolute;left:400px;top:140px"></iframe>
</body></html>"""

DEPT_PAGE = f"""<html><head><meta charset="utf-8"><title>选择部门</title>{LOG}<script>
window.attachEvent("onload", function () {{
  var given = window.dialogArguments;
  log("dialog:" + given.title + ":" + given.depts.join(","));
  document.getElementById("ok").focus();
}});
</script></head><body><form method="post" action="dept_save.html">
<select name="dept"><option>财务</option><option selected>人事</option></select>
<input id="ok" type="submit" value="确定"></form></body></html>"""

DEPT_SAVED = f"""<html><head><meta charset="utf-8">{LOG}<script>
log("saved");
window.returnValue = "人事";
window.close();
</script></head><body>已保存</body></html>"""

OUTER_PAGE = f"""<html><head><meta charset="utf-8"><title>外层</title>{LOG}<script>
window.attachEvent("onload", function () {{
  setTimeout(function () {{
    log("inner:" + window.showModalDialog("inner.html", "第二层", "dialogWidth:300px;dialogHeight:200px"));
    window.returnValue = "outer-done";
    window.close();
  }}, 0);
}});
</script></head><body>外层</body></html>"""

INNER_PAGE = f"""<html><head><meta charset="utf-8"><title>内层</title>{LOG}<script>
log("inner-opened:" + window.dialogArguments);
window.returnValue = "never given";
</script></head><body>内层</body></html>"""

SETTINGS = """<?xml version="1.0" encoding="utf-8"?>
<settings>
  <company>凯尔瓦商贸</company>
</settings>
"""

ROUTES = {
    "/W4/": {"body": SYSTEM_PAGE, "content_type": HTML},
    "/W4/dept.html": {"body": DEPT_PAGE, "content_type": HTML},
    "/W4/dept_save.html": {"body": DEPT_SAVED, "content_type": HTML},
    "/W4/outer.html": {"body": OUTER_PAGE, "content_type": HTML},
    "/W4/inner.html": {"body": INNER_PAGE, "content_type": HTML},
    "/W4/settings.xml": {"body": SETTINGS, "content_type": "text/xml; charset=utf-8"},
    "/W4/log": {"body": ""},
    "/W4/report": {"body": ""},
}

# Another origin: a frame in the system's page, and the same page.
FOREIGN_ROUTES = {
    "/frame.html": {"body": f"<html><head>{LOG}</head><body>frame</body></html>", "content_type": HTML},
    "/W4/": {"body": SYSTEM_PAGE, "content_type": HTML},
    "/report": {"body": ""},
    "/W4/report": {"body": ""},
}

DIALOG = " -- 网页对话框"


def logged(system):
    return [unquote(t.partition("?")[2]) for t in system.browser_requests() if t.startswith("/W4/log?")]


def reported(server):
    """What the pages of another origin reported they had: {path of the report: what}."""
    return {t.partition("?")[0]: unquote(t.partition("?")[2]) for t in server.browser_requests() if "report?" in t}


def wait_logged(system, entry, timeout=20):
    wait_for(f"the page to log {entry!r}", lambda: entry in logged(system), timeout=timeout)


def press(desktop, window, name):
    index = BUTTONS.index(name)
    desktop.click(window, 170, 40 + 100 * index + 30 + 30)  # the menu bar above the page


def clipboard(desktop, text=None):
    if text is None:
        return desktop.run(["xclip", "-selection", "clipboard", "-o"], check=False).stdout
    # xclip stays in the background to hand the text over, until another program takes the clipboard.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), env=desktop.env,
                   timeout=10, check=True)
    return text


def transient_for(desktop, window):
    """The window that `window` stands over (a dialog over its opener), or None."""
    said = desktop.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False).stdout
    return int(said.split("#")[-1].strip(), 16) if "#" in said else None


def ie_pages(desktop, program_path, cleanup):
    foreign = TestServer(88, FOREIGN_ROUTES)
    cleanup(foreign)
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, ROUTES)
    client = open_w4_window(desktop, launcher)
    wait_logged(system, "ready")
    if logged(system) != ["settings:凯尔瓦商贸", "ready"]:
        raise Failure(f"the page's start: {logged(system)}")

    # The department from a modal dialog: the opener waits until the dialog's form is sent.
    press(desktop, client, "pick")
    dialog = desktop.wait_window("选择部门" + DIALOG)
    wait_logged(system, "dialog:选择部门:财务,人事,采购")
    if transient_for(desktop, dialog) != client:
        raise Failure(f"the dialog does not belong to its window {client}: {transient_for(desktop, dialog)}")
    size = desktop.geometry(dialog)
    if (size["WIDTH"], size["HEIGHT"]) != (480, 320):
        raise Failure(f"the dialog is {size['WIDTH']}x{size['HEIGHT']}, not 30em x 20em")
    time.sleep(1)
    if "after:" in " ".join(logged(system)):
        raise Failure(f"the opener did not wait: {logged(system)}")
    desktop.key(dialog, "Return")  # 确定: the form is sent, and its answer closes the dialog
    wait_logged(system, "after:人事")
    wait_for("the dialog to close", lambda: not desktop.window_ids("^选择部门" + DIALOG, visible=True))

    # A dialog's own dialog, closed by its title bar: undefined for the outer one, which goes on.
    press(desktop, client, "nested")
    desktop.wait_window("外层" + DIALOG)
    desktop.wait_window("内层" + DIALOG)
    wait_logged(system, "inner-opened:第二层")
    desktop.run(["wmctrl", "-c", "内层" + DIALOG])
    wait_logged(system, "nested:outer-done")

    # The clipboard, both ways, through the desktop's own.
    press(desktop, client, "copy")
    wait_logged(system, "copied:true")
    if clipboard(desktop) != "单号 20260042":
        raise Failure(f"the clipboard holds {clipboard(desktop)!r}")
    clipboard(desktop, "粘贴的文字")
    press(desktop, client, "paste")
    wait_logged(system, "pasted:粘贴的文字")

    expected = ["settings:凯尔瓦商贸", "ready", "before", "dialog:选择部门:财务,人事,采购", "saved", "after:人事",
                "inner-opened:第二层", "inner:undefined", "nested:outer-done", "copied:true", "pasted:粘贴的文字"]
    if logged(system) != expected:
        raise Failure(f"the pages logged {logged(system)}, not {expected}")

    # Another origin: the frame in the page, and the same page, got none of IE's names.
    press(desktop, client, "other")
    wait_for("the page of another origin to report", lambda: "/W4/report" in reported(foreign))
    if reported(foreign) != {"/report": "undefined,undefined,undefined", "/W4/report": "undefined,undefined,undefined"}:
        raise Failure(f"another origin got {reported(foreign)}")


if __name__ == "__main__":
    sys.exit(run(ie_pages, sys.argv[1]))
