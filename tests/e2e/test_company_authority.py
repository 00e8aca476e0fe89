"""A server whose certificate comes from the company's own certificate authority, which the
system trusts (here: SSL_CERT_FILE for the program) and the browser engine's own store does
not: the window shows the system's page, not the engine's error page."""

import sys

from e2e_desktop import (Certificates, W4_ADDRESS, open_w4_window, run, screen_text, start_with_w4_system,
                         wait_for, wait_for_screen)

HEADING = "<h1 style='font-size:48px'>W4 公司系统</h1>"


def the_companys_authority_is_trusted_by_the_browser_too(desktop, program_path, cleanup):
    certificates = Certificates()
    cleanup(certificates)
    issued = certificates.server("IP:127.0.0.1")
    system, program, launcher = start_with_w4_system(
        desktop, program_path, cleanup, W4_ADDRESS, tls=issued,
        env={"SSL_CERT_FILE": str(certificates.authority), "SSL_CERT_DIR": str(certificates.dir / "none")})
    secure = f"https://127.0.0.1:{system.https_port}/app/"
    system.set({"/W4/": {"status": 302, "location": secure, "body": "moved"},
                "/app/": {"body": f"<html><body>{HEADING}</body></html>",
                          "content_type": "text/html; charset=utf-8"}})

    open_w4_window(desktop, launcher)
    # The probe and the browser both reach the page over TLS.
    wait_for("the probe to reach the page", lambda: "/app/" in system.requests(), timeout=20)
    wait_for("the browser to reach the page", lambda: "/app/" in system.browser_requests(), timeout=20)
    shown = screen_text(wait_for_screen(desktop, "W4公司系统"))
    assert "证书" not in shown, shown


if __name__ == "__main__":
    sys.exit(run(the_companys_authority_is_trusted_by_the_browser_too, sys.argv[1]))
