"""A server on the system's port that misbehaves: first an answer whose chunk header never ends,
sent as fast as loopback allows, then one that trickles a byte every 0.4 s. The window shows the
fallback page with the reason of each, and the program's memory stays where it was."""

import base64
import sys
import threading
import time

from e2e_desktop import W4_ADDRESS, open_w4_window, run, start_with_w4_system, wait_for_screen

CHUNKED = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5;name="


def raw(head, endless, trickle_ms=0):
    return {"mode": "raw", "body_base64": base64.b64encode(head).decode("ascii"),
            "endless_base64": base64.b64encode(endless).decode("ascii"), "trickle_ms": trickle_ms}


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Peak:
    """The highest resident memory of a process while it lives, sampled every 0.2 s."""

    def __init__(self, pid):
        self.pid, self.highest, self.done = pid, 0, False
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done:
            try:
                self.highest = max(self.highest, resident_kib(self.pid))
            except OSError:
                return
            time.sleep(0.2)

    def stop(self):
        self.done = True
        self.thread.join()
        return self.highest


def a_hostile_server_ends_on_the_fallback_page(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(
        desktop, program_path, cleanup, W4_ADDRESS, {"/W4/": raw(CHUNKED, b"x" * 4096)})
    time.sleep(3)
    before = resident_kib(program.process.pid)
    peak = Peak(program.process.pid)
    window = open_w4_window(desktop, launcher)
    wait_for_screen(desktop, ("不是该系统的网页", "服务器的应答不完整或无法识别"), timeout=60)
    grown = peak.stop() - before
    # The flood is gigabytes in the fetch's ten seconds; the program keeps a few of its buffers.
    assert grown < 150 * 1024, f"the program grew by {grown} KiB while the server flooded it"

    # A byte every 0.4 s: each read is in time, the fetch as a whole is not.
    system.set({"/W4/": raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", b"a", 400)})
    desktop.key(window, "alt", "Down", "Return")  # 文件(F) → 重新开始
    desktop.key(desktop.wait_window("关闭窗口"), "Return")  # Yes: the window loads again
    wait_for_screen(desktop, ("没有及时应答", "系统服务器没有及时应答"), timeout=60)


if __name__ == "__main__":
    sys.exit(run(a_hostile_server_ends_on_the_fallback_page, sys.argv[1]))
