#!/usr/bin/python3
"""A record from the home screen to the notes screen, driven as a screen reader drives the program:
controls found by their accessible names, pressed and toggled through their actions, in the real
390 by 844 window of a virtual X server. On the way it checks what assistive tools rely on: the main
window is a frame named by its title; the keypad's "Value out of range" pop-up, its text and its
Dismiss button can be found and the pop-up dismissed by name; the inspection-method drop-down
carries its value as its own text; the "Larger Brush" switch flips through its action; the drawing
is a canvas. Screenshots of each step go into the output folder.

Needs the shared accessibility tools (atspi.py and desktop-session, with Debian's xvfb, dbus,
at-spi2-core, python3-pyatspi and imagemagick):

    ../shared/tools/desktop-session /usr/bin/python3 scripts/accessibility-journey.py \\
        build/test/bin/orlantic [TOOLS_FOLDER] [OUTPUT_FOLDER]

TOOLS_FOLDER defaults to ../shared/tools beside the repository, OUTPUT_FOLDER to a new temporary
folder. Exits non-zero when a check fails.
"""
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    tools = sys.argv[2] if len(sys.argv) > 2 else os.path.join(REPOSITORY, "..", "shared", "tools")
    output = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="orlantic-accessibility-")
    os.makedirs(output, exist_ok=True)
    sys.path.insert(0, tools)
    import atspi
    import pyatspi

    failures = []

    def check(condition, what):
        print(("ok     " if condition else "FAILED ") + what)
        if not condition:
            failures.append(what)

    def key(symbol):
        pyatspi.Registry.generateKeyboardEvent(symbol, None, pyatspi.KEY_SYM)
        time.sleep(0.3)

    down, enter = 0xFF54, 0xFF0D

    def choose_first(name):
        # No action selects a list item: open the list, then the keyboard picks.
        app.find(name, "combo box").queryAction().doAction(0)
        time.sleep(0.6)
        key(down)
        key(enter)

    def press_keys(*names):
        for name in names:
            app.click(name, "push button")

    def shot(name):
        app.screenshot(os.path.join(output, name + ".png"))

    def gone(name, role, timeout=3.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                node = app.find(name, role, timeout=0.2, prefix_ok=False)
                if not node.getState().contains(pyatspi.STATE_SHOWING):
                    return True
            except LookupError:
                return True
            time.sleep(0.2)
        return False

    data = tempfile.mkdtemp(prefix="orlantic-data-")
    with open(os.path.join(REPOSITORY, "assets", "settings.xml"), encoding="utf-8") as delivered:
        settings = delivered.read().replace("<Inspector></Inspector>", "<Inspector>Dana Reyes</Inspector>")
    with open(os.path.join(data, "settings.xml"), "w", encoding="utf-8") as written:
        written.write(settings)

    app = atspi.launch([binary, "--data-dir", data])
    try:
        time.sleep(2)
        window = app.root.getChildAtIndex(0)
        check(atspi._role(window) == "frame" and atspi._name(window) == "Orlantic - HOME",
              "the main window is a frame named by its title")
        shot("01-home")

        app.click("New inspection", "push button")
        time.sleep(1)
        app.type_into("Job Number", "J-100", "text")
        choose_first("Weather")
        app.click("Continue to Pole Info", "push button")
        time.sleep(1)
        app.type_into("Location", "Line 4 at the creek", "text")
        app.type_into("Pole #", "P-100", "text")
        for name in ("Species", "Orig Treat", "Class", "Height"):
            choose_first(name)
        app.click("Date Set Date", "push button")
        time.sleep(1)
        press_keys("7", "5", "Accept")  # the year starts at "19"
        time.sleep(0.5)

        app.click("Circumference ", "push button")
        time.sleep(1)
        press_keys("1", "2", "3", "4")
        time.sleep(0.5)
        warning = app.find("Value out of range", timeout=3)
        check(warning.getState().contains(pyatspi.STATE_SHOWING), "the out-of-range pop-up is found by its name")
        check(atspi._role(app.find("Value out of range", "label")) == "label", "and its text")
        shot("02-out-of-range")
        app.click("Dismiss", "push button")
        check(gone("Value out of range", atspi._role(warning)), "Dismiss, found by its name, closes the pop-up")
        check(gone("Accept", "push button"), "and the value that raised it goes with it (no Accept)")
        press_keys("4", "0", "Accept")
        time.sleep(0.5)

        methods = app.find("Inspection method", "combo box")
        methods.queryAction().doAction(0)  # ShowMenu
        time.sleep(0.8)
        key(down)
        key(enter)
        time.sleep(0.5)
        check(app.text("Inspection method", "combo box") == "Visual",
              "the inspection-method drop-down carries its value as its own text")
        shot("03-pole")

        app.click("Continue to Notes", "push button")
        time.sleep(1.5)
        # Warnings the inspector may continue past (the circumference check, at least,
        # on a device without the reference table).
        for step in range(3):
            shown = [n for n in atspi._walk(app.root) if atspi._role(n) == "dialog"
                     and n.getState().contains(pyatspi.STATE_SHOWING)]
            if not shown:
                break
            print("       dialog: " + atspi._name(shown[0]))
            shot(f"04-dialog-{step + 1}")
            app.click("Dismiss", "push button")
            time.sleep(1)
        check(atspi._name(app.root.getChildAtIndex(0)) == "Orlantic - NOTES", "the notes screen is shown")

        brush = app.find("Larger Brush", "check box")
        names = [brush.queryAction().getName(i) for i in range(brush.queryAction().nActions)]
        check("Toggle" in names, "the brush switch offers its toggle action")
        app.click("Larger Brush", "check box")
        check(brush.getState().contains(pyatspi.STATE_CHECKED), "toggled on by its action")
        app.click("Larger Brush", "check box")
        check(not brush.getState().contains(pyatspi.STATE_CHECKED), "and off again")
        check(atspi._role(app.find("Decay diagram")) == "canvas", "the drawing is a canvas")
        shot("05-notes")
    finally:
        app.close()
        shutil.rmtree(data, ignore_errors=True)

    print(f"screenshots in {output}")
    print("PASSED" if not failures else f"FAILED: {len(failures)} check(s)")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
