#!/usr/bin/env python3
"""How long a PDF's first page takes to appear, watched without touching the display.

    pdf_first_page.py PROGRAM [--rounds N] [--timeout S] [--chinese]

Each round starts a fresh desktop and the program, clicks the W4 label, and lets the W4 page go
on to an inline invoice PDF after 2.5 s. From the moment the loopback server sees the PDF's
request, the screen is read from the file Xvfb keeps it in (-fbdir), not through the X server:
no screenshot, no pointer, no request of any kind reaches the display, so nothing the watch does
can make the program draw. The page counts as drawn once the viewer's grey holds a white page
for half a second; one screenshot afterwards checks that the invoice's text is what it shows.
Prints each round's seconds, their median, and how many rounds showed the page within 1 and 3 s.
The invoice's text is in Helvetica; with --chinese two lines of Chinese in STSong-Light (a CID
font of Adobe-GB1, not embedded) follow, as on a Chinese invoice.
With --font-lookups the program runs with fontconfig's match log on (FC_DEBUG=1), and each round
also prints how many font lookups the program and its engine made between the PDF's request and
the drawn page, the font files those lookups led to and the families they asked for, most
frequent first. With --fontconfig FILE the program runs with that fontconfig configuration
(FONTCONFIG_FILE), to compare a machine's fonts with fewer of them.
Run it inside network and process namespaces of its own, as side_by_side.py says:
    unshare -n -p -f --mount-proc sh -c 'ip link set lo up && python3 bench/pdf_first_page.py ...'
"""

import argparse
import collections
import mmap
import shutil
import statistics
import struct
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from e2e_desktop import (LAUNCHER, W4_ADDRESS, Desktop, Failure, Program, TestServer,  # noqa: E402
                         open_w4_window, wait_for)
from e2e_pdf import invoice_pdf  # noqa: E402
from test_documents import english_on_screen, ocr_folded  # noqa: E402

PAGE = ("<html><body>W4 <script>setTimeout(function () { location.href = 'invoice.pdf'; }, 2500)"
        "</script></body></html>")


class Framebuffer:
    """Xvfb's screen file (XWD: a header, a colour map, then the pixels, 32 bits each)."""

    def __init__(self, path):
        self._file = open(path, "rb")
        self._map = mmap.mmap(self._file.fileno(), 0, access=mmap.ACCESS_READ)
        header = struct.unpack(">25I", self._map[:100])
        self._bytes_per_line = header[12]
        self._pixels = header[0] + header[19] * 12  # header size, colour map entries

    def shares(self, left, top, right, bottom, step=8):
        """The shares of white and of dark (the viewer's grey) pixels in the rectangle."""
        white = dark = total = 0
        for y in range(top, bottom, step):
            row = self._pixels + y * self._bytes_per_line
            for x in range(left, right, step):
                pixel = self._map[row + 4 * x:row + 4 * x + 3]
                total += 1
                if pixel == b"\xff\xff\xff":
                    white += 1
                elif max(pixel) < 120:
                    dark += 1
        return white / total, dark / total

    def close(self):
        self._map.close()
        self._file.close()


def page_drawn_after(framebuffer, start, timeout):
    """Seconds from `start` until the viewer shows a page (white on its grey) for half a second;
    None when it does not within `timeout`."""
    since = None
    while time.monotonic() - start < timeout:
        white, dark = framebuffer.shares(300, 120, 1280, 780)
        if white > 0.05 and dark > 0.05:
            now = time.monotonic() - start
            if since is None:
                since = now
            elif now - since >= 0.5:
                return since
        else:
            since = None
        time.sleep(0.05)
    return None


def font_lookups(log):
    """The fontconfig lookups in a FC_DEBUG=1 log: their number, how often each font file was the
    one chosen (the file of the first font after each lookup's pattern), and how often each family
    was the one asked for (the first of the pattern's families)."""
    lookups = 0
    files = collections.Counter()
    families = collections.Counter()
    waiting_for_file = False
    for line in log.splitlines():
        if line.startswith(("Sort Pattern", "Match Pattern")):
            lookups += 1
            waiting_for_file = "family"
        elif waiting_for_file == "family" and line.startswith("\tfamily:"):
            families[line.split('"')[1] if '"' in line else ""] += 1
            waiting_for_file = True
        elif waiting_for_file and line.startswith(("First font", "Best score")):
            waiting_for_file = "result"
        elif waiting_for_file == "result" and line.startswith("\tfile:"):
            files[line.split('"')[1].rsplit("/", 1)[-1]] += 1
            waiting_for_file = False
    return lookups, files, families


CHINESE = ["增值税普通发票", "合计金额 壹仟贰佰捌拾元整"]


def one_round(program_path, timeout, log_lookups=False, fontconfig=None, chinese=False):
    folder = Path(tempfile.mkdtemp(prefix="tolvane-bench-pdf-"))
    invoice = folder / "invoice.pdf"
    invoice.write_bytes(invoice_pdf(["INVOICE 20260042", "TOTAL 1280.00"], CHINESE if chinese else ()))
    routes = {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
              "/W4/invoice.pdf": {"body_file": str(invoice), "content_type": "application/pdf",
                                  "headers": [["Content-Disposition", "inline; filename=invoice.pdf"]]}}
    desktop = Desktop(framebuffer_dir=folder)
    server = program = framebuffer = None
    try:
        server = TestServer(2000, routes)
        env = {"FC_DEBUG": "1"} if log_lookups else {}
        if fontconfig:
            env["FONTCONFIG_FILE"] = str(Path(fontconfig).resolve())
        program = Program(desktop, program_path, W4_ADDRESS, env=env or None)
        open_w4_window(desktop, desktop.wait_window(LAUNCHER))
        wait_for("the PDF's request", lambda: "/W4/invoice.pdf" in server.browser_requests(), timeout=60,
                 interval=0.01)
        start = time.monotonic()
        log_start = len(program.log()) if log_lookups else 0
        framebuffer = Framebuffer(folder / "Xvfb_screen0")
        seconds = page_drawn_after(framebuffer, start, timeout)
        if log_lookups:
            lookups, files, families = font_lookups(program.log()[log_start:])
            print(f"  {lookups} font lookups until the page; files: "
                  + ", ".join(f"{name} x{count}" for name, count in files.most_common(6)), flush=True)
            print(f"  {len(families)} families asked for: "
                  + ", ".join(f"{name} x{count}" for name, count in families.most_common(12)), flush=True)
        text_read = ocr_folded("INVOICE20260042") in ocr_folded(english_on_screen(desktop))
        return seconds, text_read
    finally:
        if framebuffer:
            framebuffer.close()
        for item in (program, server):
            if item:
                item.close()
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--font-lookups", action="store_true",
                        help="count the program's font lookups between the request and the page")
    parser.add_argument("--fontconfig", metavar="FILE", help="run the program with this fontconfig configuration")
    parser.add_argument("--chinese", action="store_true", help="an invoice with Chinese lines in STSong-Light")
    arguments = parser.parse_args()
    times = []
    for number in range(1, arguments.rounds + 1):
        try:
            seconds, text_read = one_round(arguments.program, arguments.timeout, arguments.font_lookups,
                                          arguments.fontconfig, arguments.chinese)
        except Failure as error:
            print(f"round {number}: failed: {error}")
            continue
        shown = f"{seconds:.2f} s" if seconds is not None else f"not within {arguments.timeout:.0f} s"
        print(f"round {number}: page drawn after {shown}; text read afterwards: {'yes' if text_read else 'no'}",
              flush=True)
        times.append(seconds if seconds is not None else float("inf"))
    if times:
        print(f"median {statistics.median(times):.2f} s over {len(times)} rounds; "
              f"within 1 s: {sum(t <= 1 for t in times)}, within 3 s: {sum(t <= 3 for t in times)}")
    return 0 if times else 1


if __name__ == "__main__":
    sys.exit(main())
