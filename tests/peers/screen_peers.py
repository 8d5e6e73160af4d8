"""What the peer tests of the window and the terminal share: bounded waits,
the headless run they compare with, a terminal of their own under tmux and
an X server of their own under Xvfb."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The exit code CTest counts as a skip (SKIP_RETURN_CODE in CMakeLists.txt):
# a test whose tools are missing must not pass as if it had run.
SKIPPED = 77

# The screen the program draws on when nothing else is asked for.
SCREEN_COLUMNS, SCREEN_ROWS = 80, 25
# A cell of the window's screen font, in pixels: the caret covers one.
CELL_WIDTH, CELL_HEIGHT = 8, 16
# What a window test needs to drive the window and compare its pictures.
WINDOW_TOOLS = ("Xvfb", "xwd", "convert", "identify", "xdotool")


def skipped(reason):
    """Says why the test did not run; the code to exit with."""
    print("skipped: " + reason)
    return SKIPPED


def missing_tools(*names):
    """The tools of NAMES that are not on PATH."""
    return [n for n in names if not shutil.which(n)]


def wait_for(predicate, timeout=30.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return False


def start_xvfb(screen="1024x768x24", timeout=30.0):
    """Starts Xvfb on a display it chooses itself (-displayfd), so that tests
    running at the same time never race for one number. Returns the process
    and the display (":N"), or (process, None) when it did not come up."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    end = time.monotonic() + timeout
    try:
        while not number.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read_end)
    text = number.strip().decode("ascii", "replace")
    return proc, (f":{text}" if text.isdigit() else None)


def stop_processes(*procs):
    """Asks each process still running to end, and kills what does not end
    within ten seconds."""
    for p in procs:
        if p and p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def read_text(path, encoding="utf-8"):
    """What a file the program wrote holds; empty while it does not exist."""
    if not os.path.exists(path):
        return ""
    with open(path, encoding=encoding, errors="replace") as f:
        return f.read()


def remove_files(directory, *names):
    """Removes the files of NAMES that exist, so that a run starts afresh."""
    for n in names:
        path = os.path.join(directory, n)
        if os.path.exists(path):
            os.remove(path)


# --- the program's own runs ----------------------------------------------

def to_koi8(sestava, directory, name, text):
    """Writes the command file NAME.cmd from UTF-8 TEXT: the program reads
    its command files in KOI8-ČS."""
    source = os.path.join(directory, name + ".u8")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([sestava, "--to-koi8", source, os.path.join(directory, name + ".cmd")], check=True, timeout=30)


def dump_rows(path, count=SCREEN_ROWS):
    """The rows of a headless dump as a terminal shows them: without the
    blanks at their ends."""
    return [l.rstrip() for l in read_text(path).split("\n")[:count]]


def run_headless(sestava, directory, name, keys, check, png=None, env=None):
    """Runs the command file NAME headless with KEYS (the key file's text) and
    checks that it ends well. Returns what it printed and the rows of its
    dump; with PNG its picture is written there too."""
    keys_path = os.path.join(directory, name + ".keys")
    with open(keys_path, "w", encoding="utf-8") as f:
        f.write(keys)
    dump = os.path.join(directory, name + ".dump")
    command = [sestava, "--headless", "--keys", keys_path, "--dump", dump]
    if png:
        command += ["--png", png]
    r = subprocess.run(command + [name], cwd=directory, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60)
    check(r.returncode == 0, f"headless {name} failed: {r.returncode} {r.stderr!r}")
    return r.stdout.decode("utf-8", errors="replace"), dump_rows(dump)


# --- checks and the test's frame -------------------------------------------

class Checks:
    """Counts the checks of a peer test; a part whose tools are missing is a skip."""

    def __init__(self):
        self.passed, self.failures, self.skipped = 0, [], []

    def __call__(self, cond, what):
        if cond:
            self.passed += 1
        else:
            self.failures.append(what)
            print("FAIL:", what)
        return cond

    def skip(self, what):
        self.skipped.append(what)
        print("skipped:", what)

    def needs(self, tools, reason):
        """Whether every one of TOOLS is on PATH; when not, a skip for REASON."""
        if missing_tools(*tools):
            self.skip(reason)
            return False
        return True

    def exit_code(self):
        """Prints the count; a failure fails the test, a skip without one skips it."""
        print(f"{self.passed} passed, {len(self.failures)} failed, {len(self.skipped)} parts skipped")
        if self.failures:
            return 1
        return SKIPPED if self.skipped else 0


def run_peer(prefix, body):
    """Runs BODY(sestava, directory, check) in a temporary directory of its
    own, which goes away whatever happens, and returns the exit code of its
    checks. The program is the first argument of the command line."""
    sestava = os.path.abspath(sys.argv[1])
    check = Checks()
    directory = tempfile.mkdtemp(prefix=prefix)
    try:
        body(sestava, directory, check)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return check.exit_code()


# --- a terminal under tmux -------------------------------------------------

class TmuxSession:
    """A command in a terminal of its own: a private tmux server whose socket
    lies in the test's directory (tests running at once never meet, and the
    user's own tmux is never touched), started without the TMUX and DISPLAY
    of the caller and killed, with whatever still runs in it, when the
    session closes.

    The shell line runs COMMAND with DISPLAY unset (the terminal front end
    must not find a window system), then prints END_MARKER-<exit code> and
    keeps the pane open, so that a test can read how the program ended. With
    PID_FILE the program's process id is written there first."""

    def __init__(self, directory, command, name="peer", size=(SCREEN_COLUMNS, SCREEN_ROWS), env=None,
                 end_marker="exited", pid_file=None):
        self.directory, self.name = directory, name
        self.width, self.height = size
        self.socket = os.path.join(directory, f"tmux-{name}.sock")
        self.env = dict(os.environ, TERM="xterm-256color", **(env or {}))
        self.env.pop("TMUX", None)
        self.env.pop("DISPLAY", None)
        self.pid_file = os.path.join(directory, pid_file) if pid_file else None
        program = f"sh -c 'echo $$ > {self.pid_file}; exec {command}'" if pid_file else command
        self.line = f"unset DISPLAY; {program}; " + (f"echo {end_marker}-$?; " if end_marker else "") + "sleep 30"
        self.tmux_path = shutil.which("tmux")
        self.started = False

    def __enter__(self):
        self.started = self.tmux("new-session", "-d", "-s", self.name, "-x", str(self.width), "-y",
                                 str(self.height), "-c", self.directory, self.line, check=False).returncode == 0
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        subprocess.run([self.tmux_path, "-S", self.socket, "kill-server"], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tmux(self, *args, check=True):
        return subprocess.run([self.tmux_path, "-S", self.socket, *args], env=self.env, check=check, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def keys(self, *names, pause=0.05):
        """Sends each key by its tmux name, one at a time, as typed."""
        for n in names:
            self.tmux("send-keys", "-t", self.name, n)
            time.sleep(pause)

    def type(self, text):
        """Sends TEXT as it stands, not as key names."""
        self.tmux("send-keys", "-t", self.name, "-l", text)

    def send_bytes(self, data):
        """Sends DATA in one write, as a terminal sends a mouse report."""
        self.tmux("send-keys", "-t", self.name, "-H", *data.hex(" ").split())

    def paste(self, text):
        """Pastes TEXT as the terminal's bracketed paste."""
        self.tmux("set-buffer", "-b", "p", text)
        self.tmux("paste-buffer", "-p", "-b", "p", "-t", self.name)

    def query(self, fmt):
        """What tmux knows of the pane, in its format language."""
        return self.tmux("display-message", "-p", "-t", self.name, fmt).stdout.strip()

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", self.name).stdout

    def rows(self):
        """The rows of the pane without the blanks at their ends."""
        return [l.rstrip() for l in self.screen().split("\n")[:self.height]]

    def shows(self, text):
        return any(text in l for l in self.rows())

    def wait_for_text(self, text, timeout=30.0):
        return wait_for(lambda: self.shows(text), timeout)

    def wait_for_screen(self, expected, timeout=40.0):
        """Waits until the pane is EXPECTED row for row; prints the rows that
        differ when it never is."""
        if wait_for(lambda: self.rows() == expected, timeout):
            return True
        for got, want in zip(self.rows(), expected):
            if got != want:
                print("tmux: ", got)
                print("dump: ", want)
        return False

    def signal_program(self, number):
        with open(self.pid_file) as f:
            os.kill(int(f.read()), number)


def check_close_request(sestava, directory, check, name, program, waiting, written_ok=lambda text: "before" in text,
                        while_waiting=None):
    """A close request (SIGTERM) while PROGRAM waits, showing WAITING: the
    program ends in order, with 128 + SIGTERM, and the file it had written
    (written.txt) is complete, as WRITTEN_OK judges it. WHILE_WAITING(session)
    checks more before the request is sent."""
    to_koi8(sestava, directory, name, program)
    remove_files(directory, "written.txt")
    with TmuxSession(directory, f"{sestava} --terminal {name}", name=name, end_marker="closed",
                     pid_file=name + ".pid") as session:
        if not check(session.wait_for_text(waiting), f"{name}: {waiting!r} is not shown"):
            return
        if while_waiting:
            while_waiting(session)
        session.signal_program(signal.SIGTERM)
        check(session.wait_for_text("closed-143"), f"{name}: the program did not end in order with 128 + SIGTERM")
        text = read_text(os.path.join(directory, "written.txt"), "latin-1")
        check(written_ok(text), f"{name}: the file is not as the close left it: {text!r}")



# --- a choice among two hundred records ------------------------------------

# More people than a list or a menu shows at once, written afresh by the
# command file itself so that the headless and the terminal run page through
# the same records.
PEOPLE_STRUCTURE = "8 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\n$\n"
MAKE_PEOPLE = """\
.enable substitution
_openw o osoby.rvs osoby
i = 0
.do i < 200
.inc i
o.cislo = i
o.jmeno := č'i'
_write o 0
.end_do
_close o
"""
# Two pages down and one more record: the chosen one is the 22nd.
PAGING_KEYS = "<SD><SD><DO><CR>"
PAGING_TMUX_KEYS = ("NPage", "NPage", "Down", "Enter")
PAGING_CHOICE = "vybráno 22 věta 22"


def check_paged_choice(sestava, directory, check, name, chooser, title, what):
    """Runs MAKE_PEOPLE and then CHOOSER (which shows a WHAT titled TITLE,
    keeps it on the screen and prints its choice) headless and in the
    terminal with the same paging keys: the choice is the 22nd record and
    the pane equals the headless dump. False when tmux is missing."""
    with open(os.path.join(directory, "osoby.rvs"), "w") as f:
        f.write(PEOPLE_STRUCTURE)
    to_koi8(sestava, directory, name, MAKE_PEOPLE + chooser)
    out, expected = run_headless(sestava, directory, name, PAGING_KEYS, check)
    check(PAGING_CHOICE in out, "headless choice: " + out)
    check(any(title in l for l in expected), f"the kept {what} is not in the dump")
    if not check.needs(["tmux"], "tmux missing"):
        return False
    remove_files(directory, "osoby.rda")
    with TmuxSession(directory, f"{sestava} --terminal {name}", name=name) as term:
        if not check(term.wait_for_text(title), f"terminal: the {what} is not shown"):
            return True
        term.keys(*PAGING_TMUX_KEYS)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")
    return True

# --- a window under Xvfb ---------------------------------------------------

class WindowSession:
    """An X server of its own (Xvfb) and the program's window on it, driven
    with xdotool and photographed with xwd. Closing stops the program and
    the server, whatever state they are in.

    `display` is None when Xvfb did not come up. The program's error output
    goes to a file in the test's directory, so that a chatty program never
    blocks on a full pipe; with CHECK it is printed at the close when a
    check failed."""

    def __init__(self, directory, screen="1024x768x24", env=None, check=None):
        self.directory, self.screen, self.extra_env, self.check = directory, screen, env or {}, check
        self.xvfb = self.display = self.app = self.window = None
        self.runs = 0

    def __enter__(self):
        self.xvfb, self.display = start_xvfb(self.screen)
        self.env = dict(os.environ, DISPLAY=self.display or "", SDL_VIDEODRIVER="x11", **self.extra_env)
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        stop_processes(self.app, self.xvfb)
        said = self.program_said()
        if self.check and self.check.failures and said:
            print("program said:", said)

    def start(self, *args):
        """Starts the program (ARGS after its path) on this display; the
        window it had before is forgotten."""
        self.runs += 1
        self.errors = os.path.join(self.directory, f"program-{self.runs}.err")
        with open(self.errors, "wb") as err:
            self.app = subprocess.Popen(list(args), cwd=self.directory, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=err)
        self.window = None
        return self.app

    def launch(self, check, *args):
        """Starts the program and waits for its window: a failed check, and
        False, when Xvfb or the window did not come up."""
        if not check(self.display is not None, "Xvfb did not start"):
            return False
        self.start(*args)
        return check(self.find_window(), "window did not open")

    def program_said(self):
        return read_text(self.errors) if self.runs else ""

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=20)

    def find_window(self, timeout=60.0):
        """Waits for the program's window (its title starts with the name
        of the system) and focuses it."""
        def found():
            ids = self.xdo("search", "--name", "^Sestava").stdout.split()
            self.window = ids[0] if ids else None
            return bool(ids)
        if not wait_for(found, timeout):
            return False
        self.xdo("windowfocus", "--sync", self.window)
        return True

    def keys(self, *names, pause=0.15):
        """Presses each key by its X name, one at a time."""
        for n in names:
            self.xdo("key", n)
            time.sleep(pause)

    def type(self, text, delay=None):
        self.xdo("type", *(["--delay", str(delay)] if delay else []), text)

    def move(self, x, y):
        """Moves the pointer to window pixel (X, Y)."""
        self.xdo("mousemove", "--window", self.window, str(x), str(y))

    def click(self, x, y, settle=0.2):
        self.move(x, y)
        time.sleep(settle)
        self.xdo("click", "1")

    def screenshot(self, name, whole_screen=False):
        """A PNG of the window (or of the whole screen) in the test's
        directory; None when xwd could not take it."""
        shot = os.path.join(self.directory, name + ".xwd")
        target = ["-root"] if whole_screen else ["-id", self.window] if self.window else ["-name", "Sestava"]
        with open(shot, "wb") as f:
            r = subprocess.run(["xwd", "-display", self.display, *target, "-silent"], stdout=f,
                               stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            return None
        out = os.path.join(self.directory, name + ".png")
        subprocess.run(["convert", f"xwd:{shot}", out], check=True, timeout=30)
        return out

    def wait_program(self, timeout=15):
        """The program's exit code, or None when it does not end in time."""
        try:
            return self.app.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def check_ended(self, check, what="window run", timeout=15):
        """Checks that the program ends, and with exit code 0."""
        code = self.wait_program(timeout)
        if code is None:
            return check(False, f"{what} did not end")
        return check(code == 0, f"{what} ended with {code}")


# --- pictures ----------------------------------------------------------------

def raw_rgb(path, out):
    """The pixels of a picture as 8-bit RGB bytes."""
    subprocess.run(["convert", path, "-depth", "8", f"rgb:{out}"], check=True, timeout=30)
    with open(out, "rb") as f:
        return f.read()


def size_of(path):
    """Width and height of a picture."""
    r = subprocess.run(["identify", "-format", "%w %h", path], check=True, timeout=30,
                       stdout=subprocess.PIPE, text=True)
    return tuple(int(v) for v in r.stdout.split())


def strip_height(window_png, raster_png):
    """The window shows the menu strip above the cells, which are as large
    as the headless picture: the strip is what the window has more."""
    return size_of(window_png)[1] - size_of(raster_png)[1]


def pixel_differences(picture, reference):
    """Whether two pictures have as many pixels, and where (x, y) they differ."""
    width = size_of(reference)[0]
    a = raw_rgb(picture, picture + ".rgb")
    b = raw_rgb(reference, reference + ".rgb")
    points = [((i // 3) % width, (i // 3) // width) for i in range(0, min(len(a), len(b)), 3)
              if a[i:i + 3] != b[i:i + 3]]
    return len(a) == len(b), points


def compare_cells(window_png, raster_png, what="raster"):
    """Compares the cells of a window screenshot (below its menu strip) with
    the headless picture: only the caret may differ, and it covers at most
    one cell. Returns whether they agree and what differs."""
    rw, rh = size_of(raster_png)
    strip = strip_height(window_png, raster_png)
    if strip > 0:
        cells = os.path.splitext(window_png)[0] + ".cells.png"
        subprocess.run(["convert", window_png, "-crop", f"{rw}x{rh}+0+{strip}", "+repage", cells],
                       check=True, timeout=30)
        window_png = cells
    same_size, points = pixel_differences(window_png, raster_png)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    caret_only = not xs or (max(xs) - min(xs) < CELL_WIDTH and max(ys) - min(ys) < CELL_HEIGHT)
    message = (f"{len(xs)} pixels differ between window and {what}" +
               (f" in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}" if xs else ""))
    return same_size and caret_only, message
