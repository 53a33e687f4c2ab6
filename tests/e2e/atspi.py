"""Finds a widget of the running program by its role and name through the accessibility bus
(AT-SPI over D-Bus), as a screen reader does, and prints where it is on the screen.

    atspi.py ROLE NAME [ROW_NAME]

prints "X Y WIDTH HEIGHT" and, when it is checked, "checked", of the first showing widget of
the program "tankwarden" with that role (as AT-SPI names it: "push button", "cell", "label")
and that name. With ROW_NAME, only widgets in the same table row as the cell named ROW_NAME
count. Exits with status 1 when none is showing yet, so a caller can wait for it.

Needs the session bus (DBUS_SESSION_BUS_ADDRESS) and the program started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Pop-up menus are not in the tree (Qt leaves them out).
"""
import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
STATE_CHECKED, STATE_SHOWING = 4, 25
SCREEN = dbus.UInt32(0)


def connect():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    return dbus.bus.BusConnection(launcher.GetAddress(dbus_interface="org.a11y.Bus"))


class Node:
    def __init__(self, bus, name, path):
        self.proxy = bus.get_object(name, path, introspect=False)
        self.bus = bus

    def prop(self, name):
        return self.proxy.Get(ACCESSIBLE, name, dbus_interface="org.freedesktop.DBus.Properties")

    def children(self):
        return [Node(self.bus, str(n), str(p))
                for n, p in self.proxy.GetChildren(dbus_interface=ACCESSIBLE)]

    def role(self):
        return str(self.proxy.GetRoleName(dbus_interface=ACCESSIBLE))

    def has_state(self, state):
        words = self.proxy.GetState(dbus_interface=ACCESSIBLE)
        return bool(int(words[state // 32]) & (1 << (state % 32)))

    def extents(self):
        return tuple(int(v) for v in self.proxy.GetExtents(SCREEN, dbus_interface=COMPONENT))


def walk(node):
    yield node
    for child in node.children():
        yield from walk(child)


def showing(nodes, role, name):
    for node in nodes:
        if node.role() == role and str(node.prop("Name")) == name and node.has_state(STATE_SHOWING):
            yield node


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    role, name = argv[1], argv[2]
    bus = connect()
    registry = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    apps = [a for a in registry.children() if str(a.prop("Name")) == "tankwarden"]
    nodes = [n for app in apps for n in walk(app)]
    found = list(showing(nodes, role, name))
    if len(argv) == 4:
        rows = [c.extents() for c in showing(nodes, "cell", argv[3])]
        found = [n for n in found for (_, y, _, h) in rows
                 if y <= n.extents()[1] + n.extents()[3] // 2 < y + h]
    if not found:
        return 1
    print(*found[0].extents(), *(["checked"] if found[0].has_state(STATE_CHECKED) else []))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except dbus.exceptions.DBusException as failure:
        # the program or the bus not (or no longer) there: nothing found yet
        print(failure.get_dbus_message(), file=sys.stderr)
        sys.exit(1)
