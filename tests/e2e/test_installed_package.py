"""The Debian package, installed and used by an ordinary user: the desktop entry offers each web
system as an action running `tolvane --open KEY`; the user starts the W4 system with its action
and sets its address through the server-settings menu, with the browser sandbox on. The address
goes to the user's configuration folder, the program folder stays as installed, and removing the
package leaves the user's files.

    test_installed_package.py dist/tolvane_<version>_amd64.deb     (as root: it installs the
    package with apt-get, creates a user, and removes both again)
"""

import configparser
import hashlib
import os
import shlex
import subprocess
import sys
from pathlib import Path

from e2e_desktop import (LAUNCHER, W4_CLIENT, InstalledProgram, SystemUser, TestServer, enter_w4_address, run,
                         wait_for)

PROGRAM_FOLDER = Path("/opt/tolvane")
COMMAND = "/usr/bin/tolvane"
DESKTOP_ENTRY = Path("/usr/share/applications/example.kelvra.Tolvane.desktop")
WEB_SYSTEMS = ("W4", "LB", "tmfk", "tmfks")


def apt_get(*arguments):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *arguments], env=env,
                            capture_output=True, text=True)
    assert result.returncode == 0, f"apt-get {' '.join(arguments)} failed:\n{result.stdout}\n{result.stderr}"


class Installed:
    """The package, installed for the test; removed again if the test does not get that far."""

    def __init__(self, package):
        apt_get("install", "--reinstall", str(Path(package).resolve()))

    def close(self):
        if Path(COMMAND).exists():
            apt_get("remove", "tolvane")


def snapshot(folder):
    """Every entry of a folder with its mode, owner and content."""
    entries = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        content = hashlib.sha256(path.read_bytes()).hexdigest() if path.is_file() else None
        entries[str(path.relative_to(folder))] = (info.st_mode, info.st_uid, content)
    return entries


def engine_processes(user):
    """The command lines of the browser engine's processes that `user` runs."""
    uid = int(subprocess.run(["id", "-u", user], capture_output=True, text=True, check=True).stdout)
    lines = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and entry.stat().st_uid == uid:
                command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
                if "QtWebEngineProcess" in command:
                    lines.append(command)
        except OSError:
            pass
    return lines


def system_actions():
    """The installed desktop entry's actions: the command line of each, by the system it opens."""
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(DESKTOP_ENTRY, encoding="utf-8")
    actions = {}
    for action in filter(None, entry["Desktop Entry"]["Actions"].split(";")):
        group = entry[f"Desktop Action {action}"]
        assert group.get("Name") and group.get("Name[zh_CN]"), f"action {action} is not named in both languages"
        command = shlex.split(group["Exec"])
        assert command[:2] == ["tolvane", "--open"] and len(command) == 3, group["Exec"]
        actions[command[2]] = command
    return actions


def an_ordinary_user_saves_an_address(package):
    def scenario(desktop, _program, cleanup):
        cleanup(Installed(package))
        assert Path(COMMAND).exists() and (PROGRAM_FOLDER / "index.htm").is_file()
        installed = snapshot(PROGRAM_FOLDER)
        actions = system_actions()
        assert sorted(actions) == sorted(WEB_SYSTEMS), f"the desktop entry's actions open {sorted(actions)}"

        system = TestServer(2000, {"/W4/": {"status": 200, "body": "<html><body>W4 系统</body></html>",
                                            "content_type": "text/html; charset=utf-8"}})
        cleanup(system)
        user = SystemUser()
        cleanup(user)
        # The W4 action, as the desktop runs it: the W4 window over the launcher.
        program = InstalledProgram(desktop, actions["W4"], user)
        cleanup(program)

        client = desktop.wait_window(W4_CLIENT, timeout=40)
        desktop.wait_window(LAUNCHER)
        wait_for("the client window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))
        wait_for("the browser engine", lambda: engine_processes(user.name), timeout=30)

        enter_w4_address(desktop, client, "127.0.0.1")

        wait_for("the W4 system's page to be requested", lambda: "/W4/" in system.requests(), timeout=30)
        saved = user.home / ".config" / "Kelvra" / "Tolvane" / "ip-W4.txt"
        assert saved.read_bytes() == b"127.0.0.1\r\n", saved.read_bytes()
        assert saved.stat().st_uid != 0, "the user's copy does not belong to the user"
        assert snapshot(PROGRAM_FOLDER) == installed, "the program folder changed"

        # The sandbox stayed on: the program said nothing about it, no engine process runs without.
        engines = engine_processes(user.name)
        assert engines and not any("--no-sandbox" in line for line in engines), engines
        assert "without its sandbox" not in program.log(), program.log()

        program.close()
        apt_get("remove", "tolvane")
        assert not Path(COMMAND).exists() and not PROGRAM_FOLDER.exists()
        assert saved.read_bytes() == b"127.0.0.1\r\n", "removing the package touched the user's files"

    scenario.__name__ = an_ordinary_user_saves_an_address.__name__
    return scenario


if __name__ == "__main__":
    sys.exit(run(an_ordinary_user_saves_an_address(sys.argv[1]), COMMAND))
