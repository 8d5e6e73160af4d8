"""What the peer tests of the window and the terminal share: bounded waits
and an X server of their own."""
import os
import select
import signal
import subprocess
import time

# The exit code CTest counts as a skip (SKIP_RETURN_CODE in CMakeLists.txt):
# a test whose tools are missing must not pass as if it had run.
SKIPPED = 77


def skipped(reason):
    """Says why the test did not run; the code to exit with."""
    print("skipped: " + reason)
    return SKIPPED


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
