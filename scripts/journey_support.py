"""What the journeys through the real program share: their arguments, a data folder with an inspector
set, and the steps a screen reader takes on every screen (checks, keys, drop-downs, screenshots, the
start of a record)."""
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)

DOWN, ENTER, ESCAPE = 0xFF54, 0xFF0D, 0xFF1B


def arguments(usage, prefix):
    """BINARY [TOOLS_FOLDER] [OUTPUT_FOLDER] from the command line, the tools made importable; None
    (after printing the usage) when the binary is missing."""
    if len(sys.argv) < 2:
        print(usage)
        return None
    binary = os.path.abspath(sys.argv[1])
    tools = sys.argv[2] if len(sys.argv) > 2 else os.path.join(REPOSITORY, "..", "shared", "tools")
    output = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix=prefix)
    os.makedirs(output, exist_ok=True)
    sys.path.insert(0, tools)
    return binary, output


def data_folder():
    """A new data folder whose settings.xml is the delivered one with an inspector set."""
    data = tempfile.mkdtemp(prefix="orlantic-data-")
    with open(os.path.join(REPOSITORY, "assets", "settings.xml"), encoding="utf-8") as delivered:
        settings = delivered.read().replace("<Inspector></Inspector>", "<Inspector>Dana Reyes</Inspector>")
    with open(os.path.join(data, "settings.xml"), "w", encoding="utf-8") as written:
        written.write(settings)
    return data


class Steps:
    """The checks and inputs of one journey; app is set once the program is launched."""

    def __init__(self, output):
        import pyatspi
        self.pyatspi = pyatspi
        self.output = output
        self.failures = []
        self.app = None

    def check(self, condition, what):
        print(("ok     " if condition else "FAILED ") + what, flush=True)
        if not condition:
            self.failures.append(what)

    def key(self, symbol):
        self.pyatspi.Registry.generateKeyboardEvent(symbol, None, self.pyatspi.KEY_SYM)
        time.sleep(0.3)

    def choose_first(self, name):
        # No action selects a list item: open the list, then the keyboard picks.
        self.app.find(name, "combo box").queryAction().doAction(0)
        time.sleep(0.6)
        self.key(DOWN)
        self.key(ENTER)

    def press_keys(self, *names):
        for name in names:
            self.app.click(name, "push button")

    def press_first_found(self, names, timeout):
        """Presses the first of the named buttons that is there; its name, or None when none is."""
        for name in names:
            try:
                self.app.find(name, "push button", timeout=timeout, prefix_ok=False)
            except LookupError:
                continue
            self.app.click(name, "push button")
            return name
        return None

    def shot(self, name):
        self.app.screenshot(os.path.join(self.output, name + ".png"))

    def start_record(self):
        """A new inspection from HOME: its header, then the pole's location, number, species, treatment,
        class, height and date set (1975), leaving the pole screen open."""
        app = self.app
        app.click("New inspection", "push button")
        time.sleep(1)
        app.type_into("Job Number", "J-100", "text")
        self.choose_first("Weather")
        app.click("Continue to Pole Info", "push button")
        time.sleep(1)
        app.type_into("Location", "Line 4 at the creek", "text")
        app.type_into("Pole #", "P-100", "text")
        for name in ("Species", "Orig Treat", "Class", "Height"):
            self.choose_first(name)
        app.click("Date Set Date", "push button")
        time.sleep(1)
        self.press_keys("7", "5", "Accept")  # the year starts at "19"
        time.sleep(0.5)
