#!/usr/bin/env python3
"""Reads a message file (or every message of a maildir) with the email
package (policy=default) and prints what a mail reader sees as JSON:
headers, defects, the text body and the attachments (hex of their bytes),
one "key<TAB>value" line each, line breaks in values written as \\n, and a
line "----" after each message."""
import email
import email.policy
import mailbox
import os
import sys


def describe(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    out = {name: str(msg[name]) for name in
           ("From", "To", "Cc", "Bcc", "Subject", "Date", "X-RcptTo", "X-MailFrom") if msg[name] is not None}
    out["attachments"] = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            out["attachments"].append({"name": part.get_filename(), "type": part.get_content_type(),
                                       "hex": part.get_payload(decode=True).hex()})
        elif part.get_content_type() == "text/plain":
            out["body"] = part.get_content()
            out["charset"] = part.get_content_charset()
    out["defects"] = defects
    return out


def lines_of(d):
    out = []
    for key, value in d.items():
        if key == "attachments":
            for a in value:
                out.append("attachment\t%s\t%s\t%s" % (a["name"], a["type"], a["hex"]))
        elif key == "defects":
            out.append("defects\t%s" % ",".join(value))
        else:
            out.append("%s\t%s" % (key, str(value).replace("\r", "\\r").replace("\n", "\\n")))
    return "\n".join(out) + "\n----\n"


def main():
    path = sys.argv[1]
    if os.path.isdir(path):
        box = mailbox.Maildir(path, factory=None, create=False)
        result = sorted((describe(m.as_bytes()) for m in box), key=lambda d: d.get("Subject", ""))
    else:
        with open(path, "rb") as f:
            result = [describe(f.read())]
    sys.stdout.buffer.write("".join(lines_of(d) for d in result).encode("utf-8", "surrogateescape"))


if __name__ == "__main__":
    main()
