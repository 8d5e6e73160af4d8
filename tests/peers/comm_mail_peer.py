#!/usr/bin/env python3
"""Mail directives of a command file: .sendmail hands two messages to an
aiosmtpd server on 127.0.0.1 (a Cc in the headers, a Bcc only in the
envelope, an attachment that decodes to the original bytes); .createmail
writes a message file a mail reader takes; a refused account gives
1000 + code in $exstat."""
import email
import email.policy
import mailbox
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comm_peer_common as c  # noqa: E402

ATTACHMENT = bytes(range(256)) * 3 + b"\r\n\0end"


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def read_message(raw):
    return email.message_from_bytes(raw, policy=email.policy.default)


def attachments(msg):
    return [(p.get_filename(), p.get_payload(decode=True)) for p in msg.walk()
            if p.get_content_disposition() == "attachment"]


def test(binary):
    tmp = c.temp_dir("sestava-mail-")
    work = os.path.join(tmp, "work")
    maildir = os.path.join(tmp, "maildir")
    os.makedirs(work)
    port = c.free_port()
    peer = c.Peer([c.SYSTEM_PYTHON, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:%d" % port,
                   "-c", "aiosmtpd.handlers.Mailbox", maildir], os.path.join(tmp, "smtpd.log"))
    try:
        c.wait_for_port(port)
        accounts = os.path.join(tmp, "mail.conf")
        write(accounts, ("[default]\nserver = 127.0.0.1\nport = %d\nsecurity = none\n"
                         "from = Účetní <ucetni@example.cz>\n" % port).encode("utf-8"), 0o600)
        write(os.path.join(work, "telo.utf8"), "Dobrý den,\r\nposíláme data.\r\n".encode("utf-8"))
        c.to_koi8(binary, os.path.join(work, "telo.utf8"), os.path.join(work, "telo.txt"))
        write(os.path.join(work, "telo2.txt"), b"Druha zprava\r\n")
        write(os.path.join(work, "data.bin"), ATTACHMENT)
        spec = ("<prvni@example.cz> =\"Kopie Jana\" <kopie@example.cz> \\\n"
                "?<skryta@example.cz> $\n"
                "Zpráva jedna\n"
                "telo.txt\n"
                "data.bin\n"
                "******\n"
                "<druhy@example.cz> ?<tajna@example.cz>\n"
                "Zprava dva\n"
                "telo2.txt\n")
        write(os.path.join(work, "zpravy.utf8"), spec.encode("utf-8"))
        c.to_koi8(binary, os.path.join(work, "zpravy.utf8"), os.path.join(work, "zpravy.spc"))
        create = ("Odesilatel <od@example.cz>\nKomu <komu@example.cz>\nSoubor v priloze\n"
                  "telo2.txt\ndata.bin\n")
        write(os.path.join(work, "nova.spc"), create.encode("utf-8"))
        cmd = """\
.sendmail zpravy.spc
;odeslano '$exstat'
.createmail nova.spc, nova.eml
;vytvoreno '$exstat'
"""
        code, out = c.run_program(binary, work, cmd, {"SESTAVA_MAIL_ACCOUNTS": accounts})
        # A second run with an account file that others may read: refused.
        os.chmod(accounts, 0o644)
        code2, out2 = c.run_program(binary, work, ".sendmail zpravy.spc\n;odmitnuto '$exstat'\n",
                                    {"SESTAVA_MAIL_ACCOUNTS": accounts}, name="second")
        ch = c.Checks()
        ch.check("odeslano 1" in out.splitlines(), "the messages are sent")
        box = mailbox.Maildir(maildir, factory=None, create=False) if os.path.isdir(maildir) else []
        msgs = sorted((read_message(m.as_bytes()) for m in box), key=lambda m: str(m["Subject"]))
        ch.check(len(msgs) == 2, "two messages arrive (%d)" % len(msgs))
        if len(msgs) == 2:
            second, first = msgs  # "Zprava dva" sorts before "Zpráva jedna"
            ch.check(str(first["Subject"]) == "Zpráva jedna", "the subject of the first message")
            ch.check("kopie@example.cz" in str(first["Cc"]) and "Kopie Jana" in str(first["Cc"]),
                     "the copy recipient is in Cc with the display name")
            # Only the server's X-RcptTo line (the envelope) may name the blind copy.
            without_envelope = b"\n".join(l for l in first.as_bytes().split(b"\n") if not l.startswith(b"X-RcptTo"))
            ch.check(b"skryta" not in without_envelope and first["Bcc"] is None,
                     "the blind copy is not in the message")
            ch.check(str(first["X-RcptTo"]) == "prvni@example.cz, kopie@example.cz, skryta@example.cz",
                     "the envelope holds all three recipients: %s" % first["X-RcptTo"])
            ch.check(attachments(first) == [("data.bin", ATTACHMENT)], "the attachment decodes to the original")
            ch.check("posíláme data" in first.get_body(("plain",)).get_content(), "the body text")
            ch.check(str(second["X-RcptTo"]) == "druhy@example.cz, tajna@example.cz", "the second envelope")
            ch.check(second["Cc"] is None and "tajna" not in str(second["To"]), "the second message's headers")
        eml = os.path.join(work, "nova.eml")
        ch.check("vytvoreno 1" in out.splitlines() and os.path.exists(eml), ".createmail writes the file")
        if os.path.exists(eml):
            m = read_message(open(eml, "rb").read())
            ch.check(str(m["Subject"]) == "Soubor v priloze" and "komu@example.cz" in str(m["To"]),
                     "the created message's headers")
            ch.check(attachments(m) == [("data.bin", ATTACHMENT)], "the created message's attachment")
        ch.check("odmitnuto 1003" in out2.splitlines() and "MAPILogon vratil chybu 003" in out2,
                 "an account file readable by others is refused with 1003")
        if os.environ.get("SHOW"):
            print(out, out2)
        return ch.finish(out + out2)
    finally:
        peer.stop()
        c.remove_dir(tmp)


if __name__ == "__main__":
    c.main_guard(test)
