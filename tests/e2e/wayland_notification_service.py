"""A notification service on the session bus (org.freedesktop.Notifications) that a test drives:
each notification it is asked to show leaves a file shown-ID in FOLDER; a file `click` holding
"ID TOKEN" makes it say that the user clicked notification ID, as a desktop's service does: the
signal ActivationToken with TOKEN (when there is one) just before ActionInvoked."""

import sys
from pathlib import Path

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, folder):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.folder = folder
        self.last = 0
        GLib.timeout_add(100, self.poll)

    @dbus.service.method(INTERFACE, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        (self.folder / f"shown-{self.last}").write_text(f"{summary}\n{body}\n")
        return self.last

    @dbus.service.method(INTERFACE, in_signature="u")
    def CloseNotification(self, notification):
        self.NotificationClosed(notification, 3)

    @dbus.service.method(INTERFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("test", "Tolvane", "1", "1.2")

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, notification, reason):
        pass

    @dbus.service.signal(INTERFACE, signature="us")
    def ActivationToken(self, notification, token):
        pass

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notification, action):
        pass

    def poll(self):
        order = self.folder / "click"
        if order.exists():
            notification, _, token = order.read_text().strip().partition(" ")
            order.unlink()
            if token:
                self.ActivationToken(int(notification), token)
            self.ActionInvoked(int(notification), "default")
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus)
    Service(bus, Path(sys.argv[1]))
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
