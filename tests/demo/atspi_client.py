"""Reads the demo as a screen reader does, over AT-SPI, while listening for its events, and
makes one choice in its drop-down by the keyboard and one by the mouse: each must write one
line. Exits non-zero, saying what was wrong, when anything reads otherwise."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def find_all(accessible, predicate):
    found = [accessible] if predicate(accessible) else []
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            found += find_all(child, predicate)
    return found


def find(accessible, predicate):
    found = find_all(accessible, predicate)
    return found[0] if found else None


def demo():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "console_demo":
            return app
    return None


def window(app, title):
    return find(app, lambda a: a.name == title and a.getRole() in
                (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW))


def pane_text(console):
    pane = find(console, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.childCount > 0)
    return pane.queryText().getText(0, -1)


def centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return str(box.x + box.width // 2), str(box.y + box.height // 2)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def wait_for(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    return condition()


def choose(app, combo, item_name, by_mouse):
    xdotool("mousemove", *centre(combo))
    xdotool("click", "1")
    item = wait_for(lambda: find(combo, lambda a: a.name == item_name and a.getRole() ==
                                 pyatspi.ROLE_LIST_ITEM and
                                 a.getState().contains(pyatspi.STATE_SHOWING)))
    if by_mouse:
        xdotool("mousemove", *centre(item))
        xdotool("click", "1")
    else:
        # The list opens on the current item, if any; Home goes to the first.
        xdotool("key", "Home")
        for _ in range([c.name for c in find_all(combo, lambda a: a.getRole() ==
                                                  pyatspi.ROLE_LIST_ITEM)].index(item_name)):
            xdotool("key", "Down")
        xdotool("key", "Return")


def run():
    app = wait_for(lambda: demo() is not None and window(demo(), "First Console") and demo())
    if not app:
        failures.append("the demo does not show its first console over AT-SPI")
        return
    main = window(app, "Console Demo")
    console = window(app, "First Console")
    check(main is not None, "the window \"Console Demo\" has neither the frame nor the window role")

    buttons = find_all(console, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    check(len(buttons) > 10, f"the console shows {len(buttons)} buttons")
    for button in buttons:
        check(button.name != "" and button.name == button.description,
              f"a button is named {button.name!r}, its hint is {button.description!r}")
    check(any(b.name == "Enter" for b in buttons), "no button is named \"Enter\"")
    pane = find(console, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.childCount > 0)
    check(pane is not None and pane.name == "First Console",
          f"the pane is named {pane.name if pane else None!r}, not \"First Console\"")

    combo = find(main, lambda a: a.getRole() == pyatspi.ROLE_COMBO_BOX)
    for item_name, by_mouse in (("coffee", False), ("water", True)):
        before = pane_text(console)
        choose(app, combo, item_name, by_mouse)
        expected = before + item_name + "\n"
        wait_for(lambda: pane_text(console) != before)
        time.sleep(1)  # a second line, if any, arrives by now
        how = "the mouse" if by_mouse else "the keyboard"
        check(pane_text(console) == expected,
              f"choosing {item_name} by {how} wrote {pane_text(console)[len(before):]!r}")


def main():
    # A listener makes the application deliver its events, and keys through the bus.
    pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed",
                                           "object:text-changed", "focus:", "window:")

    def step():
        try:
            run()
        except Exception as error:  # a dead bus or demo reads as a failure, not a hang
            failures.append(f"{type(error).__name__}: {error}")
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(500, step)
    pyatspi.Registry.start()
    for failure in failures:
        print("AT-SPI test:", failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
