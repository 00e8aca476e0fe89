"""The browser asks for pages in Chinese and speaks Chinese itself, on a system whose locale is
English."""

import sys
from urllib.parse import parse_qs, urlsplit

from e2e_desktop import W4_ADDRESS, open_w4_window, run, start_with_w4_system, wait_for

# A form with a required field left empty; the page reports what the browser says about it.
PAGE = """<!doctype html><html><head><meta charset="utf-8"></head><body>
<form><input id="name" required></form>
<script>
const field = document.getElementById("name");
fetch("/report?lang=" + encodeURIComponent(navigator.language) +
      "&validation=" + encodeURIComponent(field.validationMessage));
</script></body></html>"""


def pages_are_asked_for_in_chinese(desktop, program_path, cleanup):
    desktop.env.update(LANG="C.UTF-8", LANGUAGE="en_US:en")
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, {
        "/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
        "/report": {"body": ""},
    })
    open_w4_window(desktop, launcher)

    report = wait_for("the page's report", lambda: next(
        (entry for entry in system.request_log() if entry["target"].startswith("/report?")), None), timeout=30)
    page = next(entry for entry in system.request_log()
                if entry["target"] == "/W4/" and entry["agent"] != "Tolvane")
    assert page["language"].startswith("zh-CN"), f"the browser asked with Accept-Language {page['language']!r}"
    assert report["language"].startswith("zh-CN"), f"the page's own request asked with {report['language']!r}"
    said = parse_qs(urlsplit(report["target"]).query)
    assert said["lang"] == ["zh-CN"], f"navigator.language is {said.get('lang')}"
    assert said["validation"] == ["请填写此字段。"], f"the validation message reads {said.get('validation')}"


if __name__ == "__main__":
    sys.exit(run(pages_are_asked_for_in_chinese, sys.argv[1]))
