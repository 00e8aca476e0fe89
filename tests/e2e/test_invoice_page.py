"""An invoice that a W4 page goes on to is drawn once it arrives, not when something next
happens on the display. In a window shown: 2.5 s after it opens, the page goes on to an inline
invoice PDF, and one picture of the screen, taken 3 s after the browser asked for the PDF with
nothing touched meanwhile, shows the invoice's text. In a window in the notification area: the
page goes on to another invoice while the window is hidden, and one picture taken 1.5 s after a
double click on its icon shows that invoice. Run it many times by hand (a loop in the shell)
before trusting a change to the browser or its fonts; CI runs it once."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_CLIENT, Failure, Program, open_w4_window, run,
                         start_with_w4_system, wait_for)
from e2e_pdf import invoice_pdf
from test_documents import english_on_screen, ocr_folded
from test_tray import send_to_tray


def page_going_on_to(name, after_ms):
    return {"body": (f"<html><body>W4 <script>setTimeout(function () {{ location.href = '{name}'; }}, "
                     f"{after_ms})</script></body></html>"),
            "content_type": "text/html; charset=utf-8"}


def inline_pdf(file):
    return {"body_file": str(file), "content_type": "application/pdf",
            "headers": [["Content-Disposition", f"inline; filename={file.name}"]]}


def invoice_page(desktop, program_path, cleanup):
    files = Path(tempfile.mkdtemp(prefix="tolvane-e2e-invoice-"))
    try:
        watch_the_invoices(desktop, program_path, cleanup, files)
    finally:
        shutil.rmtree(files, ignore_errors=True)


def one_picture_shows(desktop, number, when):
    seen = english_on_screen(desktop)
    if ocr_folded(f"INVOICE{number}") not in ocr_folded(seen):
        raise Failure(f"{when} the invoice's page is not on the screen; read: {seen!r}")


def watch_the_invoices(desktop, program_path, cleanup, files):
    shown, hidden = files / "invoice.pdf", files / "later.pdf"
    shown.write_bytes(invoice_pdf(["INVOICE 20260042", "TOTAL 1280.00"]))
    hidden.write_bytes(invoice_pdf(["INVOICE 20260077", "TOTAL 96.00"]))
    routes = {"/W4/": page_going_on_to(shown.name, 2500), "/W4/invoice.pdf": inline_pdf(shown)}
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, routes)
    open_w4_window(desktop, launcher)
    # Only the server is watched until the picture: nothing reaches the display.
    wait_for("the PDF's request", lambda: "/W4/invoice.pdf" in system.browser_requests(), timeout=60,
             interval=0.01)
    time.sleep(3)
    one_picture_shows(desktop, "20260042", "3 s after the request")

    # Started afresh (the viewer keeps what it has read for the next document), the window goes
    # to the notification area before its page goes on to the invoice.
    program.close()
    wait_for("the windows to go", lambda: not desktop.window_ids(f"^{W4_CLIENT}$", visible=True))
    system.set(dict(routes, **{"/W4/": page_going_on_to(hidden.name, 8000), "/W4/later.pdf": inline_pdf(hidden)}))
    program = Program(desktop, program_path, W4_ADDRESS)
    cleanup(program)
    window = open_w4_window(desktop, desktop.wait_window(LAUNCHER))
    send_to_tray(desktop, window)
    wait_for("the hidden window's PDF request", lambda: "/W4/later.pdf" in system.browser_requests(),
             timeout=60, interval=0.01)
    time.sleep(3)
    icon = wait_for("its icon", lambda: desktop.tray_icons() or None)[0]
    place = desktop.geometry(icon)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2, repeat=2)
    time.sleep(1.5)
    one_picture_shows(desktop, "20260077", "1.5 s after the window came back")


if __name__ == "__main__":
    sys.exit(run(invoice_page, sys.argv[1]))
