"""A desktop for end-to-end tests: Xvfb, a window manager (openbox), a notification area
(trayer, an XEmbed tray; an Xfce panel whose status tray hosts StatusNotifierItems; or KDE Plasma's
shell with its default panel), the real Tolvane program in a program folder of its own, and
xdotool as the user."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import unquote

HERE = Path(__file__).resolve().parent
TEST_SERVER = HERE.parent / "support" / "testserver.py"


class Failure(AssertionError):
    pass


def end_processes(processes):
    """Ends each of `processes` (each the leader of a process group of its own) with its group,
    the last started first; killed when it does not end in 5 s."""
    for process in reversed(processes):
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for process in processes:
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)


def wait_for(what, predicate, timeout=15.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}")


# An Xfce panel along the bottom of the screen with nothing but its status tray, which hosts
# StatusNotifierItems (it is the session's watcher) and XEmbed icons alike.
STATUS_PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="icon-size" type="int" value="24"/>
    </property>
  </property>
</channel>
"""
STATUS_PANEL_HEIGHT = 32

# What a Plasma session tells the programs in it: kded5 loads the StatusNotifierItem watcher at
# its start only in a full KDE session, and Qt reads the desktop's settings (kdeglobals) there.
PLASMA_SESSION = {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5", "XDG_CURRENT_DESKTOP": "KDE"}
PLASMA_PANEL_HEIGHT = 44  # the default panel along the bottom of the screen


def column_runs(drawn, shortest):
    """The runs of drawn columns (`drawn` holds one truth value per screen column) that are at
    least `shortest` columns wide: (left, right) each, left to right."""
    runs, start = [], None
    for x, column in enumerate(list(drawn) + [False]):
        if column and start is None:
            start = x
        elif not column and start is not None:
            if x - start >= shortest:
                runs.append((start, x - 1))
            start = None
    return runs


class Desktop:
    """Xvfb + openbox + a notification area on a free display number: `tray` True (or "xembed")
    for trayer, "status-notifier" for an Xfce panel hosting StatusNotifierItems on a session bus
    of the desktop's own, "plasma" for KDE Plasma's shell and its panel on one, False for none."""

    def __init__(self, tray=True, framebuffer_dir=None):
        """With `framebuffer_dir`, Xvfb also keeps its screen there as a file (Xvfb_screen0, in
        XWD format), which can be read without asking the X server anything."""
        self.processes = []
        try:
            self._start(tray, framebuffer_dir)
        except BaseException:
            self.close()  # nothing of a desktop that did not come up outlives the test
            raise

    def _start(self, tray, framebuffer_dir):
        self.display = self._free_display()
        self.env = dict(os.environ, DISPLAY=f":{self.display}")
        self.env.pop("QT_QPA_PLATFORM", None)
        self._spawn(["Xvfb", f":{self.display}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"] +
                    (["-fbdir", str(framebuffer_dir)] if framebuffer_dir else []))
        wait_for("Xvfb", lambda: self.run(["xdpyinfo"], check=False).returncode == 0, timeout=20)
        # On a loaded machine the window manager sometimes gives up while it starts: start it
        # again when it has ended without taking over the screen.
        window_manager = self._spawn(["openbox"])

        def window_manager_runs():
            nonlocal window_manager
            if "_NET_SUPPORTING_WM_CHECK" in self.run(["xprop", "-root"]).stdout:
                return True
            if window_manager.poll() is not None:
                window_manager = self._spawn(["openbox"])
            return False

        wait_for("the window manager", window_manager_runs, timeout=30)
        if tray == "status-notifier":
            self.start_status_panel()
        elif tray == "plasma":
            self.start_plasma()
        elif tray:
            self._spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                         "--heighttype", "pixel", "--height", "32", "--SetDockType", "true", "--expand", "true"])
            wait_for("the notification area", self._tray_window)

    @staticmethod
    def _free_display():
        for number in range(90, 190):
            if not Path(f"/tmp/.X{number}-lock").exists() and not Path(f"/tmp/.X11-unix/X{number}").exists():
                return number
        raise Failure("no free X display")

    def _spawn(self, command, **kwargs):
        process = subprocess.Popen(command, env=kwargs.pop("env", self.env), stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{command} failed: {result.stderr.strip()}")
        return result

    def window_ids(self, pattern, by="name", visible=False):
        command = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + [f"--{by}", pattern]
        return [int(line) for line in self.run(command, check=False).stdout.split()]

    def wait_window(self, title, timeout=20):
        """The id of a mapped window whose title is exactly `title`."""
        pattern = "^" + "".join("\\" + c if c in "()[]{}.*+?^$|\\" else c for c in title) + "$"
        return wait_for(f"window '{title}'", lambda: next(iter(self.window_ids(pattern, visible=True)), None),
                        timeout=timeout)

    def is_viewable(self, window):
        return "IsViewable" in self.run(["xwininfo", "-id", str(window)], check=False).stdout

    def net_wm_state(self, window):
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False).stdout

    def geometry(self, window):
        values = {}
        for line in self.run(["xdotool", "getwindowgeometry", "--shell", str(window)]).stdout.split():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values

    def click(self, window, x, y, button=1, repeat=1):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        self.run(["xdotool", "windowraise", str(window)], check=False)
        time.sleep(0.2)
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)])
        time.sleep(0.15)
        self.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button)])

    def click_screen(self, x, y, repeat=1):
        self.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.15)
        self.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1"])

    def key(self, window, *keys):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        for key in keys:
            self.run(["xdotool", "key", "--clearmodifiers", key])
            time.sleep(0.2)

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "40", text])

    def _tray_window(self):
        """The panel that trayer puts its icons in."""
        return next(iter(self.window_ids("^panel$", by="name")), None)

    def tray_icons(self):
        """The icons that trayer holds: the named, mapped windows somewhere inside it."""
        tray = self._tray_window()
        if tray is None:
            return []
        icons = []
        tree = self.run(["xwininfo", "-tree", "-id", str(tray)], check=False).stdout
        for line in tree.splitlines()[1:]:
            line = line.strip()
            if line.startswith("0x") and "has no name" not in line:
                icon = int(line.split()[0], 16)
                if icon != tray and self.is_viewable(icon):
                    icons.append(icon)
        return icons

    def start_session_bus(self, **variables):
        """A session bus of the desktop's own for every program started after this, once; the
        services it starts on demand get `variables` in their environment."""
        if "DBUS_SESSION_BUS_ADDRESS" in self.env:
            return
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          env=dict(self.env, **variables), stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def bus_call(self, destination, path, method, *arguments):
        """A call on the desktop's session bus (dbus-send's arguments); its printed answer, or
        None when it failed."""
        result = self.run(["dbus-send", "--session", "--print-reply", f"--dest={destination}", path, method,
                           *arguments], check=False)
        return result.stdout if result.returncode == 0 else None

    def start_status_panel(self):
        """The Xfce panel (STATUS_PANEL_CONFIG) with its own settings store on the session bus;
        returns once its status tray hosts StatusNotifierItems. Called again after
        stop_status_panel(), it starts the panel anew."""
        if not hasattr(self, "panel_settings"):
            self.panel_settings = Path(tempfile.mkdtemp(prefix="tolvane-e2e-panel-"))
            channel = self.panel_settings / "xfce4" / "xfconf" / "xfce-perchannel-xml"
            channel.mkdir(parents=True)
            (channel / "xfce4-panel.xml").write_text(STATUS_PANEL_CONFIG)
        settings = {"XDG_CONFIG_HOME": str(self.panel_settings)}
        self.start_session_bus(**settings)
        self.status_panel = self._spawn(["xfce4-panel"], env=dict(self.env, **settings))
        wait_for("the panel's status tray", lambda: "boolean true" in (self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
            "string:org.kde.StatusNotifierWatcher", "string:IsStatusNotifierHostRegistered") or ""), timeout=30)

    def start_plasma(self):
        """KDE Plasma's shell (plasmashell) and kded5 with its StatusNotifierItem watcher, on a
        session bus of the desktop's own, with a home folder of their own: the shell's first start
        there lays out its default panel (the launcher, the task manager, the system tray with
        Plasma's own items, the clock) along the bottom of the screen. Every program started after
        this is in the Plasma session; returns once the panel's system tray hosts
        StatusNotifierItems. openbox stays the window manager (the panel needs no KWin)."""
        self.plasma_home = Path(tempfile.mkdtemp(prefix="tolvane-e2e-plasma-"))
        (self.plasma_home / "run").mkdir(mode=0o700)
        self.env.update(PLASMA_SESSION)
        # The services the shell starts on the bus (kglobalaccel5, kactivitymanagerd) share its
        # home.
        home = {"HOME": str(self.plasma_home), "XDG_RUNTIME_DIR": str(self.plasma_home / "run"),
                "QT_QPA_PLATFORM": "xcb"}
        self.start_session_bus(**home)
        self._spawn(["kded5"], env=dict(self.env, **home))
        wait_for("kded's StatusNotifierItem watcher", lambda: self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Peer.Ping"), timeout=60)
        self._spawn(["plasmashell", "--no-respawn"], env=dict(self.env, **home))
        wait_for("Plasma's system tray", lambda: "boolean true" in (self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
            "string:org.kde.StatusNotifierWatcher", "string:IsStatusNotifierHostRegistered") or ""), timeout=60)

    def stop_status_panel(self):
        os.killpg(self.status_panel.pid, signal.SIGTERM)
        self.status_panel.wait(timeout=10)
        wait_for("the panel's watcher to go", lambda: self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Peer.Ping") is None)

    def status_items(self):
        """The bus names of the StatusNotifierItems the panel's watcher knows."""
        answer = self.bus_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                               "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                               "string:RegisteredStatusNotifierItems") or ""
        return [line.split('"')[1].split("/")[0] for line in answer.splitlines() if line.strip().startswith("string")]

    def status_item_tip(self, item):
        """The title and text of an item's tool tip, as the panel reads them."""
        answer = self.bus_call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                               "string:org.kde.StatusNotifierItem", "string:ToolTip") or ""
        texts = re.findall(r'string "(.*?)"\n', answer, re.S)  # a text may have lines
        return texts[1:] if len(texts) >= 3 else []  # after the icon's name

    def status_panel_shot(self, height=STATUS_PANEL_HEIGHT):
        """The strip of the screen that a panel of `height` along its bottom takes: rows of
        "#RRGGBB", top to bottom."""
        shown = self.run(["import", "-window", "root", "-crop", f"1280x{height}+0+{800 - height}", "+repage",
                          "-depth", "8", "txt:-"]).stdout
        rows = [[None] * 1280 for _ in range(height)]
        for line in shown.splitlines()[1:]:
            place, _, rest = line.partition(":")
            x, y = (int(v) for v in place.split(","))
            rows[y][x] = next(word for word in rest.split() if word.startswith("#"))[:7]
        return rows

    def status_icons(self):
        """The icons on the panel: for each, (left, right) of its pixels in screen columns, left to
        right; the panel's own colour is what its first column shows."""
        rows = self.status_panel_shot()
        background = rows[STATUS_PANEL_HEIGHT // 2][0]
        return column_runs([any(row[x] != background for row in rows[2:-2]) for x in range(1280)], 8)

    def status_icon_colours(self, icon):
        """The colours of one icon's pixels on the panel ("#RRGGBB" each)."""
        rows = self.status_panel_shot()
        return [row[x] for row in rows for x in range(icon[0], icon[1] + 1)]

    def click_status_icon(self, icon, button=1, repeat=1):
        self.run(["xdotool", "mousemove", str((icon[0] + icon[1]) // 2), str(800 - STATUS_PANEL_HEIGHT // 2)])
        time.sleep(0.3)
        self.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button)])

    def start_notification_service(self):
        """A session bus with a notification service (dunst) on it, for every program started
        after this. A click on a notification is its default action."""
        config = Path(tempfile.mkdtemp(prefix="tolvane-e2e-dunst-")) / "dunstrc"
        config.write_text("[global]\n    mouse_left_click = do_action, close_current\n"
                          "    markup = full\n[urgency_normal]\n    timeout = 0\n")
        self.start_session_bus()
        self._spawn(["dunst", "-config", str(config)])
        wait_for("the notification service", lambda: "org.freedesktop.Notifications" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListNames"], check=False).stdout)
        shutil.rmtree(config.parent, ignore_errors=True)  # read once it serves

    def start_accessibility_bus(self):
        """A session bus with the accessibility bus (AT-SPI) on it, as a desktop session with a
        screen reader has, for this test and every program started after this; returns the
        session bus's address."""
        self.start_session_bus()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for("the accessibility bus", lambda: "unix:" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], check=False).stdout)
        return self.env["DBUS_SESSION_BUS_ADDRESS"]

    def notifications_shown(self):
        """The notification service's windows on the screen."""
        return self.window_ids("^Dunst$", by="class", visible=True)

    def screenshot(self, path, window="root"):
        self.run(["import", "-window", str(window), str(path)], check=False)

    def colour_at(self, window, x, y):
        """The colour of one pixel of a window, as "#RRGGBB"."""
        shown = self.run(["import", "-window", str(window), "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8",
                         "txt:-"]).stdout
        return next((word for word in shown.split() if word.startswith("#") and len(word) == 7), None)

    def text_lines(self, window):
        """The lines of the window as OCR reads them (Chinese and English), top to bottom: for
        each, its words as (text, left, top, width, height) at twice the window's size."""
        shot = Path(tempfile.mkdtemp(prefix="tolvane-e2e-ocr-")) / "window.png"
        try:
            # Twice the size reads better.
            self.run(["import", "-window", str(window), "-resize", "200%", str(shot)])
            table = self.run(["tesseract", str(shot), "-", "-l", "chi_sim+eng", "tsv"], check=False).stdout
        finally:
            shutil.rmtree(shot.parent, ignore_errors=True)
        lines = {}
        for row in table.splitlines()[1:]:
            cells = row.split("\t")
            if len(cells) == 12 and cells[11].strip():
                left, top, width, height = (int(v) for v in cells[6:10])
                lines.setdefault(tuple(cells[1:5]), []).append((cells[11].strip(), left, top, width, height))
        return list(lines.values())

    def find_text(self, window, text):
        """The middle of a line of the window that reads exactly `text` (Chinese and English, by
        OCR), relative to the window; None when no line does."""
        for words in self.text_lines(window):
            if "".join(word[0] for word in words) == text.replace(" ", ""):
                left = min(w[1] for w in words)
                right = max(w[1] + w[3] for w in words)
                top = min(w[2] for w in words)
                bottom = max(w[2] + w[4] for w in words)
                return (left + right) // 4, (top + bottom) // 4
        return None

    def close(self):
        end_processes(self.processes)
        for folder in ("panel_settings", "plasma_home"):
            if hasattr(self, folder):
                shutil.rmtree(getattr(self, folder), ignore_errors=True)


class TestServer:
    """tests/support/testserver.py on 127.0.0.1 (or `bind`) at a fixed port; with `tls` (a
    certificate and its key, see Certificates) also over HTTPS at `https_port` (0: any free port)."""

    def __init__(self, port, routes=None, lookup=None, bind="127.0.0.1", tls=None, https_port=0):
        self.dir = Path(tempfile.mkdtemp(prefix="tolvane-e2e-server-"))
        self.config = self.dir / "config.json"
        self.log = self.dir / "requests.log"
        self.set(routes or {}, lookup or {})
        command = ["python3", str(TEST_SERVER), "--port", str(port), "--config", str(self.config),
                   "--log", str(self.log), "--bind", bind]
        if tls:
            command += ["--tls-cert", str(tls[0]), "--tls-key", str(tls[1]), "--https-port", str(https_port)]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT"):
            raise Failure(f"test server on port {port} did not start")
        if tls:
            self.https_port = int(self.process.stdout.readline().split()[1])

    def set(self, routes, lookup=None):
        import json
        self.config.write_text(json.dumps({"routes": routes, "lookup": lookup or {}}), encoding="utf-8")

    def requests(self):
        """Every request target, from the program's fetches and its browser alike."""
        return [entry["target"] for entry in self.request_log()]

    def request_log(self):
        """Every request as a dict: target, agent (User-Agent), language (Accept-Language) and
        cookie (the Cookie header)."""
        if not self.log.exists():
            return []
        entries = []
        for line in self.log.read_text(encoding="utf-8").splitlines():
            if line:
                fields = (line.split("\t") + ["", "", ""])[:4]
                entries.append(dict(zip(("target", "agent", "language", "cookie"), fields)))
        return entries

    def browser_requests(self):
        """The request targets that came from the browser, not from the program's own fetch."""
        return [entry["target"] for entry in self.request_log() if entry["agent"] != "Tolvane"]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=5)
        shutil.rmtree(self.dir, ignore_errors=True)


class Certificates:
    """Certificates made with the openssl program in a folder of the test's own: an authority
    (a company's own, say) and the server certificates it issues or that sign themselves."""

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tolvane-e2e-certificates-"))
        self.authority = self.dir / "authority.pem"
        self._openssl("req", "-x509", *self._new_key("authority"), "-out", str(self.authority),
                      "-subj", "/CN=Tolvane e2e company authority",
                      "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
        self.issued = 0

    def _new_key(self, name):
        return ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-noenc", "-days", "2",
                "-keyout", str(self.dir / f"{name}.key")]

    def _openssl(self, *arguments):
        result = subprocess.run(["openssl", *arguments], capture_output=True, text=True, cwd=self.dir)
        if result.returncode != 0:
            raise Failure(f"openssl {' '.join(arguments)}: {result.stderr.strip()}")

    def server(self, names, self_signed=False):
        """A server certificate for `names` ("IP:127.0.0.1"): (certificate file, key file)."""
        self.issued += 1
        name = f"server-{self.issued}"
        signer = [] if self_signed else ["-CA", str(self.authority), "-CAkey", str(self.dir / "authority.key")]
        self._openssl("req", "-x509", *signer, *self._new_key(name), "-out", str(self.dir / f"{name}.pem"),
                      "-subj", f"/CN=Tolvane e2e server {self.issued}", "-addext", f"subjectAltName={names}",
                      "-addext", "basicConstraints=critical,CA:FALSE")
        return self.dir / f"{name}.pem", self.dir / f"{name}.key"

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def screen_words(desktop):
    """The words on the screen as tesseract reads them (Simplified Chinese): a list of
    (text, x, y, width, height) in screen pixels, in reading order."""
    shot = Path(tempfile.mkdtemp(prefix="tolvane-e2e-ocr-")) / "screen.png"
    try:
        desktop.screenshot(shot)
        # In grey and twice the size, white text on a coloured button is read as well.
        desktop.run(["convert", str(shot), "-colorspace", "Gray", "-resize", "200%", str(shot)])
        result = subprocess.run(["tesseract", str(shot), "-", "-l", "chi_sim", "tsv"], capture_output=True,
                                text=True, timeout=120, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    finally:
        shutil.rmtree(shot.parent, ignore_errors=True)
    words = []
    for line in result.stdout.splitlines()[1:]:
        fields = line.split("\t")
        if len(fields) == 12 and fields[11].strip():
            words.append((fields[11].strip(), *(int(value) // 2 for value in fields[6:10])))
    return words


def screen_text(words):
    """What the words of screen_words() say, without spaces (tesseract spaces Chinese
    characters apart)."""
    return "".join(word[0] for word in words)


def wait_for_screen(desktop, text, timeout=60):
    """Waits until tesseract reads `text` (or each of several texts, in one reading) on the
    screen; returns the words of that reading. A reading that misses a character is followed
    by another."""
    texts = (text,) if isinstance(text, str) else tuple(text)

    def read():
        words = screen_words(desktop)
        shown = screen_text(words)
        return words if all(part in shown for part in texts) else None

    return wait_for(" and ".join(f"'{part}'" for part in texts) + " on the screen", read, timeout=timeout,
                    interval=1)


def find_in(words, text):
    """The middle of `text` among the words of screen_words(), or None."""
    for start in range(len(words)):
        joined = ""
        for end in range(start, len(words)):
            joined += words[end][0]
            if len(joined) > 2 * len(text):
                break
            if text in joined:
                run = words[start:end + 1]
                left, right = min(w[1] for w in run), max(w[1] + w[3] for w in run)
                top, bottom = min(w[2] for w in run), max(w[2] + w[4] for w in run)
                return (left + right) // 2, (top + bottom) // 2
    return None


def program_folder(built_program, files=None):
    """A program folder of its own with the built program, its fallback page and `files` (name:
    bytes) beside it; returns the folder and the program in it."""
    folder = Path(tempfile.mkdtemp(prefix="tolvane-e2e-program-"))
    built = Path(built_program)
    shutil.copy2(built, folder / built.name)
    shutil.copy2(built.parent / "index.htm", folder / "index.htm")
    for name, content in (files or {}).items():
        (folder / name).write_bytes(content)
    return folder, folder / built.name


class Program:
    """The real program, copied with its fallback page into a program folder of its own, started
    with `arguments`; `config_files` are put into the user's configuration folders first."""

    def __init__(self, desktop, built_program, files=None, arguments=(), env=None, config_files=None):
        self.desktop = desktop
        self.folder, self.executable = program_folder(built_program, files)
        self.env = dict(desktop.env, HOME=str(self.folder / "home"), XDG_RUNTIME_DIR=str(self.folder / "run"))
        self.env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)  # the program decides about the sandbox itself
        self.env.update(env or {})
        (self.folder / "run").mkdir(mode=0o700)
        for relative, content in (config_files or {}).items():  # in place before the start
            path = self.config_file(relative)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)
        self.output = open(self.folder / "program.log", "w")
        self.copies = []
        self.process = self.start_copy(arguments)

    def start_copy(self, arguments=()):
        """One more copy of the program from this folder, for the same user and home."""
        copy = self.desktop._spawn([str(self.executable), *arguments], env=self.env, stdout=self.output,
                                   stderr=subprocess.STDOUT)
        self.copies.append(copy)
        return copy

    def restart(self, arguments=()):
        """Starts the program again once it has ended."""
        if self.running():
            raise Failure("the program is still running")
        self.process = self.start_copy(arguments)

    def config_file(self, relative):
        """A file of the user's configuration folders (~/.config/...)."""
        return self.folder / "home" / ".config" / relative

    def file(self, name):
        path = self.folder / name
        return path.read_bytes() if path.exists() else None

    def running(self):
        return self.process.poll() is None

    def renderers(self):
        """The browser engine's renderer processes of the running copy: QtWebEngineProcess with
        --type=renderer, or forked by the engine's zygote (whose command line such a child keeps)."""
        children = {}
        commands = {}
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit():
                    commands[int(entry.name)] = (entry / "cmdline").read_bytes().split(b"\0")
                    status = (entry / "status").read_text()
                    parent = int(status.split("PPid:")[1].split()[0])
                    children.setdefault(parent, []).append(int(entry.name))
            except (OSError, IndexError, ValueError):
                pass
        found, pending = [], list(children.get(self.process.pid, []))
        while pending:
            pid = pending.pop()
            pending.extend(children.get(pid, []))
            command = commands.get(pid, [])
            if not command or not command[0].endswith(b"QtWebEngineProcess"):
                continue
            parent = next((p for p, kids in children.items() if pid in kids), None)
            if b"--type=renderer" in command or b"--type=zygote" in commands.get(parent, []):
                found.append(pid)
        return sorted(found)

    def log(self):
        self.output.flush()
        return (self.folder / "program.log").read_text(errors="replace")

    def close(self):
        for copy in self.copies:
            if copy.poll() is None:
                copy.kill()
                copy.wait(timeout=5)
        self.output.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class SystemUser:
    """An ordinary user made for one test, with a home folder; removed with it afterwards."""

    def __init__(self):
        self.name = f"tolvane-e2e-{os.getpid()}"
        subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", self.name], check=True)
        self.home = Path(os.path.expanduser(f"~{self.name}"))
        self.runtime = Path(tempfile.mkdtemp(prefix="tolvane-e2e-run-"))
        shutil.chown(self.runtime, self.name, self.name)

    def processes(self):
        uid = self.home.stat().st_uid
        pids = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and entry.stat().st_uid == uid:
                    pids.append(int(entry.name))
            except OSError:
                pass
        return pids

    def close(self):
        # What the user's session started (a session bus the program asked for, the browser
        # engine's helpers) ends with it; a user who still runs a process cannot be removed.
        deadline = time.monotonic() + 15
        while True:
            for pid in self.processes():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            removed = subprocess.run(["userdel", "--remove", self.name], capture_output=True, text=True)
            if removed.returncode in (0, 12) or time.monotonic() > deadline:  # 12: no mail spool
                break
            time.sleep(0.2)
        shutil.rmtree(self.runtime, ignore_errors=True)


class InstalledProgram:
    """An installed command (a path, or a list of the command and its arguments) started by
    `user` on the desktop, with an environment of its own as a desktop session would give it."""

    def __init__(self, desktop, command, user):
        self.output_path = Path(tempfile.mkdtemp(prefix="tolvane-e2e-log-")) / "program.log"
        self.output = open(self.output_path, "w")
        env = {"HOME": str(user.home), "USER": user.name, "LOGNAME": user.name, "PATH": "/usr/bin:/bin",
               "DISPLAY": desktop.env["DISPLAY"], "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": str(user.runtime)}
        self.process = desktop._spawn(["runuser", "-u", user.name, "--", "env", "-i"] +
                                      [f"{key}={value}" for key, value in env.items()] +
                                      ([command] if isinstance(command, str) else list(command)),
                                      stdout=self.output, stderr=subprocess.STDOUT)

    def running(self):
        return self.process.poll() is None

    def log(self):
        self.output.flush()
        return self.output_path.read_text(errors="replace")

    def close(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=5)
        self.output.close()
        shutil.rmtree(self.output_path.parent, ignore_errors=True)


LAUNCHER = "Kelvra软件Tolvane(著名软件品牌)"
W4_LABEL = (208 + 56, 352 + 52)  # the middle of the W4 label, over its button


W4_CLIENT = "KelvraW4客户端"
W4_ADDRESS = {"ip-W4.txt": b"127.0.0.1\r\n"}  # the address file of a W4 system on this machine
W4_PAGE = {"/W4/": {"status": 200, "body": "<html><body>W4 系统</body></html>",
                    "content_type": "text/html; charset=utf-8"}}


# A W4 page that does what /W4/order asks, asking every 0.5 s: it sets the count `badge`, and
# shows the message {id, title, body} once for each new id; a click on it is reported to
# /W4/report as "clicked=ID".
ORDERED_PAGE = """<html><body>W4 消息
<script>
const report = what => fetch("/W4/report?" + what, {cache: "no-store"});
let done = 0;
setInterval(async () => {
  const order = await (await fetch("/W4/order", {cache: "no-store"})).json();
  if (order.badge !== undefined) navigator.setAppBadge(order.badge);
  if (!order.id || order.id <= done) return;
  done = order.id;
  await Notification.requestPermission();
  const note = new Notification(order.title, {body: order.body});
  note.onclick = () => report("clicked=" + order.id);
}, 500);
</script></body></html>"""


def ordered_routes(order, page=ORDERED_PAGE):
    """The W4 system's routes for `page` that reads its `order` at /W4/order and reports to
    /W4/report."""
    return {"/W4/": {"body": page, "content_type": "text/html; charset=utf-8"},
            "/W4/report": {"body": ""},
            "/W4/order": {"body": json.dumps(order), "content_type": "application/json"}}


def reports(system):
    """What the page reported to /W4/report, in order."""
    return [unquote(t.partition("?")[2]) for t in system.requests() if t.startswith("/W4/report")]


def start_with_w4_system(desktop, program_path, cleanup, files=None, routes=None, tls=None, env=None):
    """A W4 system on 127.0.0.1:2000 answering `routes` (a plain page by default), over HTTPS as
    well with `tls`, and the program with `files` in its folder and `env` in its environment;
    returns the system's server, the program and the launcher."""
    system = TestServer(2000, routes or W4_PAGE, tls=tls)
    cleanup(system)
    program = Program(desktop, program_path, files, env=env)
    cleanup(program)
    return system, program, desktop.wait_window(LAUNCHER)


def open_w4_window(desktop, launcher):
    """Clicks the W4 label as a user would; returns the client window."""
    desktop.click(launcher, *W4_LABEL)
    return desktop.wait_window(W4_CLIENT)


def enter_w4_address(desktop, client, address):
    """服务器设置 > KelvraBizmo服务器 with the keyboard, the address typed in, and Yes to the
    close question, so that the window reloads with it."""
    desktop.key(client, "alt", "Right", "Down", "Return")  # Alt opens the menu bar
    box = desktop.wait_window("192.168.0.10")
    desktop.key(box, "ctrl+a")
    desktop.type(address)
    desktop.key(box, "Return")
    question = desktop.wait_window("关闭窗口")
    desktop.key(question, "Return")  # Yes


OFFICE_ADDRESS = "10.199.0.1"  # a server in the office: not loopback, so not a secure context


def in_office_network():
    """Runs this test script again in network and process namespaces of its own, where
    OFFICE_ADDRESS is an address of this machine; returns in the new namespaces. Nothing outside
    them is reached, and the test's ports and program copies are its own."""
    if os.environ.get("TOLVANE_E2E_OFFICE") != OFFICE_ADDRESS:
        os.execvpe("unshare", ["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
                               sys.executable] + sys.argv, dict(os.environ, TOLVANE_E2E_OFFICE=OFFICE_ADDRESS))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "addr", "add", OFFICE_ADDRESS + "/32", "dev", "lo"], check=True)


def run(test, program_path, tray=True):
    """Runs one scenario on a fresh desktop (with the notification area `tray`, see Desktop);
    prints a closing line that ctest shows."""
    desktop = Desktop(tray)
    cleanups = []
    try:
        test(desktop, program_path, cleanups.append)
        print(f"PASS {test.__name__}")
        return 0
    except Exception as error:  # report every failure the same way
        shot = Path(tempfile.gettempdir()) / f"tolvane-e2e-{test.__name__}.png"
        desktop.screenshot(shot)
        print(f"FAIL {test.__name__}: {error} (screenshot: {shot})")
        for item in cleanups:
            if isinstance(item, (Program, InstalledProgram)):
                print("--- program output ---\n" + item.log()[-4000:])
        return 1
    finally:
        for item in reversed(cleanups):
            item.close()
        desktop.close()
