"""A system whose entry address redirects to its start page, as many web applications do."""

import sys

from e2e_desktop import W4_LABEL, run, start_with_w4_system, wait_for

START_PAGE = "<html><head><title>W4 start</title></head><body>W4 系统的首页</body></html>"


def the_system_behind_a_redirect_is_shown(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, {"ip-W4.txt": b"127.0.0.1\r\n"})
    system.set({"/W4/": {"status": 302, "location": "start.htm", "body": "moved"},
                "/W4/start.htm": {"body": START_PAGE, "content_type": "text/html; charset=utf-8"}})
    desktop.click(launcher, *W4_LABEL)
    desktop.wait_window("KelvraW4客户端")

    # The probe follows the redirect and finds a page, so the browser goes to the system
    # (and follows the redirect itself) instead of showing the fallback page.
    wait_for("the probe to follow the redirect",
             lambda: system.requests()[:2] == ["/W4/", "/W4/start.htm"])
    wait_for("the browser to load the start page", lambda: "/W4/start.htm" in system.browser_requests())
    assert system.browser_requests()[0] == "/W4/", system.browser_requests()


if __name__ == "__main__":
    sys.exit(run(the_system_behind_a_redirect_is_shown, sys.argv[1]))
