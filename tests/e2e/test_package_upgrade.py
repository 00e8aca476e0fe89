"""The package brings the maker's repository with it: installed from a file, it leaves an apt
source (deb822, `Signed-By` the keyring it ships) pointing at the repository it was built for, and
`apt-get update && apt-get install --only-upgrade tolvane` then brings the next version from
there. A repository signed with another key brings nothing. Removing the package removes the
source and the keyring.

The older version runs meanwhile on a desktop of the test's own (Xvfb, openbox, trayer), with the
LB system's window open and the W4 system's in the notification area. Once the upgrade has
replaced its files, its launcher says "Tolvane 已更新，重新启动以完成更新"; "立即重新启动" runs the
newer version in its place, with the LB window open again and the W4 system back in the
notification area.

    test_package_upgrade.py OLD.deb NEW.deb KEYS

OLD.deb and NEW.deb: two builds of the same tree (the second with -DTOLVANE_VERSION=...), both
for the repository http://127.0.0.1:18083/apt/ and the keys that scripts/test-keys.sh made in
KEYS. As root: it installs the package with apt-get and removes it again. It runs in network and
process namespaces of its own, where the repository is served on the namespace's loopback.
"""

import os
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from e2e_desktop import LAUNCHER, W4_PAGE, Desktop, TestServer, screen_text, screen_words, wait_for

SOURCE = Path("/etc/apt/sources.list.d/kelvra-tolvane.sources")
KEYRING = Path("/usr/share/keyrings/kelvra-archive-keyring.gpg")
REPOSITORY = "http://127.0.0.1:18083/apt/"
LISTS = Path("/var/lib/apt/lists")
# Only the maker's source: the namespace reaches no other.
ONLY_THE_MAKERS = ["-o", f"Dir::Etc::SourceList={SOURCE}", "-o", "Dir::Etc::SourceParts=/nonexistent",
                   "-o", "APT::Get::List-Cleanup=0"]


def run(*command, cwd=None, check=True):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed:\n{result.stdout}\n{result.stderr}")
    return result


def apt_get(*arguments, check=True):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *arguments], env=env,
                            capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(arguments)} failed:\n{result.stdout}\n{result.stderr}")
    return result


def installed_version():
    result = run("dpkg-query", "-W", "-f=${Status} ${Version}", "tolvane", check=False)
    return result.stdout.split()[-1] if result.stdout.startswith("install ok installed") else None


def publish(folder, packages, gnupg):
    """A flat apt repository of `packages` in `folder`, its Release signed with the key in `gnupg`."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for package in packages:
        shutil.copy2(package, folder)
    (folder / "Packages").write_text(run("apt-ftparchive", "packages", ".", cwd=folder).stdout)
    (folder / "Release").write_text(run("apt-ftparchive", "release", ".", cwd=folder).stdout)
    run("gpg", "--homedir", str(gnupg), "--batch", "--yes", "--clearsign", "-o", str(folder / "InRelease"),
        str(folder / "Release"))


def stranger_key(folder):
    gnupg = folder / "stranger-gnupg"
    gnupg.mkdir(mode=0o700)
    run("gpg", "--homedir", str(gnupg), "--batch", "--passphrase", "", "--quick-gen-key",
        "Somebody else <else@tolvane.invalid>", "ed25519", "sign", "never")
    return gnupg


def forget_lists():
    for path in LISTS.glob("127.0.0.1:18083_*"):
        path.unlink()


LB_CLIENT = "KelvraLB客户端"
LB_PAGE = {"/LB": {"status": 200, "body": "<html><body>LB 系统</body></html>",
                   "content_type": "text/html; charset=utf-8"}}
LB_LABEL = (492, 108)  # the middle of the LB label on the launcher
NOTICE = (760, 536)  # the launcher's line under the text column, near its right end


class RunningProgram:
    """The installed program, started by root on `desktop` with a home of its own where the W4
    and LB systems' addresses are the loopback's."""

    def __init__(self, desktop, work):
        self.desktop = desktop
        self.home = work / "home"
        config = self.home / ".config" / "Kelvra" / "Tolvane"
        config.mkdir(parents=True)
        for name in ("ip-W4.txt", "ip-lb.txt"):
            (config / name).write_bytes(b"127.0.0.1\r\n")
        runtime = work / "run"
        runtime.mkdir(mode=0o700)
        self.output = open(work / "program.out", "w")
        self.process = desktop._spawn(["/usr/bin/tolvane"], env=dict(desktop.env, HOME=str(self.home),
                                      XDG_RUNTIME_DIR=str(runtime), LANG="C.UTF-8"),
                                      stdout=self.output, stderr=subprocess.STDOUT)

    def log(self):
        path = self.home / ".local" / "state" / "Kelvra" / "Tolvane" / "tolvane.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def executable(self):
        return os.readlink(f"/proc/{self.process.pid}/exe")

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=5)
        self.output.close()


def open_windows(desktop, program):
    """The older version with the W4 system in the notification area and the LB system's window
    open over the launcher."""
    launcher = desktop.wait_window(LAUNCHER, timeout=60)
    desktop.click(launcher, 208 + 56, 352 + 52)  # the W4 label
    w4 = desktop.wait_window("KelvraW4客户端", timeout=60)
    desktop.run(["wmctrl", "-i", "-c", hex(w4)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No: to the notification area
    wait_for("the W4 icon", lambda: len(desktop.tray_icons()) == 1, timeout=30)
    desktop.click(launcher, *LB_LABEL)
    desktop.wait_window(LB_CLIENT, timeout=60)
    return launcher


def restarts_into_the_new_version(desktop, program, launcher, w4, lb):
    """Once the upgrade replaced the program's files: the notice, 立即重新启动, and the newer
    version with the windows back where they were."""
    wait_for("the notice of the update", lambda: "updated while it runs" in program.log(), timeout=30)
    desktop.run(["wmctrl", "-i", "-a", hex(launcher)])  # the LB window covers the launcher
    time.sleep(1)
    shown = screen_text(screen_words(desktop))
    assert "已更新" in shown and "重新启动" in shown, f"the launcher says: {shown}"
    asked = (w4.requests().count("/W4/"), lb.requests().count("/LB"))
    # "以后再说" (Esc) leaves the program as it runs; the line stays and offers the restart again.
    for key in ("Escape", "Return"):  # Return: the default button, 立即重新启动
        desktop.click(launcher, *NOTICE)
        box = desktop.wait_window("Tolvane")
        desktop.run(["xdotool", "windowactivate", "--sync", str(box)], check=False)
        desktop.run(["xdotool", "key", key])
        if key == "Escape":
            wait_for("the box to go", lambda: not desktop.window_ids("^Tolvane$", visible=True))
            time.sleep(1)
            assert "start: Tolvane 0.2" not in program.log(), "restarted without being asked"
    wait_for("the newer version to start", lambda: "start: Tolvane 0.2" in program.log(), timeout=30)
    assert program.process.poll() is None, "the program ended instead of running again"
    assert program.executable() == "/opt/tolvane/tolvane", f"it runs {program.executable()}"
    assert "--restore=LB" in program.log(), program.log()[-2000:]
    desktop.wait_window(LB_CLIENT, timeout=60)
    wait_for("the LB page again", lambda: lb.requests().count("/LB") > asked[1], timeout=60)
    wait_for("the W4 icon again", lambda: len(desktop.tray_icons()) == 1, timeout=60)
    wait_for("the W4 page again", lambda: w4.requests().count("/W4/") > asked[0], timeout=60)
    assert not desktop.window_ids("^KelvraW4客户端$", visible=True), "the W4 window came back on the screen"


def scenario(old, new, keys, work):
    server = subprocess.Popen([sys.executable, "-m", "http.server", "18083", "--bind", "127.0.0.1",
                               "--directory", str(work)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:18083/", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        # Both versions in a repository that somebody else signed: nothing comes from it.
        publish(work / "apt", [old, new], stranger_key(work))
        apt_get("install", str(Path(old).resolve()))
        old_version = installed_version()
        assert old_version, "the older package is not installed"
        source = SOURCE.read_text()
        assert f"URIs: {REPOSITORY}" in source and f"Signed-By: {KEYRING}" in source, source
        assert "Types: deb" in source, source
        assert KEYRING.read_bytes() == (keys / "archive-keyring.gpg").read_bytes(), "the keyring is not the maker's"
        conffiles = Path("/var/lib/dpkg/info/tolvane.conffiles")
        assert not conffiles.exists() or str(SOURCE) not in conffiles.read_text(), "the source would outlive removal"

        # The older version runs while the system updates.
        desktop = Desktop(tray=True)
        w4 = TestServer(2000, W4_PAGE)
        lb = TestServer(99, LB_PAGE)
        program = RunningProgram(desktop, work)
        try:
            launcher = open_windows(desktop, program)
            upgrade(old, new, keys, work)
            restarts_into_the_new_version(desktop, program, launcher, w4, lb)
        except BaseException:
            shot = Path(tempfile.gettempdir()) / "tolvane-e2e-package-upgrade.png"
            desktop.screenshot(shot)
            print(f"screenshot: {shot}\n--- program log ---\n{program.log()[-4000:]}")
            raise
        finally:
            program.close()
            w4.close()
            lb.close()
            desktop.close()
        assert SOURCE.exists() and KEYRING.exists(), "the upgrade lost the source"

        apt_get("remove", "tolvane")
        assert not SOURCE.exists(), "removing the package left the apt source"
        assert not KEYRING.exists(), "removing the package left the keyring"
    finally:
        server.terminate()
        server.wait(timeout=5)
        if installed_version():
            apt_get("remove", "tolvane", check=False)
        forget_lists()


def upgrade(old, new, keys, work):
    """Nothing from a repository somebody else signed; the next version from the maker's."""
    old_version = installed_version()
    refused = apt_get("update", *ONLY_THE_MAKERS, check=False)
    assert "NO_PUBKEY" in refused.stdout + refused.stderr or refused.returncode != 0, refused.stdout
    apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
    assert installed_version() == old_version, "a repository signed with another key brought a version"

    # Signed with the maker's key: the next version comes with the system's update.
    publish(work / "apt", [old, new], keys / "gnupg")
    apt_get("update", *ONLY_THE_MAKERS)
    apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
    new_version = installed_version()
    assert new_version and new_version != old_version, f"still {new_version} after the upgrade"
    assert run("dpkg", "--compare-versions", new_version, "gt", old_version, check=False).returncode == 0


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get("TOLVANE_E2E_NAMESPACE") != "upgrade":
        os.execvpe("unshare", ["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
                               sys.executable] + sys.argv, dict(os.environ, TOLVANE_E2E_NAMESPACE="upgrade"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = Path(tempfile.mkdtemp(prefix="tolvane-e2e-apt-"))
    os.chmod(work, 0o755)
    try:
        scenario(sys.argv[1], sys.argv[2], Path(sys.argv[3]).resolve(), work)
        print("PASS the_next_version_comes_from_the_makers_repository")
        return 0
    except AssertionError as error:
        print(f"FAIL the_next_version_comes_from_the_makers_repository: {error}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
