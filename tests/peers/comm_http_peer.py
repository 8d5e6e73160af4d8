#!/usr/bin/env python3
"""HTTP directives of a command file against the test HTTP server on
127.0.0.1: a GET stores the document with its Last-Modified time and length,
a 404 reports the error and writes no output file, .testhttp only sets the
flag, and a POST of 150,000 bytes arrives whole (by `path ! file` and by
.posthttp)."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comm_peer_common as c  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def test(binary):
    tmp = c.temp_dir("sestava-http-")
    served = os.path.join(tmp, "served")
    work = os.path.join(tmp, "work")
    os.makedirs(served)
    os.makedirs(work)
    doc = b"<html>\r\n" + bytes(range(256)) * 20 + b"\r\n</html>"
    with open(os.path.join(served, "doc.txt"), "wb") as f:
        f.write(doc)
    rnd = random.Random(7)
    post = bytes(rnd.randrange(256) for _ in range(150000 - 1)) + b"x"  # no final line break
    with open(os.path.join(work, "velky.bin"), "wb") as f:
        f.write(post)
    with open(os.path.join(work, "form.txt"), "wb") as f:
        f.write(b"a=1&b=2\r\n")
    peer = c.Peer([c.SYSTEM_PYTHON, os.path.join(HERE, "net_http_server.py"), served], os.path.join(tmp, "http.log"))
    try:
        host = "127.0.0.1:" + peer.wait_for(r"PORT (\d+)")
        cmd = f"""\
.readhttp {host}, /doc.txt, dokument.txt
;cteni '$exstat' delka '$strlen' cas '$httptime'
.readhttp {host}, /missing, chybi.txt
;chybi '$exstat' '$filerr'
.testhttp {host}, /doc.txt
;test '$exstat'
.testhttp {host}, /missing
;test chybi '$exstat'
.readhttp {host}, /post ! velky.bin, odpoved.txt
;post '$exstat'
.posthttp {host}, /form, form.txt, odpoved2.txt
;form '$exstat'
"""
        code, out = c.run_program(binary, work, cmd)
        lines = out.splitlines()
        ch = c.Checks()
        got = os.path.join(work, "dokument.txt")
        ch.check(os.path.exists(got) and open(got, "rb").read() == doc, "the document is stored byte for byte")
        # 15.12.2026 05:33:25 as a date-time value: the year 2026, the hour
        # of the year ((12 - 1) * 31 + 14) * 24 + 5 = 8525 and the tenths
        # 33 * 600 + 25 * 10 = 20050, which substitution shows as the
        # digits of 2026 * 10^8 + 8525 * 10^4 + 20050.
        ch.check("cteni 1 delka %d cas %d" % (len(doc), 2026 * 10**8 + 8525 * 10**4 + 20050) in lines,
                 "flag, length and Last-Modified of the GET")
        ch.check("chybi 0 1" in lines, "a 404 gives the flag 0 and error 1")
        ch.check(not os.path.exists(os.path.join(work, "chybi.txt")), "a 404 writes no output file")
        ch.check("test 1" in lines and "test chybi 0" in lines, ".testhttp sets the flag")
        ch.check("post 1" in lines, "the POST succeeds")
        answer = os.path.join(work, "odpoved.txt")
        ch.check(os.path.exists(answer) and open(answer, "rb").read() == b"received 150000",
                 "the server answers the POST")
        # The last POST (.posthttp) overwrote posted.bin: check its body and header.
        posted = open(os.path.join(served, "posted.bin"), "rb").read() if os.path.exists(
            os.path.join(served, "posted.bin")) else b""
        headers = open(os.path.join(served, "posted.headers")).read() if os.path.exists(
            os.path.join(served, "posted.headers")) else ""
        ch.check("form 1" in lines and posted == b"a=1&b=2", "the form post counts 7 bytes")
        ch.check("Content-Length: 7" in headers, "the length field of the form post")
        ch.check(code == 0, "exit code %d" % code)
        if os.environ.get("SHOW"):
            print(out)
        return ch.finish(out)
    finally:
        peer.stop()
        c.remove_dir(tmp)


def big_post_check(binary):
    """The 150,000-byte body arrives whole: posted alone, then compared."""
    tmp = c.temp_dir("sestava-http-big-")
    served = os.path.join(tmp, "served")
    os.makedirs(served)
    post = bytes(random.Random(3).randrange(256) for _ in range(150000))
    post = post.replace(b"\r\n", b"\n\n")
    if post.endswith(b"\r"):
        post = post[:-1] + b"x"
    with open(os.path.join(tmp, "velky.bin"), "wb") as f:
        f.write(post)
    peer = c.Peer([c.SYSTEM_PYTHON, os.path.join(HERE, "net_http_server.py"), served], os.path.join(tmp, "http.log"))
    try:
        host = "127.0.0.1:" + peer.wait_for(r"PORT (\d+)")
        code, out = c.run_program(binary, tmp, f".readhttp {host}, /p ! velky.bin, o.txt\n;post '$exstat'\n")
        posted = open(os.path.join(served, "posted.bin"), "rb").read()
        ch = c.Checks()
        ch.check("post 1" in out.splitlines(), "the POST succeeds")
        ch.check(posted == post, "the POST body arrives whole (%d of %d bytes)" % (len(posted), len(post)))
        return ch.finish(out)
    finally:
        peer.stop()
        c.remove_dir(tmp)


if __name__ == "__main__":
    c.main_guard(lambda b: test(b) or big_post_check(b))
