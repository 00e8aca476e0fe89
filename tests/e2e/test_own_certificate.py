"""A server with a certificate of its own: the administrator turned HTTPS on with a certificate
the server signed itself, and the entry address on port 2000 leads on to it. The window names
the certificate as the reason, the user trusts it on the fallback page, and the system opens,
at once and after a restart too."""

import sys
import time

from e2e_desktop import (Certificates, LAUNCHER, W4_ADDRESS, find_in, open_w4_window, run, screen_text,
                         start_with_w4_system, wait_for, wait_for_screen)

HEADING = "<h1 style='font-size:48px'>W4 安全系统</h1>"


def the_user_trusts_the_servers_own_certificate(desktop, program_path, cleanup):
    certificates = Certificates()
    cleanup(certificates)
    own = certificates.server("IP:127.0.0.1", self_signed=True)
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, tls=own)
    secure = f"https://127.0.0.1:{system.https_port}/app/"
    system.set({"/W4/": {"status": 302, "location": secure, "body": "moved"},
                "/app/": {"body": f"<html><body>{HEADING}</body></html>",
                          "content_type": "text/html; charset=utf-8"}})

    open_w4_window(desktop, launcher)
    # The fallback page says why, and offers to trust the certificate.
    wait_for("the entry address", lambda: "/W4/" in system.requests())
    time.sleep(2)  # the page needs a moment, and every reading of the screen takes seconds
    words = wait_for_screen(desktop, ("信任此证书并打开", "服务器的证书未被信任", "证书不是由本机信任的机构签发的"),
                            timeout=90)
    assert "/app/" not in system.browser_requests(), system.browser_requests()

    desktop.click_screen(*find_in(words, "信任此证书并打开"))
    wait_for("the browser to load the system's page", lambda: "/app/" in system.browser_requests(), timeout=20)
    wait_for_screen(desktop, "W4安全系统")

    # After a restart the system opens without asking.
    program.process.kill()
    program.process.wait(timeout=10)
    asked = len(system.browser_requests())
    program.restart()
    open_w4_window(desktop, desktop.wait_window(LAUNCHER))
    wait_for("the browser to load the system's page again",
             lambda: "/app/" in system.browser_requests()[asked:], timeout=30)
    shown = screen_text(wait_for_screen(desktop, "W4安全系统"))
    assert "信任此证书" not in shown, shown


if __name__ == "__main__":
    sys.exit(run(the_user_trusts_the_servers_own_certificate, sys.argv[1]))
