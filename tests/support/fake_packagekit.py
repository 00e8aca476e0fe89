"""A small stand-in for PackageKit on the session bus, with its D-Bus interface: CreateTransaction,
and on each transaction SetHints, RefreshCache, Resolve and UpdatePackages, with the signals
Package, ErrorCode, Finished and the Percentage property's changes.

    fake_packagekit.py MODE      MODE: update (a newer tolvane, installed), current (no newer
                                 version), refused (the update is refused, as when the user
                                 cancels the password)

UpdatePackages fails unless it is asked for the resolved package from trusted sources only.
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.PackageKit"
TRANSACTION = "org.freedesktop.PackageKit.Transaction"
NEWER = "tolvane;0.2.0;amd64;kelvra"
ONLY_TRUSTED = 1 << 1
EXIT_SUCCESS, EXIT_FAILED = 1, 2


class Transaction(dbus.service.Object):
    def __init__(self, bus, path, mode):
        super().__init__(bus, path)
        self.mode = mode

    def finish(self, steps):
        """Runs `steps` (callables) one after the other from the main loop, as the daemon would."""
        def next_step():
            if steps:
                steps.pop(0)()
                return True
            return False
        GLib.timeout_add(20, next_step)

    def percentage(self, value):
        self.PropertiesChanged(TRANSACTION, {"Percentage": dbus.UInt32(value)}, [])

    @dbus.service.method(TRANSACTION, in_signature="as")
    def SetHints(self, hints):
        pass

    @dbus.service.method(TRANSACTION, in_signature="b")
    def RefreshCache(self, force):
        self.finish([lambda: self.percentage(50), lambda: self.Finished(EXIT_SUCCESS, 10)])

    @dbus.service.method(TRANSACTION, in_signature="tas")
    def Resolve(self, filters, packages):
        steps = []
        if self.mode != "current" and list(packages) == ["tolvane"]:
            steps.append(lambda: self.Package(2, NEWER, "Kelvra Tolvane"))
        steps.append(lambda: self.Finished(EXIT_SUCCESS, 10))
        self.finish(steps)

    @dbus.service.method(TRANSACTION, in_signature="tas")
    def UpdatePackages(self, flags, ids):
        if self.mode == "refused":
            self.finish([lambda: self.ErrorCode(4, "未获授权：用户取消了密码输入"),
                         lambda: self.Finished(EXIT_FAILED, 10)])
        elif flags != ONLY_TRUSTED or list(ids) != [NEWER]:
            self.finish([lambda: self.ErrorCode(1, f"unexpected update {flags} {list(ids)}"),
                         lambda: self.Finished(EXIT_FAILED, 10)])
        else:
            self.finish([lambda: self.percentage(45), lambda: self.percentage(101),
                         lambda: self.Finished(EXIT_SUCCESS, 10)])

    @dbus.service.signal(TRANSACTION, signature="uss")
    def Package(self, info, package_id, summary):
        pass

    @dbus.service.signal(TRANSACTION, signature="us")
    def ErrorCode(self, code, details):
        pass

    @dbus.service.signal(TRANSACTION, signature="uu")
    def Finished(self, exit, runtime):
        pass

    @dbus.service.signal("org.freedesktop.DBus.Properties", signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class PackageKit(dbus.service.Object):
    def __init__(self, bus, mode):
        super().__init__(bus, "/org/freedesktop/PackageKit")
        self.bus, self.mode, self.count, self.transactions = bus, mode, 0, []

    @dbus.service.method(SERVICE, out_signature="o")
    def CreateTransaction(self):
        self.count += 1
        path = f"/{self.count}_fake"
        self.transactions.append(Transaction(self.bus, path, self.mode))
        return dbus.ObjectPath(path)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = PackageKit(bus, sys.argv[1])
    name = dbus.service.BusName(SERVICE, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
