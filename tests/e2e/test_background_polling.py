"""A page in a window in the notification area keeps its timers running at full speed:
after more than six minutes there, a page that asks its server every 2 seconds still
asks about 30 times a minute, a quarter-second timer still ticks four times a second, and
the page's processes keep the program's priority. Slow by nature: it waits out the
engine's background throttling, which would start after five minutes."""

import os
import sys
import time

from e2e_desktop import W4_ADDRESS, open_w4_window, run, start_with_w4_system, wait_for

QUESTION = "关闭窗口"
POLLING_PAGE = """<html><body>W4 消息
<script>
let n = 0, ticks = 0;
setInterval(() => ticks++, 250);
setInterval(() => fetch("/W4/messages?n=" + (++n) + "&ticks=" + ticks, {cache: "no-store"}), 2000);
</script></body></html>"""
IN_TRAY_S = float(os.environ.get("TOLVANE_TRAY_WAIT_S", 6 * 60 + 20))


def process_tree(root_pid):
    """The /proc/PID/stat fields (after the name) of a process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append((int(entry), fields))
    tree, todo = [open(f"/proc/{root_pid}/stat").read().rsplit(")", 1)[1].split()], [root_pid]
    while todo:
        for pid, fields in children.get(todo.pop(), []):
            tree.append(fields)
            todo.append(pid)
    return tree


def process_tree_cpu_seconds(root_pid):
    """User and system CPU time of a process and all its descendants, in seconds."""
    return sum(int(fields[11]) + int(fields[12]) for fields in process_tree(root_pid)) / os.sysconf("SC_CLK_TCK")


def polls(system):
    """How many times the page asked, and its quarter-second timer's count at the last time."""
    asked = [target for target in system.requests() if target.startswith("/W4/messages")]
    return len(asked), int(asked[-1].rpartition("ticks=")[2]) if asked else 0


def hidden_page_keeps_polling(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, {
        "/W4/": {"body": POLLING_PAGE, "content_type": "text/html; charset=utf-8"},
        "/W4/messages": {"body": "[]", "content_type": "application/json"},
    })
    window = open_w4_window(desktop, launcher)
    wait_for("the page to poll", lambda: polls(system)[0] >= 2, timeout=30)

    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window(QUESTION), "Escape")  # No: to the notification area
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))

    time.sleep(IN_TRAY_S)
    (asked, ticked), cpu = polls(system), process_tree_cpu_seconds(program.process.pid)
    time.sleep(60)
    (count, ticks), cpu = polls(system), process_tree_cpu_seconds(program.process.pid) - cpu
    count, ticks = count - asked, ticks - ticked
    nice = sorted({int(fields[16]) for fields in process_tree(program.process.pid)})
    print(f"after {IN_TRAY_S:.0f} s in the notification area, in one minute: {count} polls, "
          f"{ticks} ticks of the quarter-second timer, {cpu:.2f} s CPU; nice values {nice}")
    assert count >= 25, f"only {count} polls in a minute from the hidden page"
    assert ticks >= 200, f"the quarter-second timer ticked only {ticks} times in a minute"
    assert len(nice) == 1, f"the hidden page's processes run at lower priorities: nice {nice}"
    assert program.running()


if __name__ == "__main__":
    sys.exit(run(hidden_page_keeps_polling, sys.argv[1]))
