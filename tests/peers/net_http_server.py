#!/usr/bin/env python3
"""HTTP test peer: serves the files of a directory on 127.0.0.1 with a fixed
Last-Modified, answers 404 for /missing, 302 from /moved to /doc.txt, and
stores the body of every POST in posted.bin beside the served files.
Prints "PORT n" once it listens; exits by itself after a time limit."""
import http.server
import os
import sys
import threading

LAST_MODIFIED = "Tue, 15 Dec 2026 05:33:25 GMT"
LIFETIME_SECONDS = 120


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_message(self, fmt, *args):
        sys.stderr.write(fmt % args + "\n")

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/missing"):
            self.send_body(404, b"<html>not here</html>")
            return
        if self.path == "/moved":
            self.send_body(302, b"", [("Location", "/doc.txt")])
            return
        name = os.path.join(self.root, os.path.basename(self.path.split("?")[0]))
        if not os.path.isfile(name):
            self.send_body(404, b"no such file")
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_body(200, body, [("Last-Modified", LAST_MODIFIED),
                                   ("Content-Type", "application/octet-stream")])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(os.path.join(self.root, "posted.bin"), "wb") as f:
            f.write(body)
        with open(os.path.join(self.root, "posted.headers"), "w") as f:
            f.write(str(self.headers))
        self.send_body(200, b"received %d" % len(body), [("Last-Modified", LAST_MODIFIED)])


def main():
    Handler.root = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Timer(LIFETIME_SECONDS, server.shutdown).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
