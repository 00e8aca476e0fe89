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

Then the older version again, and the way a user takes: the release note names the newer
version, "更新" hands it to PackageKit, which runs with polkit on a system bus of the test's own
(in the test's mount namespace, where the maker's source is the only apt source), and the
program, replaced, restarts into the newer version.

    test_package_upgrade.py OLD.deb NEW.deb KEYS

OLD.deb and NEW.deb: two builds of the same tree (the second with -DTOLVANE_VERSION=...), both
for the repository http://127.0.0.1:18083/apt/ and the keys that scripts/test-keys.sh made in
KEYS. As root: it installs the package with apt-get and removes it again. It runs in network and
process namespaces of its own, where the repository is served on the namespace's loopback, and in
a mount namespace where apt's and PackageKit's state (package lists, downloads, PackageKit's
transactions) is the test's own: the machine's apt lists are the same after the test as before.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from e2e_desktop import LAUNCHER, W4_PAGE, Desktop, TestServer, screen_text, screen_words, wait_for
from test_update_notice import NOTE, signed_note

SOURCE = Path("/etc/apt/sources.list.d/kelvra-tolvane.sources")
KEYRING = Path("/usr/share/keyrings/kelvra-archive-keyring.gpg")
REPOSITORY = "http://127.0.0.1:18083/apt/"
LISTS = Path("/var/lib/apt/lists")
ARCHIVES = Path("/var/cache/apt/archives")
# apt's and PackageKit's state, each folder with the folders inside it that apt expects. In the
# test's mount namespace each is an empty folder of the test's own: PackageKit's refresh removes
# every list that its sources do not name (there, every list of the machine's own sources), and
# apt and PackageKit keep the packages they download.
PRIVATE_STATE = {LISTS: ["partial", "auxfiles"], Path("/var/cache/apt"): ["archives/partial"],
                 Path("/var/lib/PackageKit"): [], Path("/var/cache/PackageKit"): ["downloads"]}
# Only the maker's source: the namespace reaches no other.
ONLY_THE_MAKERS = ["-o", f"Dir::Etc::SourceList={SOURCE}", "-o", "Dir::Etc::SourceParts=/nonexistent"]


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


class GpgHome:
    """A gpg home for one task, in a short folder under /tmp: gpg-agent's socket lies in the home,
    and the path of a Unix socket holds at most 107 bytes (a build folder's may be longer)."""

    def __enter__(self):
        self.path = Path(tempfile.mkdtemp(prefix="tolvane-gpg-", dir="/tmp"))
        return self

    def gpg(self, *arguments):
        return run("gpg", "--homedir", str(self.path), "--batch", *arguments)

    def __exit__(self, kind, error, trace):
        run("gpgconf", "--homedir", str(self.path), "--kill", "all", check=False)
        shutil.rmtree(self.path, ignore_errors=True)


def publish(folder, packages, signing_key):
    """A flat apt repository of `packages` in `folder`, its Release signed with the secret key in
    the file `signing_key`."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for package in packages:
        shutil.copy2(package, folder)
    (folder / "Packages").write_text(run("apt-ftparchive", "packages", ".", cwd=folder).stdout)
    (folder / "Release").write_text(run("apt-ftparchive", "release", ".", cwd=folder).stdout)
    with GpgHome() as home:
        home.gpg("--import", str(signing_key))
        home.gpg("--yes", "--clearsign", "-o", str(folder / "InRelease"), str(folder / "Release"))


def stranger_key(folder):
    """The secret key of somebody else, in a file."""
    key = folder / "stranger-key.asc"
    with GpgHome() as home:
        home.gpg("--passphrase", "", "--quick-gen-key", "Somebody else <else@tolvane.invalid>", "ed25519", "sign",
                 "never")
        key.write_text(home.gpg("--armor", "--export-secret-keys").stdout)
    return key


def private_state():
    """Empty folders of the test's own over apt's and PackageKit's state, in its mount namespace;
    the folders inside them made as the machine has them (apt's `partial` folders belong to _apt)."""
    for path, inside in PRIVATE_STATE.items():
        made = {name: (path / name).stat() for name in inside if (path / name).is_dir()}
        mode = stat.S_IMODE(path.stat().st_mode) if path.is_dir() else 0o755
        path.mkdir(parents=True, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", f"mode={mode:o}", "tmpfs", str(path))
        for name, info in made.items():
            folder = path / name
            folder.mkdir(parents=True, exist_ok=True)
            os.chown(folder, info.st_uid, info.st_gid)
            folder.chmod(stat.S_IMODE(info.st_mode))


def machine_state():
    """What the test leaves as it found it: the names of the machine's apt lists, and the test's
    packages in apt's cache (none)."""
    return {"apt lists": sorted(path.name for path in LISTS.iterdir() if path.is_file() and path.name != "lock"),
            "tolvane packages in apt's cache": sorted(path.name for path in ARCHIVES.glob("tolvane_*"))}


def changes(before, after):
    """What differs between two machine_state()s, one line each; empty when nothing does."""
    lines = []
    for what in before:
        gone = sorted(set(before[what]) - set(after[what]))
        new = sorted(set(after[what]) - set(before[what]))
        lines += [f"{what}: gone {name}" for name in gone] + [f"{what}: new {name}" for name in new]
    return lines


LB_CLIENT = "KelvraLB客户端"
LB_PAGE = {"/LB": {"status": 200, "body": "<html><body>LB 系统</body></html>",
                   "content_type": "text/html; charset=utf-8"}}
LB_LABEL = (492, 108)  # the middle of the LB label on the launcher
NOTICE = (760, 536)  # the launcher's line under the text column, near its right end


class RunningProgram:
    """The installed program, started by root on `desktop` with a home of its own where the W4
    and LB systems' addresses are the loopback's."""

    def __init__(self, desktop, work, name):
        self.desktop = desktop
        self.home = work / name / "home"
        config = self.home / ".config" / "Kelvra" / "Tolvane"
        config.mkdir(parents=True)
        for address_file in ("ip-W4.txt", "ip-lb.txt"):
            (config / address_file).write_bytes(b"127.0.0.1\r\n")
        runtime = work / name / "run"
        runtime.mkdir(mode=0o700)
        self.output = open(work / name / "program.out", "w")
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


def restart_now(desktop, program, launcher):
    """Once the upgrade replaced the program's files: the launcher's line says so, 以后再说 leaves
    the program as it runs, 立即重新启动 runs the newer version in its place (the same process)."""
    wait_for("the notice of the update", lambda: "updated while it runs" in program.log(), timeout=60)
    desktop.run(["wmctrl", "-i", "-a", hex(launcher)])  # a client window may cover the launcher
    time.sleep(1)
    shown = screen_text(screen_words(desktop))
    assert "已更新" in shown and "重新启动" in shown, f"the launcher says: {shown}"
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


def restarts_into_the_new_version(desktop, program, launcher, w4, lb):
    """The newer version with the windows back where they were."""
    asked = (w4.requests().count("/W4/"), lb.requests().count("/LB"))
    restart_now(desktop, program, launcher)
    assert "--restore=LB" in program.log(), program.log()[-2000:]
    desktop.wait_window(LB_CLIENT, timeout=60)
    wait_for("the LB page again", lambda: lb.requests().count("/LB") > asked[1], timeout=60)
    wait_for("the W4 icon again", lambda: len(desktop.tray_icons()) == 1, timeout=60)
    wait_for("the W4 page again", lambda: w4.requests().count("/W4/") > asked[0], timeout=60)
    assert not desktop.window_ids("^KelvraW4客户端$", visible=True), "the W4 window came back on the screen"


class ProgramOnDesktop:
    """The installed program on a desktop of its own (Xvfb, openbox, trayer), with a home in
    `work`/`name`; a failure leaves a screenshot and the program's log."""

    def __init__(self, work, name):
        self.work, self.name = work, name

    def __enter__(self):
        self.desktop = Desktop(tray=True)
        try:
            self.program = RunningProgram(self.desktop, self.work, self.name)
        except BaseException:
            self.desktop.close()
            raise
        return self.desktop, self.program

    def __exit__(self, kind, error, trace):
        if kind is not None:
            shot = Path(tempfile.gettempdir()) / f"tolvane-e2e-package-upgrade-{self.name}.png"
            self.desktop.screenshot(shot)
            print(f"screenshot: {shot}\n--- program log ---\n{self.program.log()[-4000:]}")
        self.program.close()
        self.desktop.close()


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="method_return"/>
    <allow receive_type="error"/> <allow receive_type="signal"/>
  </policy>
</busconfig>
"""


class SystemBus:
    """A system bus of the test's own at the usual address (/run/dbus, a tmpfs in the test's mount
    namespace: PackageKit clears its environment, so only the usual address reaches it), with
    polkit and PackageKit on it."""

    def __init__(self, work):
        self.log = work / "packagekit.log"
        self.processes = []

    def names(self):
        result = subprocess.run(["gdbus", "call", "--system", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
                                capture_output=True, text=True)
        return result.stdout

    def start(self, command, name, output=subprocess.DEVNULL):
        self.processes.append(subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT))
        wait_for(name, lambda: name in self.names(), timeout=30)

    def __enter__(self):
        # PackageKit refreshes nothing on a machine it thinks offline: a default route of the
        # namespace's own, over a pair of virtual devices that both stay in the namespace and lead
        # nowhere.
        run("ip", "link", "add", "tolvane-a", "type", "veth", "peer", "name", "tolvane-b")
        run("ip", "addr", "add", "10.199.9.1/24", "dev", "tolvane-a")
        run("ip", "link", "set", "tolvane-a", "up")
        run("ip", "link", "set", "tolvane-b", "up")
        run("ip", "route", "replace", "default", "via", "10.199.9.2", "dev", "tolvane-a")
        Path("/run/dbus").mkdir(exist_ok=True)
        run("mount", "-t", "tmpfs", "tmpfs", "/run/dbus")
        Path("/run/dbus/bus.conf").write_text(BUS_CONFIG)
        self.output = open(self.log, "w")
        try:
            self.processes.append(subprocess.Popen(["dbus-daemon", "--config-file=/run/dbus/bus.conf", "--nofork"],
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("the system bus", lambda: "org.freedesktop.DBus" in self.names(), timeout=30)
            self.start(["/usr/lib/polkit-1/polkitd", "--no-debug"], "org.freedesktop.PolicyKit1")
            self.start(["/usr/libexec/packagekitd", "--verbose"], "org.freedesktop.PackageKit", self.output)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, kind, error, trace):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        self.output.close()
        if kind is not None:
            print("--- PackageKit ---\n" + self.log.read_text(errors="replace")[-3000:])
        run("umount", "/run/dbus", check=False)


def new_version_of(package):
    return run("dpkg-deb", "-f", str(package), "Version").stdout.strip()


def update_through_packagekit(desktop, program, launcher, version):
    """The release note's newer version on the launcher's line; its box's "更新" hands the update to
    PackageKit, which installs the newer version while the program runs."""
    wait_for("the newer version to be found", lambda: "check: version" in program.log(), timeout=60)
    desktop.click(launcher, *NOTICE)
    box = desktop.wait_window("发现新版本 " + version)
    desktop.run(["xdotool", "windowactivate", "--sync", str(box)], check=False)
    desktop.run(["xdotool", "key", "Return"])  # the default button: 更新
    wait_for("the update to go to PackageKit", lambda: "handed to PackageKit" in program.log(), timeout=30)
    wait_for("PackageKit to install the newer version", lambda: "installed by PackageKit" in program.log()
             or "update failed" in program.log(), timeout=240)
    assert "installed by PackageKit" in program.log(), program.log()[-2000:]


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
        w4 = TestServer(2000, W4_PAGE)
        lb = TestServer(99, LB_PAGE)
        with ProgramOnDesktop(work, "apt-get") as (desktop, program):
            launcher = open_windows(desktop, program)
            upgrade(old, new, keys, work)
            restarts_into_the_new_version(desktop, program, launcher, w4, lb)
        w4.close()
        lb.close()
        assert SOURCE.exists() and KEYRING.exists(), "the upgrade lost the source"

        # The older version again, updated from the program through PackageKit.
        apt_get("install", "--allow-downgrades", str(Path(old).resolve()))
        assert installed_version() == old_version, "the older version could not be installed again"
        site = TestServer(18080, {NOTE: {"body": signed_note(new_version_of(new), keys / "release.pem"),
                                         "content_type": "application/json"}})
        with SystemBus(work), ProgramOnDesktop(work, "packagekit") as (desktop, program):
            launcher = desktop.wait_window(LAUNCHER, timeout=60)
            update_through_packagekit(desktop, program, launcher, new_version_of(new))
            restart_now(desktop, program, launcher)
        site.close()
        assert installed_version() == new_version_of(new), "PackageKit did not bring the newer version"

        apt_get("remove", "tolvane")
        assert not SOURCE.exists(), "removing the package left the apt source"
        assert not KEYRING.exists(), "removing the package left the keyring"
    finally:
        server.terminate()
        server.wait(timeout=5)
        if installed_version():
            apt_get("remove", "tolvane", check=False)


def upgrade(old, new, keys, work):
    """Nothing from a repository somebody else signed; the next version from the maker's."""
    old_version = installed_version()
    refused = apt_get("update", *ONLY_THE_MAKERS, check=False)
    assert "NO_PUBKEY" in refused.stdout + refused.stderr or refused.returncode != 0, refused.stdout
    apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
    assert installed_version() == old_version, "a repository signed with another key brought a version"

    # Signed with the maker's key: the next version comes with the system's update.
    publish(work / "apt", [old, new], keys / "archive-signing-key.gpg")
    apt_get("update", *ONLY_THE_MAKERS)
    apt_get("install", "--only-upgrade", "tolvane", *ONLY_THE_MAKERS)
    new_version = installed_version()
    assert new_version and new_version != old_version, f"still {new_version} after the upgrade"
    assert run("dpkg", "--compare-versions", new_version, "gt", old_version, check=False).returncode == 0


def in_namespaces():
    """The test itself, in network, process and mount namespaces of its own (unshare), and what it
    left of the machine's apt state."""
    before = machine_state()
    status = subprocess.run(["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc", sys.executable]
                            + sys.argv, env=dict(os.environ, TOLVANE_E2E_NAMESPACE="upgrade")).returncode
    left = changes(before, machine_state())
    if left:
        print("FAIL the_machine_keeps_its_apt_state: " + "; ".join(left))
        return 1
    print("PASS the_machine_keeps_its_apt_state")
    return status


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get("TOLVANE_E2E_NAMESPACE") != "upgrade":
        return in_namespaces()
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # In the test's mount namespace the maker's source is the only apt source, for PackageKit as
    # for apt-get: the machine's own sources are out of reach there anyway.
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/etc/apt/sources.list.d"], check=True)
    if Path("/etc/apt/sources.list").exists():
        subprocess.run(["mount", "--bind", "/dev/null", "/etc/apt/sources.list"], check=True)
    private_state()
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
