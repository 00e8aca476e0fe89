"""A Wayland session for end-to-end tests: sway running headless as an ordinary user the test
makes (wlroots compositors refuse root), with a session bus of its own, swaybar hosting
StatusNotifierItems in its tray, a notification service the test drives, and the real Tolvane
program started by that user on Qt's Wayland platform. Everything the session starts runs as that
user; the test reads the compositor through its IPC (swaymsg) and types with wtype."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

from e2e_desktop import Failure, SystemUser, end_processes, program_folder, wait_for

HERE = Path(__file__).resolve().parent
NOTIFICATION_SERVICE = HERE / "wayland_notification_service.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with its D-Bus and GLib bindings

SWAY_CONFIG = """output HEADLESS-1 resolution 1280x800
# An activation with a token focuses the window (by default sway only marks it urgent).
focus_on_window_activation focus
# A window the compositor maps takes no focus by itself: only an activation gives it.
no_focus [title="{no_focus}"]
bar {{
    position bottom
    tray_output *
}}
"""


class WaylandSession:
    """sway + swaybar + a notification service on a session bus, as a new user; windows whose
    title matches `no_focus` do not take the focus when they appear."""

    def __init__(self, no_focus):
        self.processes = []
        self.user = SystemUser()
        try:
            self._start(no_focus)
        except BaseException:
            self.close()
            raise

    def _start(self, no_focus):
        self.home = self.user.home
        config = self.home / ".config" / "sway" / "config"
        config.parent.mkdir(parents=True)
        config.write_text(SWAY_CONFIG.format(no_focus=no_focus))
        self.notifications = Path(tempfile.mkdtemp(prefix="tolvane-e2e-notifications-"))
        for path in (self.home / ".config", config.parent, config, self.notifications):
            shutil.chown(path, self.user.name, self.user.name)
        self.env = {"HOME": str(self.home), "USER": self.user.name, "LOGNAME": self.user.name,
                    "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": str(self.user.runtime)}
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.spawn([SYSTEM_PYTHON, str(NOTIFICATION_SERVICE), str(self.notifications)])
        wait_for("the notification service", lambda: "org.freedesktop.Notifications" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListNames"], check=False).stdout)
        self.spawn(["sway"], env={"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                                  "WLR_RENDERER": "pixman"})
        socket = wait_for("the compositor", lambda: next(self.user.runtime.glob("sway-ipc.*.sock"), None), timeout=20)
        self.env["SWAYSOCK"] = str(socket)
        self.env["WAYLAND_DISPLAY"] = wait_for("its display", lambda: next(
            (p.name for p in self.user.runtime.glob("wayland-*") if not p.name.endswith(".lock")), None))
        wait_for("swaybar's tray", lambda: "boolean true" in (self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
            "string:org.kde.StatusNotifierWatcher", "string:IsStatusNotifierHostRegistered") or ""), timeout=20)

    def _as_user(self, command, env):
        return ["runuser", "-u", self.user.name, "--", "env", "-i"] + \
            [f"{key}={value}" for key, value in dict(self.env, **(env or {})).items()] + list(command)

    def spawn(self, command, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        process = subprocess.Popen(self._as_user(command, env), stdout=stdout, stderr=stderr, start_new_session=True)
        self.processes.append(process)
        return process

    def run(self, command, env=None, check=True):
        result = subprocess.run(self._as_user(command, env), capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise Failure(f"{command} failed: {result.stderr.strip()}")
        return result

    def bus_call(self, destination, path, method, *arguments):
        result = self.run(["dbus-send", "--session", "--print-reply", f"--dest={destination}", path, method,
                           *arguments], check=False)
        return result.stdout if result.returncode == 0 else None

    def status_items(self):
        """The bus names of the StatusNotifierItems the bar's watcher knows."""
        answer = self.bus_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                               "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                               "string:RegisteredStatusNotifierItems") or ""
        return [line.split('"')[1].split("/")[0] for line in answer.splitlines() if line.strip().startswith("string")]

    def windows(self):
        """The compositor's windows: name, shell ("xdg_shell" native, "xwayland" otherwise),
        focused, urgent, and the place on the screen."""
        tree = json.loads(self.run(["swaymsg", "-r", "-t", "get_tree"]).stdout)
        found, pending = [], [tree]
        while pending:
            node = pending.pop()
            pending.extend(node.get("nodes", []) + node.get("floating_nodes", []))
            if node.get("pid") is not None:
                found.append(node)
        return found

    def window(self, title):
        """The one window named `title`, or None."""
        named = [w for w in self.windows() if w.get("name") == title]
        return named[0] if len(named) == 1 else None

    def focused(self):
        return next((w.get("name") for w in self.windows() if w.get("focused")), None)

    def command(self, title, command):
        """A command of the compositor's for the window named `title`."""
        window = self.window(title)
        if window is None:
            raise Failure(f"no window {title}")
        self.run(["swaymsg", f"[con_id={window['id']}] {command}"])

    def focus(self, title):
        self.command(title, "focus")
        wait_for(f"{title} focused", lambda: self.focused() == title)

    def close_window(self, title):
        self.command(title, "kill")

    def key(self, key):
        # The headless seat has a keyboard only while wtype's virtual one is there: the window
        # takes it up before the key comes.
        self.run(["wtype", "-s", "500", "-k", key])

    def activation_token(self, peer):
        """A token the compositor hands out (what a panel, a launcher or a notification service
        asks for before it hands one to a program), through `peer` (tests/support/wayland_peer)."""
        token = self.run([peer, "token"]).stdout.strip()
        if not token:
            raise Failure("the compositor gave no activation token")
        return token

    def notification(self, body, timeout=30):
        """The id of the notification with `body` the service was asked to show, once it was."""
        def shown():
            for path in self.notifications.glob("shown-*"):
                if path.read_text().splitlines()[1:2] == [body]:
                    return int(path.name.split("-")[1])
            return None
        return wait_for(f"the notification {body}", shown, timeout=timeout)

    def click_notification(self, notification, token=None):
        """The service says the user clicked `notification`: first the token for the window it
        brings forward (when given), then the click."""
        order = self.notifications / "click.tmp"
        order.write_text(f"{notification} {token or ''}\n")
        shutil.chown(order, self.user.name, self.user.name)
        order.rename(self.notifications / "click")

    def screenshot(self, path):
        self.run(["grim", str(path)], check=False)

    def close(self):
        end_processes(self.processes)
        self.user.close()
        shutil.rmtree(getattr(self, "notifications", ""), ignore_errors=True)


class WaylandProgram:
    """The real program in a program folder of the session's user, with `files` beside it, started
    by that user on Qt's Wayland platform; later copies from the same folder with start_copy()."""

    def __init__(self, session, built_program, files=None, arguments=()):
        self.session = session
        self.folder, self.executable = program_folder(built_program, files)
        for path in [self.folder, *self.folder.iterdir()]:
            shutil.chown(path, session.user.name, session.user.name)
        self.output = open(self.folder / "program.log", "w")
        self.process = self.start_copy(arguments)

    def start_copy(self, arguments=(), env=None):
        return self.session.spawn([str(self.executable), *arguments], env=dict({"QT_QPA_PLATFORM": "wayland"}, **(env or {})),
                                  stdout=self.output, stderr=subprocess.STDOUT)

    def running(self):
        return self.process.poll() is None

    def log(self):
        self.output.flush()
        return (self.folder / "program.log").read_text(errors="replace")

    def close(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=5)
        self.output.close()
        shutil.rmtree(self.folder, ignore_errors=True)
