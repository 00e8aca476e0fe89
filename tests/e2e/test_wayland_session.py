"""On a Wayland session (sway, headless, as an ordinary user) the program runs natively, not
through XWayland, and a window that comes back takes the focus with the token it was handed, and
only then: 否 puts the window's icon in the bar's tray (whose right click asks the icon for a menu
that cannot pop up there); the bar's activation of the icon (Activate after
ProvideXdgActivationToken) brings the window back focused, where an activation without a token
brings it back unfocused; `tolvane --open W4` from another process with XDG_ACTIVATION_TOKEN
brings the window forward focused, where one without stays behind; a click on a page's
notification whose service sends ActivationToken before ActionInvoked does too, on the desktop
and next to the icon. The tokens are the compositor's own (xdg_activation_v1.get_activation_token),
as a panel, a launcher or a notification service asks for them; the compositor does not focus the
client windows by itself, and the user works in another program's window meanwhile."""

import json
import sys
import tempfile
import time
from pathlib import Path

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_CLIENT, Failure, TestServer, in_office_network, ordered_routes,
                         reports, wait_for)
from e2e_wayland import WaylandProgram, WaylandSession

QUESTION = "关闭窗口"
OTHER = "另一个程序"  # a window of another program
def stays_unfocused(session, title, seconds=2.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if session.focused() == title:
            raise Failure(f"{title} took the focus without a token")
        time.sleep(0.2)


def windows_come_forward_with_their_tokens(program_path, peer, cleanup):
    session = WaylandSession(no_focus=f"^{W4_CLIENT}$")
    cleanup(session)
    system = TestServer(2000, ordered_routes({}))
    cleanup(system)
    program = WaylandProgram(session, program_path, W4_ADDRESS)
    cleanup(program)

    # Native: the launcher is a Wayland window of its own (XWayland is not even there).
    launcher = wait_for("the launcher", lambda: session.window(LAUNCHER), timeout=60)
    assert launcher["shell"] == "xdg_shell", launcher["shell"]
    # The user works in another program meanwhile.
    session.spawn([peer, "window", OTHER])
    wait_for("the other program's window focused", lambda: session.focused() == OTHER)

    # A later copy hands W4 to the running one; the window opens without taking the focus.
    opener = program.start_copy(["--open", "W4"])
    assert opener.wait(timeout=30) == 0, program.log()
    client = wait_for("the W4 window", lambda: session.window(W4_CLIENT), timeout=60)
    assert client["shell"] == "xdg_shell", client["shell"]
    wait_for("the page", lambda: "/W4/order" in system.requests(), timeout=60)

    # 否 on the close question puts the window in the bar's tray.
    def send_to_tray():
        session.close_window(W4_CLIENT)
        wait_for("the close question", lambda: session.focused() == QUESTION)
        session.key("Escape")  # 否
        wait_for("the window to go", lambda: session.window(W4_CLIENT) is None)
        item = wait_for("the icon in the bar", lambda: session.status_items())[0]
        session.focus(OTHER)
        return item

    def item_call(item, method, *arguments):
        if session.bus_call(item, "/StatusNotifierItem", f"org.kde.StatusNotifierItem.{method}", *arguments) is None:
            raise Failure(f"{method} on {item} failed")

    item = send_to_tray()
    assert item.startswith("org.kde.StatusNotifierItem-"), item
    # swaybar's right click asks the item for its menu, which cannot pop up on Wayland over no
    # window of the program's: nothing happens, and the program runs on.
    item_call(item, "ContextMenu", "int32:1270", "int32:790")

    # The bar activates the icon without a token: the window comes back without the focus.
    item_call(item, "Activate", "int32:0", "int32:0")
    wait_for("the window back", lambda: session.window(W4_CLIENT))
    stays_unfocused(session, W4_CLIENT)

    # With the bar's token it comes back focused.
    item = send_to_tray()
    item_call(item, "ProvideXdgActivationToken", f"string:{session.activation_token(peer)}")
    item_call(item, "Activate", "int32:0", "int32:0")
    wait_for("the window back with the focus", lambda: session.focused() == W4_CLIENT)
    wait_for("its icon to go", lambda: not session.status_items())

    # `tolvane --open W4` from another process: without a token the window stays behind the
    # other program, with the desktop's token it comes forward focused.
    session.focus(OTHER)
    opener = program.start_copy(["--open", "W4"])
    assert opener.wait(timeout=30) == 0, program.log()
    stays_unfocused(session, W4_CLIENT)
    opener = program.start_copy(["--open", "W4"], env={"XDG_ACTIVATION_TOKEN": session.activation_token(peer)})
    assert opener.wait(timeout=30) == 0, program.log()
    wait_for("the window forward with the focus", lambda: session.focused() == W4_CLIENT)
    assert len([w for w in session.windows() if w.get("name") == W4_CLIENT]) == 1

    # A page's notification while the window is behind: a click without the service's token
    # reaches the page but not the focus; with the token the window comes forward focused. In the
    # bar's tray the notification is the icon's message, and its click brings the window back
    # focused the same way.
    for number, with_token, in_tray in ((1, False, False), (2, True, False), (3, True, True)):
        if in_tray:
            send_to_tray()
        else:
            session.focus(OTHER)
        system.set(ordered_routes({"id": number, "title": "新订单", "body": f"W4-{number}"}))
        token = session.activation_token(peer) if with_token else None
        session.click_notification(session.notification(f"W4-{number}"), token)
        wait_for("the page to hear the click", lambda: f"clicked={number}" in reports(system))
        if with_token:
            wait_for("the window forward with the focus", lambda: session.focused() == W4_CLIENT)
        else:
            stays_unfocused(session, W4_CLIENT)


def main(program_path, peer):
    in_office_network()  # namespaces of its own: its ports, its program copies
    cleanups = []
    try:
        windows_come_forward_with_their_tokens(program_path, peer, cleanups.append)
        print("PASS windows_come_forward_with_their_tokens")
        return 0
    except Exception as error:  # report every failure the same way
        print(f"FAIL windows_come_forward_with_their_tokens: {error}")
        for item in cleanups:
            if isinstance(item, WaylandSession):
                shot = Path(tempfile.gettempdir()) / "tolvane-e2e-wayland-failure.png"
                item.screenshot(shot)
                print(f"(screenshot: {shot})\n" + json.dumps(
                    [(w.get("name"), w.get("shell"), w.get("focused"), w.get("urgent")) for w in item.windows()],
                    ensure_ascii=False))
            if isinstance(item, WaylandProgram):
                print("--- program output ---\n" + item.log()[-4000:])
        return 1
    finally:
        for item in reversed(cleanups):
            item.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
