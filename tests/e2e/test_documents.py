"""Documents as a user meets them: a W4 page shows an invoice PDF in place, and its text is on
the screen; a click on the page's export link downloads a 50 MB report, the status bar shows its
progress bar and "取消" meanwhile, and "打开所在文件夹" once it is there."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from e2e_desktop import (W4_ADDRESS, Failure, open_w4_window, run, screen_text, screen_words,
                         start_with_w4_system, wait_for, wait_for_screen)
from e2e_pdf import invoice_pdf

EXPORT_SIZE = 50 * 1024 * 1024


def english_on_screen(desktop):
    """The screen's Latin text as tesseract reads it (English), without spaces."""
    shot = Path(tempfile.mkdtemp(prefix="tolvane-e2e-ocr-")) / "screen.png"
    try:
        desktop.screenshot(shot)
        desktop.run(["convert", str(shot), "-colorspace", "Gray", "-resize", "200%", str(shot)])
        result = subprocess.run(["tesseract", str(shot), "-", "-l", "eng"], capture_output=True, text=True,
                                timeout=120, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    finally:
        shutil.rmtree(shot.parent, ignore_errors=True)
    return "".join(result.stdout.split())


def ocr_folded(text):
    """`text` with the letters tesseract mistakes for one another made one (l, I, 1 and |; O and 0),
    so that a check does not hang on "xIsx" for "xlsx"."""
    return text.translate(str.maketrans("I1|O", "lll0"))


def documents(desktop, program_path, cleanup):
    files = Path(tempfile.mkdtemp(prefix="tolvane-e2e-documents-"))
    invoice = files / "invoice.pdf"
    invoice.write_bytes(invoice_pdf(["INVOICE 20260042", "TOTAL 1280.00"]))
    export = files / "export.xlsx"
    with open(export, "wb") as out:
        out.truncate(EXPORT_SIZE)
    html = ("<html><body style='margin:0'>"
            "<a id=export href='export.xlsx' style='display:block;height:90px;background:#3366cc'></a>"
            "<iframe src='invoice.pdf' style='width:100%;height:560px;border:0'></iframe>"
            "</body></html>")
    routes = {
        "/W4/": {"body": html, "content_type": "text/html; charset=utf-8"},
        "/W4/invoice.pdf": {"body_file": str(invoice), "content_type": "application/pdf",
                            "headers": [["Content-Disposition", "inline; filename=invoice.pdf"]]},
        # Slow enough to be watched: 50 MB in 100 pieces, about 20 seconds.
        "/W4/export.xlsx": {"body_file": str(export), "content_type": "application/octet-stream",
                            "trickle_ms": 200, "trickle_bytes": EXPORT_SIZE // 100,
                            "headers": [["Content-Disposition", "attachment; filename=export.xlsx"]]},
    }
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, routes)
    client = open_w4_window(desktop, launcher)

    # The invoice is shown in the page, by the engine's viewer, and nothing is downloaded.
    wait_for("the invoice's text on the screen",
             lambda: ocr_folded("INVOICE20260042") in ocr_folded(english_on_screen(desktop)),
             timeout=90, interval=1)
    downloads = program.folder / "home" / "Downloads"
    if downloads.exists() and any(downloads.iterdir()):
        raise Failure(f"the invoice was downloaded: {sorted(p.name for p in downloads.iterdir())}")

    # The export: its progress in the status bar, then the way to its folder.
    width = desktop.geometry(client)["WIDTH"]
    desktop.click(client, width // 2, 80)
    wait_for_screen(desktop, "取消", timeout=60)
    readings = []

    def name_and_size_shown():
        readings.append(english_on_screen(desktop))
        return all(ocr_folded(part) in ocr_folded(readings[-1]) for part in ("export.xlsx", "/50.0MB"))

    try:
        wait_for("the name and size beside the progress", name_and_size_shown, timeout=30, interval=1)
    except Failure:
        raise Failure(f"no name and size beside the progress: {readings[-3:]}") from None
    wait_for_screen(desktop, "打开所在文件夹", timeout=120)
    saved = downloads / "export.xlsx"
    wait_for("the export in Downloads", lambda: saved.exists() and saved.stat().st_size == EXPORT_SIZE)
    if sorted(p.name for p in downloads.iterdir()) != ["export.xlsx"]:
        raise Failure(f"more than the export in Downloads: {sorted(p.name for p in downloads.iterdir())}")
    if "取消" in screen_text(screen_words(desktop)):
        raise Failure("the finished download still offers to cancel")


if __name__ == "__main__":
    sys.exit(run(documents, sys.argv[1]))
