#!/usr/bin/env python3
"""FTP directives of a command file against pyftpdlib on 127.0.0.1: a
40,000-byte binary file with NULs and CR LFs goes up and comes back byte for
byte, the listing names it, rename and delete work, a directive after
.closeftp gives error 382, and the password never reaches the error log."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comm_peer_common as c  # noqa: E402

USER, PASSWORD = "tester", "Heslo-77x"


def payload():
    chunk = bytes(range(256)) + b"\r\n\0\0\r\n" + b"line\r\n" * 10
    data = (chunk * (40000 // len(chunk) + 1))[:40000]
    assert len(data) == 40000 and b"\0" in data and b"\r\n" in data
    return data


def test(binary):
    tmp = c.temp_dir("sestava-ftp-")
    root = os.path.join(tmp, "root")
    work = os.path.join(tmp, "work")
    os.makedirs(root)
    os.makedirs(work)
    peer = c.Peer([c.SYSTEM_PYTHON, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-w", "-d", root,
                   "-u", USER, "-P", PASSWORD], os.path.join(tmp, "ftpd.log"))
    try:
        port = peer.wait_for(r"starting FTP server on 127\.0\.0\.1:(\d+)")
        data = payload()
        with open(os.path.join(work, "DATA.BIN"), "wb") as f:
            f.write(data)
        host = "127.0.0.1:" + port
        cmd = f"""\
.openftp {host}, {USER}, wrong
;spatne '$exstat'
.openftp {host}, {USER}, {PASSWORD}, 1
;otevreno '$exstat' '$ftpdir'
.mdftp prijem
.cdftp prijem
;adresar '$ftpdir'
.writeftp data.bin, data.bin
;nahrano '$exstat'
.readftp data.bin, zpet.bin
;stazeno '$exstat'
.dirftp *, seznam.txt
.rnftp data.bin, jine.bin
.readftp data.bin, nic.bin
;po prejmenovani '$exstat'
.delftp jine.bin
;smazano '$exstat'
.getdirftp kde
;kde 'kde'
.cdftp /
.rdftp prijem
;odstraneno '$exstat'
.closeftp
.writeftp data.bin, x.bin
;po zavreni '$exstat' '$filerr'
.onerr #
.openftp {host}, {USER}, {PASSWORD};.delftp neni.bin
;chyba 'error'
.closeftp
"""
        code, out = c.run_program(binary, work, cmd)
        ch = c.Checks()
        lines = out.splitlines()
        ch.check("spatne 0" in lines, "a wrong password gives the flag 0")
        ch.check(any(l.startswith("Spojení FTP nelze otevřít") for l in lines), "a wrong password gives error 380")
        ch.check("otevreno 1 /" in lines, "open succeeds in /")
        ch.check("adresar /prijem" in lines, "cdftp changes into the new directory")
        ch.check("nahrano 1" in lines and "stazeno 1" in lines, "put and get succeed")
        back = os.path.join(work, "zpet.bin")
        ch.check(os.path.exists(back) and open(back, "rb").read() == data, "the file comes back byte for byte")
        listing = open(os.path.join(work, "seznam.txt"), "rb").read().decode("utf-8", "replace") \
            if os.path.exists(os.path.join(work, "seznam.txt")) else ""
        ch.check("40000" in listing and "data.bin" in listing, "the listing names the file and its size")
        ch.check("po prejmenovani 0" in lines and not os.path.exists(os.path.join(work, "nic.bin")),
                 "the old name is gone after the rename")
        ch.check("smazano 1" in lines, "delete succeeds")
        ch.check("kde /prijem" in lines, "getdirftp stores the directory")
        ch.check("odstraneno 1" in lines and not os.path.exists(os.path.join(root, "prijem")),
                 "the emptied directory (rename, delete) is removed")
        ch.check("po zavreni 0 382" in lines and "Spojení FTP není otevřeno" in lines,
                 "a directive after close gives error 382")
        ch.check("chyba y" in lines, "with .onerr # a failed delete sets error")
        log_text = ""
        for root_dir, _, names in os.walk(os.path.join(work, "log")):
            for n in names:
                log_text += open(os.path.join(root_dir, n), "rb").read().decode("utf-8", "replace")
        ch.check(PASSWORD not in out and PASSWORD not in log_text and "wrong" not in log_text,
                 "the password is neither shown nor logged")
        ch.check(".openftp 127.0.0.1:%s, %s, ***" % (port, USER) in log_text,
                 "the error log holds the failing line with the password masked")
        if os.environ.get("SHOW"): print(out + "\n--- log\n" + log_text)
        return ch.finish(out + "\n--- log\n" + log_text)
    finally:
        peer.stop()
        c.remove_dir(tmp)


if __name__ == "__main__":
    c.main_guard(test)
