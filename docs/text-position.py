"""Prints where a text is shown on the screen, as "x y" of its middle character, asking the
application's text panes over AT-SPI as a screen reader would.
Usage: text-position.py APPLICATION TEXT"""
import sys

import pyatspi


def panes(accessible):
    if accessible.getRole() == pyatspi.ROLE_TEXT:
        yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from panes(child)


def main(application, text):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != application:
            continue
        for pane in panes(app):
            content = pane.queryText()
            start = content.getText(0, -1).find(text)
            if start < 0:
                continue
            x, y, width, height = content.getCharacterExtents(start + len(text) // 2,
                                                              pyatspi.DESKTOP_COORDS)
            if width > 0 and height > 0:
                print(x + width // 2, y + height // 2)
                return 0
    print(f"text-position: {text!r} is not shown by {application}", file=sys.stderr)
    return 1


sys.exit(main(*sys.argv[1:]))
