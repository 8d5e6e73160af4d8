#!/usr/bin/env python3
"""Serial directives of a command file through a socat pseudo-terminal
pair: COM1 is mapped to one end (SESTAVA_COM1), the test plays the device
on the other. Text and binary items are written and read back, $com reports
what waits, port 5 is refused and a closed port reads -1."""
import os
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comm_peer_common as c  # noqa: E402

EXPECTED_WRITE = b"ATZ" + struct.pack("<h", 258) + b"AHOJ  " + struct.pack("<d", 2.5) + b'X"Y'
REPLY = bytes([255]) + struct.pack("<h", -2) + b"dobry" + struct.pack("<d", -1.25) + b"xyz"


class Device(threading.Thread):
    """Reads what the program writes and answers once it has all of it."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        import termios
        import tty
        tty.setraw(self.fd)
        termios.tcflush(self.fd, termios.TCIOFLUSH)
        self.received = b""
        self.done = threading.Event()

    def run(self):
        until = time.monotonic() + 30
        import select
        while time.monotonic() < until and len(self.received) < len(EXPECTED_WRITE):
            r, _, _ = select.select([self.fd], [], [], 0.2)
            if r:
                self.received += os.read(self.fd, 4096)
        if self.received == EXPECTED_WRITE:
            os.write(self.fd, REPLY)
        self.done.set()


def test(binary):
    tmp = c.temp_dir("sestava-serial-")
    com1, dev = os.path.join(tmp, "com1"), os.path.join(tmp, "device")
    peer = c.Peer(["/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + com1, "pty,raw,echo=0,link=" + dev],
                  os.path.join(tmp, "socat.log"))
    try:
        peer.wait_for(r"(starting data transfer loop)")
        device = Device(dev)
        device.start()
        cmd = """\
.comset 5, 8, 1, n, n, 9600, 0
;port5 '$exstat'
.comset 1, 8, 1, n, h, 9600, 0, 4096
;otevreno '$exstat'
a = 258
t := "AHOJ"
f = 2.5
.comwr "ATZ", a#2, t:6, f!8, @X"Y@
;zapsano '$exstat' '$strlen'
.comrd b^1, n#2, s:5, g!8
;precteno '$exstat' b='b' n='n' s='s' g='g'
$com
;ceka '$strlen' prvni '$poc1'
.comrd x:3
;zbytek '$exstat' 'x'
.comset 0
;zavreno '$exstat'
.comrd b^1
;po zavreni '$exstat'
"""
        code, out = c.run_program(binary, tmp, cmd, {"SESTAVA_COM1": com1, "SESTAVA_COM_READ_WAIT_MS": "5000"})
        device.done.wait(5)
        lines = out.splitlines()
        ch = c.Checks()
        ch.check("port5 0" in lines, "port 5 is refused")
        ch.check("otevreno 1" in lines, "COM1 opens")
        ch.check("zapsano 1 %d" % len(EXPECTED_WRITE) in lines, "the write succeeds")
        ch.check(device.received == EXPECTED_WRITE, "the device receives %r" % device.received)
        ch.check("precteno 1 b=255 n=-2 s=dobry g=-1.25" in lines, "the items are read")
        ch.check("ceka 3 prvni 120" in lines, "$com reports the three bytes left")
        ch.check("zbytek 1 xyz" in lines, "the rest is read")
        ch.check("zavreno 1" in lines and "po zavreni -1" in lines, "a closed port reads -1")
        ch.check(code == 0, "exit code %d" % code)
        if os.environ.get("SHOW"):
            print(out)
        return ch.finish(out)
    finally:
        peer.stop()
        c.remove_dir(tmp)


if __name__ == "__main__":
    c.main_guard(test)
