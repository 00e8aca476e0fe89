"""An invoice that a W4 page goes on to is drawn once it arrives, not when something next
happens on the display: 2.5 s after it opens, the page goes on to an inline invoice PDF, and one
picture of the screen, taken 3 s after the browser asked for the PDF with nothing touched
meanwhile, shows the invoice's text. Run it many times by hand (a loop in the shell) before
trusting a change to the browser or its fonts; CI runs it once."""

import shutil
import sys
import tempfile
import time
from pathlib import Path

from e2e_desktop import W4_ADDRESS, Failure, open_w4_window, run, start_with_w4_system, wait_for
from test_documents import english_on_screen, invoice_pdf, ocr_folded

PAGE = ("<html><body>W4 <script>setTimeout(function () { location.href = 'invoice.pdf'; }, 2500)"
        "</script></body></html>")
SECONDS_TO_THE_PICTURE = 3


def invoice_page(desktop, program_path, cleanup):
    files = Path(tempfile.mkdtemp(prefix="tolvane-e2e-invoice-"))
    try:
        watch_the_invoice(desktop, program_path, cleanup, files)
    finally:
        shutil.rmtree(files, ignore_errors=True)


def watch_the_invoice(desktop, program_path, cleanup, files):
    invoice = files / "invoice.pdf"
    invoice.write_bytes(invoice_pdf(["INVOICE 20260042", "TOTAL 1280.00"]))
    routes = {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
              "/W4/invoice.pdf": {"body_file": str(invoice), "content_type": "application/pdf",
                                  "headers": [["Content-Disposition", "inline; filename=invoice.pdf"]]}}
    system, _, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, routes)
    open_w4_window(desktop, launcher)
    # Only the server is watched until the picture: nothing reaches the display.
    wait_for("the PDF's request", lambda: "/W4/invoice.pdf" in system.browser_requests(), timeout=60,
             interval=0.01)
    asked = time.monotonic()
    time.sleep(max(0.0, asked + SECONDS_TO_THE_PICTURE - time.monotonic()))
    seen = english_on_screen(desktop)
    if ocr_folded("INVOICE20260042") not in ocr_folded(seen):
        raise Failure(f"{SECONDS_TO_THE_PICTURE} s after the request the invoice's page is not on the "
                      f"screen; read: {seen!r}")


if __name__ == "__main__":
    sys.exit(run(invoice_page, sys.argv[1]))
