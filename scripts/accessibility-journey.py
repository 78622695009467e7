#!/usr/bin/python3
"""A record from the home screen to the notes screen and on through the circumference calculator (with
the tests' decay table) and construction, completed; then the GPS test (a receiver on a pseudo-terminal),
the FILE screen (a backup and a report of the record saved through the file picker) and the timesheet,
driven as a screen reader drives the program:
controls found by their accessible names, pressed and toggled through their actions, in the real
390 by 844 window of a virtual X server. On the way it checks what assistive tools rely on: the main
window is a frame named by its title; the keypad's "Value out of range" pop-up, its text and its
Dismiss button can be found and the pop-up dismissed by name; the inspection-method drop-down
carries its value as its own text; the "Larger Brush" switch flips through its action; the drawing
is a canvas; the calculator's cross-section is an image and the GPS test's sky plot and signal bars
are charts, each described by what it draws; lines that show data are heard with it. Screenshots of
each step go into the output folder.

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

from journey_support import DOWN, ENTER, ESCAPE, REPOSITORY, Steps, arguments, data_folder


def main():
    parsed = arguments(__doc__, "orlantic-accessibility-")
    if parsed is None:
        return 2
    binary, output = parsed
    import atspi
    import pyatspi

    steps = Steps(output)
    check, key, choose_first, press_keys, shot = steps.check, steps.key, steps.choose_first, steps.press_keys, steps.shot
    failures = steps.failures
    down, enter, escape = DOWN, ENTER, ESCAPE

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

    data = data_folder()

    # The calculator with the tests' decay table, installed beside the program for the journey.
    table = os.path.join(os.path.dirname(binary), "reference-data", "decay-v1.csv")
    installed_table = not os.path.exists(table)
    if installed_table:
        os.makedirs(os.path.dirname(table), exist_ok=True)
        shutil.copyfile(os.path.join(REPOSITORY, "tests", "Calculators", "fixtures", "decay-v1.csv"), table)
    # A receiver on a pseudo-terminal as COM1 (ttyS0), repeating a fix.
    import pty
    import threading
    master, slave = pty.openpty()
    devices = tempfile.mkdtemp(prefix="orlantic-dev-")
    os.symlink(os.ttyname(slave), os.path.join(devices, "ttyS0"))
    receiving = threading.Event()

    def sentence(body):
        checksum = 0
        for byte in body.encode("ascii"):
            checksum ^= byte
        return f"${body}*{checksum:02X}\r\n".encode("ascii")

    def receiver():
        # A fix at the computer's time (the program refuses fixes far from its clock),
        # five satellites in view of which three are used.
        while not receiving.is_set():
            now = time.gmtime()
            clock, date = time.strftime("%H%M%S", now), time.strftime("%d%m%y", now)
            sentences = (sentence(f"GPGGA,{clock},4807.038,N,01131.000,E,1,03,0.9,545.4,M,46.9,M,,")
                         + sentence(f"GPRMC,{clock},A,4807.038,N,01131.000,E,022.4,084.4,{date},003.1,W")
                         + sentence("GPGSA,A,3,04,05,09,,,,,,,,,,2.5,1.3,2.1")
                         + sentence("GPGSV,2,1,05,04,40,083,46,05,25,147,38,09,70,290,42,12,10,020,21")
                         + sentence("GPGSV,2,2,05,17,05,200,"))
            try:
                os.write(master, sentences)
            except OSError:
                return
            time.sleep(1)

    threading.Thread(target=receiver, daemon=True).start()
    settings_path = os.path.join(data, "settings.xml")
    with open(settings_path, encoding="utf-8") as written:
        text = written.read()
    import re
    for field, value in (("GpsEnabled", "true"), ("GpsComPort", "COM1")):
        text = re.sub(f"<{field}>[^<]*</{field}>", f"<{field}>{value}</{field}>", text)
    with open(settings_path, "w", encoding="utf-8") as written:
        written.write(text)
    os.environ["ORLANTIC_SERIAL_DEVICE_DIR"] = devices

    app = steps.app = atspi.launch([binary, "--data-dir", data])
    try:
        time.sleep(2)
        window = app.root.getChildAtIndex(0)
        check(atspi._role(window) == "frame" and atspi._name(window) == "Orlantic - HOME",
              "the main window is a frame named by its title")
        shot("01-home")

        steps.start_record()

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

        def dismiss_shown_dialog():
            # A message on screen is printed and dismissed; False when none is shown.
            shown = [n for n in atspi._walk(app.root) if atspi._role(n) == "dialog"
                     and n.getState().contains(pyatspi.STATE_SHOWING)]
            if not shown:
                return False
            texts = [atspi._name(n) for n in atspi._walk(shown[0]) if atspi._role(n) == "label"]
            print("       dialog: " + atspi._name(shown[0]) + " | " + " | ".join(texts))
            app.click("Dismiss", "push button")
            time.sleep(1)
            return True

        def step(name, body):
            # One part of the journey; a part that cannot go on is a failure, and the
            # next part starts again from the home screen.
            try:
                body()
            except Exception as error:  # noqa: BLE001 - any failure of a part is reported
                check(False, f"{name}: {error}")
                for _ in range(3):
                    key(escape)

        def inside(inner, outer):
            a, b = inner.queryComponent().getExtents(0), outer.queryComponent().getExtents(0)
            return (a.x >= b.x and a.y >= b.y and a.x + a.width <= b.x + b.width
                    and a.y + a.height <= b.y + b.height)

        def calculator():
            app.click("Back to Pole Info", "push button")
            time.sleep(1.5)
            app.click("Eff Circ calculator", "push button")
            time.sleep(1.5)
            dialog = app.find("Circumference Calculator", "dialog")
            for name in ("Add Area", "Commit", "Dismiss"):
                check(inside(app.find(name, "push button"), dialog),
                      f"the calculator's {name} lies inside its dialog as it opens")
            check(inside(dialog, app.root.getChildAtIndex(0)), "the calculator lies inside the window")
            picture = app.find("Pole cross-section")
            print("       cross-section: " + atspi._role(picture) + ", " + picture.description)
            check(atspi._role(picture) == "image" and picture.description.startswith("The pole's cross-section"),
                  "the cross-section is an image described by the areas it draws")
            shot("06-calculator")
            app.click("Dismiss", "push button")
            time.sleep(1)

        def construction():
            node = app.find("Construction ", "push button")
            node.queryAction().doAction(0)
            time.sleep(1.5)
            shot("07-construction")
            key(escape)
            time.sleep(1)

        def save_record():
            # The record is completed, so that the report has something to export.
            app.click("Continue to Notes", "push button")
            time.sleep(1.5)
            for _ in range(3):
                if not dismiss_shown_dialog():
                    break
            app.click("Finished - save inspection", "push button")
            time.sleep(2)
            while dismiss_shown_dialog():
                pass
            shot("07-saved")
            check(atspi._name(app.root.getChildAtIndex(0)) == "Orlantic - HOME", "the completed record leads home")
            count = atspi._name(app.find("Records:", "label", timeout=2))
            check(count.split() == ["Records:", "1"], f"and the home screen counts it ({count})")

        def gps_test():
            app.click("Settings", "push button")
            time.sleep(1.5)
            app.click("GPS diagnostics", "push button")
            time.sleep(1.5)
            app.click("Start GPS diagnostics", "push button")
            deadline = time.time() + 15
            # A line that shows data is heard by its name with the data as its description.
            while time.time() < deadline and not all(
                    part in app.find("GPS test details", "label").description
                    for part in ("Status: 3D", "Satellites used: 3 | In view: 5")):
                time.sleep(0.5)
            time.sleep(1)  # the pictures follow the same snapshot
            shot("08-gps-test")
            details = app.find("GPS test details", "label").description
            print("       details: " + details.replace("\n", " / "))
            check("Latitude: 48.11730" in details and "Satellites used: 3 | In view: 5" in details,
                  "the GPS test reads the receiver on the pseudo-terminal")
            check("$GPGSV" in app.find("NMEA log", "label").description,
                  "the GPS test's NMEA log is heard with what it shows")
            expected = {"Satellite sky plot": "5 satellites in view, 3 used",
                        "Satellite signal bars": "5 satellites in view, 3 used, strongest signal 46 dB-Hz"}
            for name, description in expected.items():
                chart = app.find(name)
                print(f"       {name}: " + atspi._role(chart) + ", " + chart.description)
                check(atspi._role(chart) == "chart" and chart.description == description,
                      f"the {name} is a chart described by its satellites")
            app.click("Stop GPS diagnostics", "push button")
            time.sleep(1)
            key(escape)
            time.sleep(1)
            check(app.find("Report Layout", "push button") is not None, "the settings page offers Report Layout")
            app.click("Back to Home", "push button")
            time.sleep(1.5)

        def through_picker(tile, file_name, shot_name, confirm=None):
            app.click(tile, "push button")
            time.sleep(2)
            if confirm is not None:
                # A choice comes before the picker: its continue control is a picture
                # on the handheld layout and a button on the others.
                title, controls = confirm
                app.find(title, "dialog")
                shot(shot_name + "-choice")
                pressed = steps.press_first_found(controls, 0.5)
                check(pressed is not None, f"the {title} dialog is continued by its control ({' or '.join(controls)})")
                time.sleep(2)
            shot(shot_name + "-picker")
            app.type_into("File name", os.path.join(files, file_name), "text")
            app.click("Save", "push button")
            time.sleep(4)
            shot(shot_name + "-done")
            for _ in range(3):
                if not dismiss_shown_dialog():
                    break

        def file_screen():
            app.click("File", "push button")
            time.sleep(1.5)
            through_picker("Backup", "journey.veskbackup", "09-backup")
            check(os.path.exists(os.path.join(files, "journey.veskbackup")), "the backup was saved through the picker")
            through_picker("PDF reports", "journey.pdf", "10-report",
                           ("Export PDF Records", ("Start PDF export", "Continue")))
            check(os.path.exists(os.path.join(files, "journey.pdf")), "the report was saved through the picker")

        def timesheet():
            app.click("Time Sheet", "push button")
            time.sleep(1.5)
            app.click("Week Ending calendar", "push button")
            time.sleep(1)
            check(app.find("Week Ending days") is not None, "the week-ending calendar is in the accessibility tree")
            shot("11-timesheet-calendar")
            key(escape)
            time.sleep(0.5)
            shot("12-timesheet")

        files = tempfile.mkdtemp(prefix="orlantic-files-")
        for name, body in (("calculator", calculator), ("construction", construction), ("save", save_record),
                           ("GPS test", gps_test),
                           ("FILE", file_screen), ("timesheet", timesheet)):
            step(name, body)
    finally:
        app.close()
        receiving.set()
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(devices, ignore_errors=True)
        if installed_table:
            os.remove(table)

    print(f"screenshots in {output}")
    print("PASSED" if not failures else f"FAILED: {len(failures)} check(s)")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
