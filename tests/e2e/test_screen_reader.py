"""A user with a screen reader opens the W4 system from the launcher. Over the accessibility bus
the launcher reads as a screen reader reads it: product buttons and links with Chinese names and
descriptions, and a picture; the W4 button's "press" action opens the W4 window. The keyboard
alone (Tab to W4, Enter) opens it too."""

import importlib.util
import os
import sys

# The bindings to the accessibility bus come with the system's Python (python3-pyatspi).
SYSTEM_PYTHON = "/usr/bin/python3"
if importlib.util.find_spec("pyatspi") is None and sys.executable != SYSTEM_PYTHON:
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_CLIENT, Failure, run, start_with_w4_system,
                         wait_for)

CATALOGUE = "http://127.0.0.1:18081/"


def tree(node, levels=9):
    """Every object under `node`, down to `levels` below it, as (role, name, description,
    object)."""
    found = []
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        found.append((child.getRoleName(), child.name, child.description, child))
        if levels > 1:
            found.extend(tree(child, levels - 1))
    return found


def reads_the_launcher_and_opens_w4(desktop, program_path, cleanup):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.start_accessibility_bus()
    os.environ["DISPLAY"] = desktop.env["DISPLAY"]
    import pyatspi  # reads the bus's address when it is first imported

    system, program, launcher = start_with_w4_system(
        desktop, program_path, cleanup, W4_ADDRESS, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def program_and_launcher():
        screen = pyatspi.Registry.getDesktop(0)
        for index in range(screen.childCount):
            application = screen.getChildAtIndex(index)
            for frame in (tree(application, 1) if application else []):
                if frame[1] == LAUNCHER:
                    return application, frame[3]
        return None

    _, frame = wait_for("the launcher on the accessibility bus", program_and_launcher, timeout=30)
    objects = tree(frame)
    by_name = {name: (role, description, node) for role, name, description, node in objects}

    expected = {
        "LB": ("push button", "打开“办公自动化”系统的窗口"),
        "tmfk": ("push button", "打开“财务管理（专业版）”系统的窗口"),
        "tmfks": ("push button", "打开“财务管理（个体版）”系统的窗口"),
        "W4": ("push button", "打开“商务通”系统的窗口"),
        "Domus": ("push button", "启动本机安装的物业管理软件"),
        "Qv": ("push button", "启动本机安装的进销存软件"),
        "更多通用软件>>>": ("link", "打开软件目录 " + CATALOGUE),
        "更多管理软件>>>": ("link", "打开一个系统客户端窗口"),
        "Kelvra软件产品图": ("image", None),
    }
    for name, (role, description) in expected.items():
        if name not in by_name:
            raise Failure(f"no object named {name!r}; the tree: {[(o[0], o[1]) for o in objects]}")
        if by_name[name][0] != role or (description and by_name[name][1] != description):
            raise Failure(f"{name!r} reads as {by_name[name][:2]}, not {(role, description)}")

    # The W4 button's own action, as a screen reader's "activate" does it.
    w4 = by_name["W4"][2].queryAction()
    actions = [w4.getName(index).lower() for index in range(w4.nActions)]
    if "press" not in actions:
        raise Failure(f"the W4 button offers {actions}, not press")
    w4.doAction(actions.index("press"))
    desktop.wait_window(W4_CLIENT)
    wait_for("the probe of the W4 system", lambda: "/W4/" in system.requests())

    # The keyboard alone: back to the launcher, Tab until the screen reader says W4, Enter.
    def focused():
        for _, name, _, node in tree(frame):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return name
        return None

    desktop.key(launcher)
    heard = [focused()]
    while heard[-1] != "W4" and len(heard) < 12:
        desktop.key(launcher, "Tab")
        heard.append(wait_for("the focus to move", focused))
    # The focus starts on the first product and goes on in reading order.
    if heard != ["LB", "Zd", "tmfk", "W4"]:
        raise Failure(f"Tab went through {heard}")
    desktop.key(launcher, "Return")
    pattern = "^" + W4_CLIENT + "$"
    wait_for("a second W4 window", lambda: len(desktop.window_ids(pattern, visible=True)) == 2)


if __name__ == "__main__":
    sys.exit(run(reads_the_launcher_and_opens_w4, sys.argv[1]))
