"""The program checks the maker's release note once the launcher is shown: a note of a newer
version signed with the key built into the program shows "发现新版本 X" on the launcher; a note
signed with another key shows nothing, and 帮助 → 检查更新 in a client window says why.

    test_update_notice.py PROGRAM RELEASE_KEY     (RELEASE_KEY: the private half of the key the
                                                   program was built with, scripts/test-keys.sh)
"""

import base64
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_PAGE, Program, TestServer, open_w4_window, run, wait_for,
                         wait_for_screen, screen_text, screen_words)

NOTE = "/tolvane/release.json"


def signed_note(version, key):
    payload = json.dumps({"product": "tolvane", "version": version, "date": "2026-12-20",
                          "changes": "修复了若干问题", "linux": {"repository": "http://127.0.0.1:18083/apt/"}},
                         ensure_ascii=False).encode()
    with tempfile.NamedTemporaryFile() as message:
        message.write(payload)
        message.flush()
        signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", str(key), "-in",
                                    message.name], capture_output=True, check=True).stdout
    return json.dumps({"payload": base64.b64encode(payload).decode(),
                       "signature": base64.b64encode(signature).decode()})


def another_key(folder):
    key = Path(folder) / "another.pem"
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", str(key)], check=True)
    return key


def notices_newer_versions(release_key):
    def scenario(desktop, program_path, cleanup):
        site = TestServer(18080, {NOTE: {"body": signed_note("99.0.0", release_key),
                                         "content_type": "application/json"}})
        cleanup(site)
        cleanup(TestServer(2000, W4_PAGE))
        first = Program(desktop, program_path, W4_ADDRESS)
        desktop.wait_window(LAUNCHER)
        wait_for("the release note to be asked for", lambda: NOTE in site.requests(), timeout=30)
        wait_for_screen(desktop, "发现新版本", timeout=60)
        first.close()
        wait_for("the launcher to go", lambda: not desktop.window_ids(f"^{LAUNCHER}$", visible=True))

        # Signed with another key: nothing at start, and the menu says why.
        folder = tempfile.mkdtemp(prefix="tolvane-e2e-key-")
        site.set({NOTE: {"body": signed_note("99.0.0", another_key(folder)), "content_type": "application/json"}})
        cleanup(Program(desktop, program_path, W4_ADDRESS))
        launcher = desktop.wait_window(LAUNCHER)
        wait_for("the release note to be asked for", lambda: site.requests().count(NOTE) == 2, timeout=30)
        time.sleep(2)
        assert "发现新版本" not in screen_text(screen_words(desktop)), "a badly signed note was shown"
        client = open_w4_window(desktop, launcher)
        wait_for("the client window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))
        # 帮助(H), then up from its end (whether the menu opens with its first item chosen or with
        # none), past the autostart entry and the separator: 检查更新.
        desktop.key(client, "alt+h")
        time.sleep(1)
        for key in ("Up", "Up", "Return"):
            desktop.run(["xdotool", "key", "--clearmodifiers", key])
            time.sleep(0.3)
        desktop.wait_window("检查更新", timeout=30)
        wait_for_screen(desktop, "无法检查更新", timeout=60)
        wait_for_screen(desktop, "签名无效", timeout=30)

    scenario.__name__ = notices_newer_versions.__name__
    return scenario


if __name__ == "__main__":
    sys.exit(run(notices_newer_versions(Path(sys.argv[2]).resolve()), sys.argv[1]))
