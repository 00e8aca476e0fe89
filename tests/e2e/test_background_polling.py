"""A page in a window in the notification area keeps its timers running at full speed:
after more than six minutes there, a page that asks its server every 2 seconds still
asks about 30 times a minute. Slow by nature: it waits out the engine's background
throttling, which would start after five minutes."""

import os
import sys
import time

from e2e_desktop import LAUNCHER, W4_LABEL, Program, TestServer, run, wait_for

CLIENT = "KelvraW4客户端"
QUESTION = "关闭窗口"
POLLING_PAGE = """<html><body>W4 消息
<script>
let n = 0;
setInterval(() => fetch("/W4/messages?n=" + (++n), {cache: "no-store"}), 2000);
</script></body></html>"""
IN_TRAY_S = float(os.environ.get("TOLVANE_TRAY_WAIT_S", 6 * 60 + 20))


def process_tree_cpu_seconds(root_pid):
    """User and system CPU time of a process and all its descendants, in seconds."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append((int(entry), fields))
    total, todo = 0, [root_pid]
    own = open(f"/proc/{root_pid}/stat").read().rsplit(")", 1)[1].split()
    total += int(own[11]) + int(own[12])
    while todo:
        for pid, fields in children.get(todo.pop(), []):
            total += int(fields[11]) + int(fields[12])
            todo.append(pid)
    return total / os.sysconf("SC_CLK_TCK")


def polls(system):
    return sum(1 for target in system.requests() if target.startswith("/W4/messages"))


def hidden_page_keeps_polling(desktop, program_path, cleanup):
    system = TestServer(2000, {
        "/W4/": {"body": POLLING_PAGE, "content_type": "text/html; charset=utf-8"},
        "/W4/messages": {"body": "[]", "content_type": "application/json"},
    })
    cleanup(system)
    program = Program(desktop, program_path, {"ip-W4.txt": b"127.0.0.1\r\n"})
    cleanup(program)
    launcher = desktop.wait_window(LAUNCHER)
    desktop.click(launcher, *W4_LABEL)
    window = desktop.wait_window(CLIENT)
    wait_for("the page to poll", lambda: polls(system) >= 2, timeout=30)

    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window(QUESTION), "Escape")  # No: to the notification area
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))

    time.sleep(IN_TRAY_S)
    before, cpu_before = polls(system), process_tree_cpu_seconds(program.process.pid)
    time.sleep(60)
    count, cpu = polls(system) - before, process_tree_cpu_seconds(program.process.pid) - cpu_before
    print(f"after {IN_TRAY_S:.0f} s in the notification area: {count} polls in a minute, "
          f"{cpu:.2f} s CPU")
    assert count >= 25, f"only {count} polls in a minute from the hidden page"
    assert program.running()


if __name__ == "__main__":
    sys.exit(run(hidden_page_keeps_polling, sys.argv[1]))
