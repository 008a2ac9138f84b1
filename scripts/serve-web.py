#!/usr/bin/env python3
"""Serves the browser build as a web host should (scripts/web --serve).

  serve-web.py DIR HOST PORT

Only files under DIR are served. A file with a fresh .br or .gz beside it
(written by scripts/web from the same bytes, never older than the file) goes
out compressed to a browser that asks for that encoding, with the file's own
type; everything else goes out as it is. The page and the service worker are
sent with no-cache, so a new version is seen on the next visit, and every
answer carries the headers README's host section asks a host for.
"""
import http.server
import os
import socket
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}
# Compressed forms in the order they are preferred, by the Accept-Encoding token.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
# What a host should send with every file (README, "Putting the browser build
# on a web host"): the page's own policy, no framing by another site, no
# guessing of types, no address handed on.
SECURITY_HEADERS = {
    "Content-Security-Policy": "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; connect-src 'self' blob: data:; "
    "worker-src 'self'; manifest-src 'self'; frame-ancestors 'none'",
    "X-Frame-Options": "DENY",
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
}
NO_CACHE = {"index.html", "sw.js"}


def accepted(header):
    """The encodings an Accept-Encoding header allows (q=0 refuses one)."""
    tokens = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if quality > 0:
            tokens.add(name.strip().lower())
    return tokens


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        relative = http.server.urllib.parse.unquote(path).lstrip("/") or "index.html"
        if relative.endswith("/"):
            relative += "index.html"
        file = os.path.realpath(os.path.join(self.root, relative))
        if not file.startswith(self.root + os.sep) or not os.path.isfile(file):
            self.send_error(404)
            return
        sent, encoding = file, None
        allowed = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            candidate = file + suffix
            if name in allowed and os.path.isfile(candidate) and \
                    os.path.getmtime(candidate) >= os.path.getmtime(file):
                sent, encoding = candidate, name
                break
        with open(sent, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(file)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if os.path.basename(file) in NO_CACHE:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(file))))
        for name, value in SECURITY_HEADERS.items():
            self.send_header(name, value)
        self.end_headers()
        if with_body:
            self.wfile.write(body)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    Handler.root = os.path.realpath(sys.argv[1])
    server_class = http.server.ThreadingHTTPServer
    if ":" in sys.argv[2]:
        class Server6(http.server.ThreadingHTTPServer):
            address_family = socket.AF_INET6
        server_class = Server6
    server = server_class((sys.argv[2], int(sys.argv[3])), Handler)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
