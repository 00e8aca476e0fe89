"""A system served over plain http at an office address (not loopback, so the browser does not
count its pages as secure) shows notifications through the standard Notification API, as a
secure page would: from the window's icon while the window is in the notification area, on the
desktop while it is shown; a click brings the window back and reaches the page. The entry address
redirects to the system on another port, which is the system's origin from then on. Another
origin at the same address, as a frame inside the system's page or as a page of its own, gets no
permission and cannot reach the program."""

import json
import sys
from urllib.parse import unquote

from e2e_desktop import (LAUNCHER, OFFICE_ADDRESS, W4_CLIENT, Program, TestServer, in_office_network,
                         open_w4_window, run, wait_for)

SYSTEM = f"http://{OFFICE_ADDRESS}:2001"
OTHER = f"http://{OFFICE_ADDRESS}:2002"
FORGED = "冒充的消息"

# The system's page reports to its server what happens; it takes its orders from /W4/order.
PAGE = """<html><body>W4 消息 <iframe src="%(other)s/frame"></iframe>
<script>
const report = what => fetch("/W4/report?" + what, {cache: "no-store"});
report("page=" + [isSecureContext, typeof qt].join(","));
Notification.requestPermission(answer => report("callback=" + answer))
  .then(answer => report("permission=" + answer + "," + Notification.permission));
setInterval(async () => {
  const order = await (await fetch("/W4/order", {cache: "no-store"})).json();
  if (!order.id || order.id <= Number(sessionStorage.done || 0)) return;
  sessionStorage.done = order.id;
  if (order.go) { location.href = order.go; return; }
  const note = new Notification(order.title, {body: order.body});
  note.onshow = () => { report("shown=" + order.id); if (order.close) note.close(); };
  note.onclick = () => report("clicked=" + order.id);
  note.addEventListener("click", () => report("heard=" + order.id));
  note.onclose = () => report("closed=" + order.id);
}, 300);
</script></body></html>""" % {"other": OTHER}

# A page of another origin tries everything a page can: the Notification API, the events that the
# system's pages use to reach the program, and its parent; then it reports and, as a top page,
# goes back to the system.
ATTEMPT = """<html><body>%(name)s<script>
const report = what => fetch("/report?" + what, {cache: "no-store"});
const seen = [isSecureContext, typeof qt, Notification.permission];
try { parent.document.title; seen.push(parent === window ? "top" : "parent-reached"); }
catch (error) { seen.push("parent-closed"); }
const forged = JSON.stringify({call: "show", id: "forged", title: "%(forged)s", body: "%(name)s"});
const hubs = [document];
try { hubs.push(parent.document); } catch (error) {}
hubs.forEach(hub => hub.dispatchEvent(new CustomEvent("tolvane:notification-request", {detail: forged})));
parent.postMessage(forged, "*");
const note = new Notification("%(forged)s", {body: "%(name)s"});
const done = outcome => report("%(name)s=" + seen.concat(outcome).join(","))
  .then(() => { if (parent === window) location.href = "%(system)s/W4/"; });
note.onerror = () => done("error");
note.onshow = () => done("shown");
</script></body></html>"""


def system_routes(order):
    return {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
            "/W4/report": {"body": ""},
            "/W4/order": {"body": json.dumps(order), "content_type": "application/json"}}


def reports(server, path):
    return [unquote(target.partition("?")[2]) for target in server.requests() if target.startswith(path)]


def notifications_over_plain_http(desktop, program_path, cleanup):
    desktop.start_notification_service()
    entry = TestServer(2000, {"/W4/": {"status": 302, "location": f"{SYSTEM}/W4/", "body": "moved"}},
                       bind=OFFICE_ADDRESS)
    cleanup(entry)
    system = TestServer(2001, system_routes({}), bind=OFFICE_ADDRESS)
    cleanup(system)
    other = TestServer(2002, {
        "/frame": {"body": ATTEMPT % {"name": "frame", "forged": FORGED, "system": SYSTEM},
                   "content_type": "text/html; charset=utf-8"},
        "/other/": {"body": ATTEMPT % {"name": "other", "forged": FORGED, "system": SYSTEM},
                    "content_type": "text/html; charset=utf-8"},
        "/report": {"body": ""}}, bind=OFFICE_ADDRESS)
    cleanup(other)
    program = Program(desktop, program_path, {"ip-W4.txt": f"{OFFICE_ADDRESS}\r\n".encode()})
    cleanup(program)
    launcher = desktop.wait_window(LAUNCHER)
    window = open_w4_window(desktop, launcher)

    # The system's page is the one the entry address led to, on plain http: the permission is
    # granted in both forms of the request, and the program's channel stays out of its reach.
    system_says = lambda: reports(system, "/W4/report")
    wait_for("the permission", lambda: "permission=granted,granted" in system_says(), timeout=30)
    assert "callback=granted" in system_says(), system_says()
    assert all(what == "page=false,undefined" for what in system_says() if what.startswith("page=")), system_says()
    assert "/W4/" in entry.browser_requests(), entry.browser_requests()
    # A frame of another origin inside it has the engine's refusal only, and cannot reach anything.
    frame = wait_for("the frame's report", lambda: reports(other, "/report"), timeout=30)
    assert frame == ["frame=false,undefined,denied,parent-closed,error"], frame

    # In the notification area: the message comes from the window's icon; a click on it brings
    # the window back and reaches the page's click listeners.
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))
    system.set(system_routes({"id": 1, "title": "新订单 W4-17", "body": "客户 A 已付款"}))
    icons = wait_for("the icon", desktop.tray_icons)
    message = wait_for("the icon's message", lambda: next(
        (w for w in desktop.window_ids("^tolvane$", by="class", visible=True) if w not in [launcher] + icons), None))
    wait_for("the page's show event", lambda: "shown=1" in system_says())
    place = desktop.geometry(message)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    wait_for("the window to come back", lambda: desktop.is_viewable(window))
    wait_for("the page's click events", lambda: {"clicked=1", "heard=1"} <= set(system_says()))
    wait_for("its icon to go", lambda: desktop.tray_icons() == [])

    # Shown but not active: the desktop's notification; a click brings the window to the front.
    desktop.run(["xdotool", "windowactivate", "--sync", str(launcher)], check=False)
    system.set(system_routes({"id": 2, "title": "新订单 W4-18", "body": "客户 C 已付款"}))
    popup = wait_for("the desktop notification", lambda: next(iter(desktop.notifications_shown()), None))
    place = desktop.geometry(popup)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    wait_for("the page's click event", lambda: "clicked=2" in system_says())
    wait_for("the window on top", lambda: desktop.run(["xdotool", "getactivewindow"]).stdout.strip() == str(window))

    # The page takes its own notification back: it hears of the close, and the desktop's goes.
    system.set(system_routes({"id": 3, "title": "已撤回", "body": "W4-19", "close": True}))
    wait_for("the page's close event", lambda: "closed=3" in system_says())
    assert "shown=3" in system_says(), system_says()
    wait_for("the desktop notification to go", lambda: desktop.notifications_shown() == [])

    # A page of another origin at the same address is refused and cannot reach the program; it
    # goes back to the system, whose next notification is the only one shown since.
    system.set(system_routes({"id": 4, "go": f"{OTHER}/other/"}))
    wait_for("the other origin's report", lambda: any(r.startswith("other=") for r in reports(other, "/report")),
             timeout=30)
    assert "other=false,undefined,denied,top,error" in reports(other, "/report"), reports(other, "/report")
    wait_for("the system's page again", lambda: system_says().count("callback=granted") >= 2, timeout=30)
    system.set(system_routes({"id": 5, "title": "新订单 W4-20", "body": "客户 D 已付款"}))
    popup = wait_for("the desktop notification", lambda: next(iter(desktop.notifications_shown()), None))
    place = desktop.geometry(popup)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    wait_for("the page's click event", lambda: "clicked=5" in system_says())
    history = json.loads(desktop.run(["dunstctl", "history"]).stdout)["data"][0]
    shown = [n["summary"]["data"] for n in history]
    assert FORGED not in shown and "新订单 W4-20" in shown, f"the service showed {shown}"
    assert desktop.wait_window(W4_CLIENT) == window and program.running()


if __name__ == "__main__":
    in_office_network()
    sys.exit(run(notifications_over_plain_http, sys.argv[1]))
