#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a running program the way a screen reader does: through the AT-SPI bus, with pyatspi.

Started by tst_atspi with the program's process id. It looks for the program on the AT-SPI desktop,
listens for accessible-name changes, walks the program's tree and writes one JSON line per finding on
standard output:

  {"tree": [{"path": [0, 0, 1], "role": "label", "name": "...", "description": "...", ...}, ...]}
  {"nameChange": {"path": [0, 0, 1], "role": "label", "name": "...", "anyData": "..." or null, ...}}
  {"error": "..."}

A path is the list of child indexes from the program's application object down to the control, as Qt's
accessibility interfaces number them. A name change names its control by that path and carries the name
read back from the program when the event arrived, and what the event itself carried (anyData, null when
that was not a text; anyDataType says what it was). The probe ends when its standard input is closed or
its time is up.

Every question to the program is answered from the program's event loop, which a waiting test turns only
every few milliseconds: the probe asks as little as it can. It does not walk into the menu bar, and it
knows a control in an event by its object path from the tree.
"""

import argparse
import json
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as error:
    print(json.dumps({"error": "python3-pyatspi is not usable (tools/deps.sh installs it): %s" % error}), flush=True)
    sys.exit(2)

NAME_CHANGE = "object:property-change:accessible-name"
# Far more than the main window holds; a tree that goes on past these is not the one looked for.
MAX_DEPTH = 12
MAX_NODES = 500


def emit(finding):
    sys.stdout.write(json.dumps(finding) + "\n")
    sys.stdout.flush()


def answer(question):
    """The program's answer, or None when it gave none (the control may be gone)."""
    try:
        return question()
    except GLib.GError:
        return None


def walk(application):
    """Every node below the application object, breadth first, with its path; menus left out."""
    nodes = []
    pending = [(application, [])]
    while pending and len(nodes) < MAX_NODES:
        accessible, path = pending.pop(0)
        role = answer(accessible.get_role)
        states = answer(accessible.get_state_set)
        nodes.append({
            "path": path,
            "objectPath": accessible.path,
            "role": answer(accessible.get_role_name),
            "name": answer(accessible.get_name),
            "description": answer(accessible.get_description),
            "showing": bool(states and states.contains(Atspi.StateType.SHOWING)),
        })
        if len(path) >= MAX_DEPTH or role == Atspi.Role.MENU_BAR:
            continue
        for index in range(answer(accessible.get_child_count) or 0):
            child = answer(lambda: accessible.get_child_at_index(index))
            if child is not None:
                pending.append((child, path + [index]))
    return nodes


def path_of(accessible):
    """Child indexes from the application object down to the accessible, asked of the program."""
    path = []
    node = accessible
    for _ in range(MAX_DEPTH + 1):
        if answer(node.get_role) == Atspi.Role.APPLICATION:
            return path
        parent = answer(node.get_parent)
        index = answer(node.get_index_in_parent)
        if parent is None or index is None:
            return None
        path.insert(0, index)
        node = parent
    return None


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = answer(lambda: desktop.get_child_at_index(index))
        if application is not None and answer(application.get_process_id) == pid:
            return application
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pid", type=int, required=True, help="the program's process id")
    parser.add_argument("--timeout", type=float, default=600.0, help="seconds before the probe gives up")
    arguments = parser.parse_args()

    loop = GLib.MainLoop()
    found = {"application": None, "nodes": {}}
    exit_code = [0]

    # Events are taken in order and told afterwards: a question to the program lets the library hand on
    # further events meanwhile, which would otherwise be told before the one being asked about.
    arrived = []

    def name_changed(event):
        arrived.append((event.source, event.any_data))
        if len(arrived) == 1:
            GLib.idle_add(tell_name_changes)

    def tell_name_changes():
        while arrived:
            source, any_data = arrived[0]
            if found["application"] is not None and source is not None and \
                    answer(source.get_process_id) == arguments.pid:
                node = found["nodes"].get(source.path)
                emit({
                    "nameChange": {
                        "path": node["path"] if node else path_of(source),
                        "objectPath": source.path,
                        "role": node["role"] if node else answer(source.get_role_name),
                        "name": answer(source.get_name),
                        "anyData": any_data if isinstance(any_data, str) else None,
                        "anyDataType": type(any_data).__name__,
                    }
                })
            arrived.pop(0)
        return False

    def look_for_application():
        application = find_application(arguments.pid)
        if application is None:
            return True
        # Listening only now: Qt asks the registry for the listeners once, and only then listens for new
        # ones; a program on the desktop has done both. The registry tells the program of the listener
        # before it answers, and the program takes that in before the questions below, so that no change
        # after the tree is written goes unsent.
        pyatspi.Registry.registerEventListener(name_changed, NAME_CHANGE)
        # Every name read afresh from the program, never from the library's cache.
        application.set_cache_mask(Atspi.Cache.NONE)
        tree = walk(application)
        found["nodes"] = {node["objectPath"]: node for node in tree}
        found["application"] = application
        emit({"tree": tree})
        return False

    def stdin_closed(*_):
        loop.quit()
        return False

    def time_is_up():
        if found["application"] is None:
            emit({"error": "no application with process id %d on the AT-SPI desktop" % arguments.pid})
        else:
            emit({"error": "the probe's time is up"})
        exit_code[0] = 1
        loop.quit()
        return False

    if look_for_application():
        GLib.timeout_add(100, look_for_application)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stdin_closed)
    GLib.timeout_add(int(arguments.timeout * 1000), time_is_up)
    loop.run()
    if found["application"] is not None:
        pyatspi.Registry.deregisterEventListener(name_changed, NAME_CHANGE)
    return exit_code[0]


if __name__ == "__main__":
    sys.exit(main())
