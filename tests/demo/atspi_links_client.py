"""Reads the links host's pane over AT-SPI as a screen reader does: its links must be children
with the link role, named by their text, described by their target, inside the pane, and the
Press action of one must activate it. Exits non-zero, saying what was wrong, otherwise."""
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def pane():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "links_host":
            found = [app]
            while found:
                accessible = found.pop()
                if accessible.getRole() == pyatspi.ROLE_TEXT:
                    return accessible
                found += [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    return None


def wait_for(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    return condition()


def run():
    text = wait_for(pane)
    if text is None:
        failures.append("the links host shows no text pane over AT-SPI")
        return
    links = [text.getChildAtIndex(i) for i in range(text.childCount)]
    links = [link for link in links if link.getRole() == pyatspi.ROLE_LINK]
    check([(link.name, link.description) for link in links] ==
          [("src/main.cpp:42:7", "src/main.cpp"),
           ("https://example.org/a", "https://example.org/a")],
          f"the pane's links read {[(link.name, link.description) for link in links]}")
    area = text.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for link in links:
        box = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(box.width > 0 and area.x <= box.x and box.x + box.width <= area.x + area.width and
              area.y <= box.y and box.y + box.height <= area.y + area.height,
              f"the link {link.name!r} is at {box}, outside the pane at {area}")
    if not links:
        return
    action = links[0].queryAction()
    check([action.getName(i) for i in range(action.nActions)] == ["Press"],
          "the first link's actions are not Press")
    action.doAction(0)
    content = text.queryText()
    check(wait_for(lambda: "clicked src/main.cpp 42 7" in content.getText(0, -1)),
          "pressing the first link did not activate it")


def main():
    def step():
        try:
            run()
        except Exception as error:  # a dead bus or host reads as a failure, not a hang
            failures.append(f"{type(error).__name__}: {error}")
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(500, step)
    pyatspi.Registry.start()
    for failure in failures:
        print("AT-SPI links test:", failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
