"""PDFs whose fonts are not embedded, read as their reader reads them: a W4 page shows three small
documents one after the other in a frame, and one picture of each, 3 s after the browser asked for
it, is looked at as a person looks at it:
- Courier: the letters of a line of i's stand over those of a line of W's, each in the middle of
  its column, as on a typewriter (a proportional face at Courier's widths leaves the i's at the
  left of their columns and runs the W's into each other);
- STSong-Light (Adobe-GB1): 门 is drawn in its Simplified Chinese form, its dot standing apart
  (the Japanese face joins the dot to the frame, one stroke);
- MSung-Light (Adobe-CNS1): the comma of 一，一 stands in the middle of its square, as Traditional
  Chinese is printed (the Japanese and Simplified faces put it at the bottom left)."""

import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from e2e_desktop import W4_ADDRESS, Failure, open_w4_window, run, start_with_w4_system, wait_for
from e2e_pdf import CidFont, document

DOCUMENTS = {
    "fixed.pdf": document([("Courier", 40, "iiiiiiiiii"), ("Courier", 40, "WWWWWWWWWW")]),
    "simplified.pdf": document([(CidFont("STSong-Light", "GB1"), 96, "门")]),
    "traditional.pdf": document([(CidFont("MSung-Light", "CNS1"), 96, "一，一")]),
}
SHOWN_FOR_MS = 12000  # each document's time in the frame


def frame_page(names):
    """A page whose frame shows the documents one after the other."""
    return {"body": ("<html><body style='margin:0'><iframe id=f style='border:0;width:100%;height:100vh'></iframe>"
                     f"<script>var names = {list(names)!r}, next = 0;"
                     "function show() { if (next < names.length) { document.getElementById('f').src = names[next++];"
                     f" setTimeout(show, {SHOWN_FOR_MS}); }} }} setTimeout(show, 2500);</script></body></html>"),
            "content_type": "text/html; charset=utf-8"}


class Picture:
    """The screen in grey, 0 black to 255 white."""

    def __init__(self, shot):
        grey = shot.with_suffix(".pgm")
        subprocess.run(["convert", str(shot), "-colorspace", "Gray", "-depth", "8", str(grey)], check=True,
                       timeout=60)
        data = grey.read_bytes()
        header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = data[header.end():]

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def page(self):
        """The document's page: the widest run of columns that are mostly white, and its rows."""
        white = [sum(self.at(x, y) >= 250 for y in range(0, self.height, 4)) for x in range(self.width)]
        mostly = max(white) // 2
        runs, start = [], None
        for x, count in enumerate(white + [0]):
            if count >= mostly and start is None:
                start = x
            elif count < mostly and start is not None:
                runs.append((start, x))
                start = None
        left, right = max(runs, key=lambda run: run[1] - run[0])
        rows = [y for y in range(self.height)
                if sum(self.at(x, y) >= 250 for x in range(left, right, 4)) * 4 >= (right - left) * 0.6]
        return left + 2, rows[0] + 2, right - 2, rows[-1] - 2

    def ink(self):
        """The dark pixels of the page, as (x, y)."""
        left, top, right, bottom = self.page()
        return {(x, y) for y in range(top, bottom) for x in range(left, right) if self.at(x, y) < 128}


def bands(positions, gap=1):
    """Runs of positions less than `gap` apart, as (first, last)."""
    found = []
    for position in sorted(set(positions)):
        if found and position <= found[-1][1] + gap:
            found[-1] = (found[-1][0], position)
        else:
            found.append((position, position))
    return found


def centre(points):
    return sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points)


def components(points):
    """The number of connected pieces of `points`."""
    left, pieces = set(points), 0
    while left:
        pieces += 1
        stack = [left.pop()]
        while stack:
            x, y = stack.pop()
            for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if neighbour in left:
                    left.remove(neighbour)
                    stack.append(neighbour)
    return pieces


def letters_line_up(ink):
    # An i's dot stands a little above its stem.
    lines = [[p for p in ink if first <= p[1] <= last] for first, last in bands((y for _, y in ink), gap=12)]
    if len(lines) != 2:
        return f"{len(lines)} lines of text instead of 2"
    narrow, wide = lines
    column = (max(x for x, _ in wide) - min(x for x, _ in wide)) / 10
    off = abs(centre(narrow)[0] - centre(wide)[0]) / column
    if off > 0.2:
        return f"the i's stand {off:.2f} of a column beside the W's: not in fixed-width columns"
    return None


def dot_stands_apart(ink):
    if len(ink) < 500:
        return "no 门 on the page"
    if components(ink) < 2:
        return "门 is one joined stroke: its Japanese form"
    return None


def comma_in_the_middle(ink):
    pieces = [[p for p in ink if first <= p[0] <= last] for first, last in bands(x for x, _ in ink)]
    if len(pieces) != 3:
        return f"{len(pieces)} signs instead of 一，一"
    first, comma, last = (centre(piece) for piece in pieces)
    across = (comma[0] - first[0]) / (last[0] - first[0])
    cell = (last[0] - first[0]) / 2
    below = (comma[1] - first[1]) / cell
    if not 0.42 <= across <= 0.58 or below > 0.2:
        return (f"the comma stands at {across:.2f} of the way between the 一 and {below:.2f} of a square "
                "below their middle: not in the middle of its square")
    return None


CHECKS = {"fixed.pdf": letters_line_up, "simplified.pdf": dot_stands_apart, "traditional.pdf": comma_in_the_middle}


def pdf_fonts(desktop, program_path, cleanup):
    files = Path(tempfile.mkdtemp(prefix="tolvane-e2e-pdf-fonts-"))
    try:
        routes = {"/W4/": frame_page(DOCUMENTS)}
        for name, content in DOCUMENTS.items():
            (files / name).write_bytes(content)
            routes[f"/W4/{name}"] = {"body_file": str(files / name), "content_type": "application/pdf",
                                     "headers": [["Content-Disposition", f"inline; filename={name}"]]}
        system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, routes)
        open_w4_window(desktop, launcher)
        for name in CHECKS:
            # Only the server is watched until the picture: nothing reaches the display.
            wait_for(f"the request for {name}", lambda: f"/W4/{name}" in system.browser_requests(), timeout=60,
                     interval=0.01)
            time.sleep(3)
            desktop.screenshot(files / f"{name}.png")
        found = []
        for name, check in CHECKS.items():
            fault = check(Picture(files / f"{name}.png").ink())
            if fault:
                kept = Path(tempfile.gettempdir()) / f"tolvane-e2e-pdf-fonts-{name}.png"
                shutil.copy(files / f"{name}.png", kept)
                found.append(f"{name}: {fault} (picture: {kept})")
        if found:
            raise Failure("; ".join(found))
    finally:
        shutil.rmtree(files, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run(pdf_fonts, sys.argv[1]))
