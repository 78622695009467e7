#!/usr/bin/python3
"""One record saved, then every file picker of the FILE screen opened and read as a screen reader reads
it, in the real 390 by 844 window of a virtual X server: a backup, the same backup again (the question
before a file is replaced), a backup with the wrong extension, a backup into a read-only folder, a PDF
report, an Excel workbook, a GeoPackage and a restore of the first backup. While each picker is open its
whole accessibility tree is walked several times (names, roles, states, parents, and the cells of its
lists and tables by row and column), which is what a screen reader does as a folder loads. In the
restore's picker a backup is chosen by typing its name, by a tap and by the arrow keys, and every
selection and focus event of its list and of its hidden detail view must name the entry chosen.

Needs the shared accessibility tools (atspi.py and desktop-session, with Debian's xvfb, dbus,
at-spi2-core, python3-pyatspi and imagemagick):

    ../shared/tools/desktop-session /usr/bin/python3 scripts/picker-journey.py \\
        build/test/bin/orlantic [TOOLS_FOLDER] [OUTPUT_FOLDER]

TOOLS_FOLDER defaults to ../shared/tools beside the repository, OUTPUT_FOLDER to a new temporary
folder. Exits 0 when every step passed, 1 when a check failed, 3 when the program died on the way.
"""
import os
import shutil
import sys
import tempfile
import time

from journey_support import DOWN, ESCAPE, Steps, arguments, data_folder

UP = 0xFF52


class Died(Exception):
    pass


def main():
    parsed = arguments(__doc__, "orlantic-pickers-")
    if parsed is None:
        return 2
    binary, output = parsed
    import atspi
    import pyatspi

    steps = Steps(output)
    check, key, choose_first = steps.check, steps.key, steps.choose_first
    failures = steps.failures
    escape = ESCAPE

    def alive():
        if app.proc.poll() is not None:
            raise Died(f"the program ended with {app.proc.returncode}")

    def shot(name):
        try:
            steps.shot(name)
        except Exception as error:  # noqa: BLE001 - a missing picture is no failure of the program
            print(f"       no screenshot {name}: {error}")

    def shown_dialogs():
        return [n for n in atspi._walk(app.root) if atspi._role(n) == "dialog"
                and n.getState().contains(pyatspi.STATE_SHOWING)]

    def dismiss_shown_dialog(buttons=("Dismiss", "OK", "Close")):
        # A message on screen is printed and dismissed; False when none is shown.
        alive()
        shown = shown_dialogs()
        if not shown:
            return False
        texts = [atspi._name(n) for n in atspi._walk(shown[0]) if atspi._role(n) == "label"]
        print("       dialog: " + atspi._name(shown[0]) + " | " + " | ".join(texts))
        if steps.press_first_found(buttons, 0.3):
            time.sleep(1)
            return True
        key(escape)
        time.sleep(1)
        return True

    def read_tree(node, depth=0):
        # What a screen reader asks of every node: its name, role, state,
        # description and parent, and of a table every cell by row and column.
        count = 0
        try:
            node.name, node.getRoleName(), node.getState(), node.description
            node.parent
            node.getIndexInParent()
        except Exception:
            pass
        try:
            table = node.queryTable()
        except Exception:
            table = None
        if table is not None:
            try:
                rows, columns = table.nRows, table.nColumns
                for row in range(min(rows, 60)):
                    for column in range(columns):
                        cell = table.getAccessibleAt(row, column)
                        if cell is not None:
                            cell.name, cell.getState(), cell.parent
                            count += 1
            except Exception:
                pass
        try:
            children = node.childCount
        except Exception:
            return count
        for i in range(min(children, 400)):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None and depth < 60:
                count += 1 + read_tree(child, depth + 1)
        return count

    def read_picker(title, times=5):
        picker = app.find(title, "dialog", timeout=10)
        seen = 0
        for _ in range(times):
            alive()
            seen = max(seen, read_tree(picker))
            time.sleep(0.3)
        print(f"       {title}: {seen} nodes read")
        return picker

    # The entries a selection or focus event names, as a screen reader hears them.
    told = []

    def heard(event):
        try:
            if event.detail1 == 1 and atspi._role(event.source) in ("list item", "table cell"):
                told.append((event.type, atspi._name(event.source), atspi._role(event.source)))
        except Exception:  # noqa: BLE001 - an event whose source is gone names nothing
            pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:selected", "object:state-changed:focused")

    def drain():
        # The events of the last second and a half, which arrive as the main loop runs.
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.time() + 1.5
        while time.time() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.02)
        events = list(told)
        told.clear()
        return events

    def hear(what, chosen):
        events = drain()
        wrong = [event for event in events if event[1] != chosen]
        check(events and not wrong, f"{what}: the events name {chosen}" + (f", not {wrong}" if wrong else ""))

    def choose_by_name_tap_and_keys():
        # The restore's picker lists a-first, b-second, c-third and journey.veskbackup.
        drain()
        app.type_into("File name", "a-first.veskbackup", "text")
        hear("a backup's name typed", "a-first.veskbackup")
        place = app.find("b-second.veskbackup", "list item").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(place.x + place.width // 2, place.y + place.height // 2, "b1c")
        hear("a backup tapped", "b-second.veskbackup")
        key(DOWN)
        hear("the next backup by the down key", "c-third.veskbackup")
        key(UP)
        hear("the backup before by the up key", "b-second.veskbackup")

    def through_picker(tile, title, file_name, shot_name, before=(), button="Save", after=(), choose=None):
        alive()
        app.click(tile, "push button")
        time.sleep(1.5)
        for control in before:
            # A choice before the picker, continued by its control.
            steps.press_first_found(control, 1.5)
            time.sleep(1.5)
        read_picker(title)
        shot(shot_name + "-picker")
        if choose is not None:
            alive()
            choose()
        alive()
        app.type_into("File name", file_name, "text")
        time.sleep(0.5)
        read_picker(title, times=2)
        app.click(button, "push button")
        time.sleep(1.5)
        for answer in after:
            alive()
            shot(shot_name + "-question")
            app.click(answer, "push button")
            time.sleep(1.5)
        deadline = time.time() + 30
        while time.time() < deadline:
            alive()
            if dismiss_shown_dialog():
                break
            time.sleep(0.5)
        shot(shot_name + "-done")
        while dismiss_shown_dialog():
            pass

    data = data_folder()
    files = tempfile.mkdtemp(prefix="orlantic-files-")
    locked = os.path.join(files, "read-only")
    os.makedirs(locked)
    # A folder with the program's temporaries in it, as an export cut off leaves them.
    for name in ("report-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}.pdf",
                 "journey.veskbackup.{3F2504E0-4F89-41D3-9A0C-0305E82C3302}.tmp"):
        with open(os.path.join(files, name), "w", encoding="utf-8") as left:
            left.write("left behind")
    os.chmod(locked, 0o555)

    app = steps.app = atspi.launch([binary, "--data-dir", data])
    died = None
    try:
        time.sleep(2)
        # One record, completed and saved.
        steps.start_record()
        app.click("Circumference ", "push button")
        time.sleep(1)
        for name in ("4", "0", "Accept"):
            app.click(name, "push button")
        time.sleep(0.5)
        choose_first("Inspection method")
        time.sleep(0.5)
        app.click("Continue to Notes", "push button")
        time.sleep(1.5)
        for _ in range(3):
            if not dismiss_shown_dialog():
                break
        app.click("Finished - save inspection", "push button")
        time.sleep(2)
        while dismiss_shown_dialog():
            pass
        count = atspi._name(app.find("Records:", "label", timeout=5))
        check(count.split() == ["Records:", "1"], f"one record saved ({count})")

        app.click("File", "push button")
        time.sleep(1.5)
        backup = os.path.join(files, "journey.veskbackup")
        through_picker("Backup", "Save database backup", backup, "01-backup")
        check(os.path.exists(backup), "the backup was saved through the picker")
        through_picker("Backup", "Save database backup", backup, "02-overwrite", after=("Yes",))
        through_picker("Backup", "Save database backup", os.path.join(files, "journey.txt"), "03-extension")
        check(not os.path.exists(os.path.join(files, "journey.txt")), "a backup with the wrong extension is refused")
        through_picker("Backup", "Save database backup", os.path.join(locked, "journey.veskbackup"), "04-read-only")
        through_picker("PDF reports", "Save inspection report", os.path.join(files, "journey.pdf"), "05-pdf",
                       before=(("Start PDF export", "Continue"),))
        check(os.path.exists(os.path.join(files, "journey.pdf")), "the report was saved through the picker")
        through_picker("Export Excel", "Export Excel workbook", os.path.join(files, "journey.xlsx"), "06-excel")
        check(os.path.exists(os.path.join(files, "journey.xlsx")), "the workbook was saved through the picker")
        through_picker("Export GeoPackage", "Export GeoPackage", os.path.join(files, "journey.gpkg"), "07-gpkg")
        check(os.path.exists(os.path.join(files, "journey.gpkg")), "the GeoPackage was saved through the picker")
        for name in ("a-first", "b-second", "c-third"):
            shutil.copyfile(backup, os.path.join(files, name + ".veskbackup"))
        through_picker("Restore", "Select ZUNO VESK backup", backup, "08-restore", before=(("Continue",),),
                       button="Open", choose=choose_by_name_tap_and_keys)
        alive()
        check(True, "the program is still running after every picker")
    except Died as error:
        died = str(error)
        check(False, died)
    except Exception as error:  # noqa: BLE001 - any failure of a step is reported
        if app.proc.poll() is not None:
            died = f"the program ended with {app.proc.returncode}"
        import traceback
        traceback.print_exc()
        check(False, f"{error!r}" + (f" ({died})" if died else ""))
    finally:
        app.close()
        os.chmod(locked, 0o755)
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(files, ignore_errors=True)

    print(f"screenshots in {output}")
    if died:
        print("CRASHED: " + died)
        return 3
    print("PASSED" if not failures else f"FAILED: {len(failures)} check(s)")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
