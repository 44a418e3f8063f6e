#!/usr/bin/python3
"""Stand-in desktop services on a private session bus for the comforts' tests: a
notification server, the portal's Inhibit, logind's Inhibit, and a listener for the
launcher-entry signal. Every call and signal is recorded as one JSON line in argv[1]."""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

record = open(sys.argv[1], "a", buffering=1)


def log(**entry):
    record.write(json.dumps(entry) + "\n")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
CONTROL = "app.korvane.StandIn"


class Notifications(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next_id = 1

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i",
                         out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        nid = int(replaces) or self.next_id
        self.next_id += 1
        log(call="Notify", id=nid, app=str(app), replaces=int(replaces), summary=str(summary),
            body=str(body), actions=[str(a) for a in actions],
            hints={str(k): str(v) for k, v in hints.items()})
        return nid

    @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.signal("org.freedesktop.Notifications", signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal("org.freedesktop.Notifications", signature="us")
    def ActivationToken(self, nid, token):
        pass

    # The user clicks a notification.
    @dbus.service.method(CONTROL, in_signature="us")
    def Invoke(self, nid, key):
        self.ActionInvoked(nid, key)

    # The same, on a server that hands out the focus with the click.
    @dbus.service.method(CONTROL, in_signature="uss")
    def InvokeWithToken(self, nid, key, token):
        self.ActivationToken(nid, token)
        self.ActionInvoked(nid, key)


class Request(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        log(call="Close", path=self.__dbus_object_path__)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.available = True
        self.count = 0

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         out_signature="o")
    def Inhibit(self, window, flags, options):
        if not self.available:
            raise dbus.exceptions.DBusException(
                "no inhibit here", name="org.freedesktop.DBus.Error.UnknownMethod")
        self.count += 1
        path = "/org/freedesktop/portal/desktop/request/1_1/t%d" % self.count
        Request(bus, path)
        log(call="Inhibit", window=str(window), flags=int(flags),
            reason=str(options.get("reason", "")), path=path)
        return dbus.ObjectPath(path)

    @dbus.service.method(CONTROL, in_signature="b")
    def SetPortalAvailable(self, available):
        self.available = bool(available)


class Login(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss",
                         out_signature="h")
    def Inhibit(self, what, who, why, mode):
        read_end, write_end = os.pipe()
        log(call="LogindInhibit", what=str(what), who=str(who), why=str(why), mode=str(mode))

        def hung_up(fd, condition):
            log(call="LogindReleased")
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_ERR, hung_up)
        handle = dbus.types.UnixFd(write_end)  # holds its own copy
        os.close(write_end)
        return handle


def on_update(uri, properties, path=None):
    log(signal="Update", path=str(path), uri=str(uri),
        progress=float(properties.get("progress", -1.0)),
        visible=bool(properties.get("progress-visible", False)))


objects = [Notifications(), Portal(), Login()]
names = [dbus.service.BusName(n, bus) for n in (
    "org.freedesktop.Notifications", "org.freedesktop.portal.Desktop", "org.freedesktop.login1")]
bus.add_signal_receiver(on_update, signal_name="Update",
                        dbus_interface="com.canonical.Unity.LauncherEntry", path_keyword="path")
log(ready=True)
GLib.MainLoop().run()
