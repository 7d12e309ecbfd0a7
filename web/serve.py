#!/usr/bin/env python3
"""Serves the built web page: each file in the encoding the browser takes
(the build's precompressed .br or .gz copy, sent as it is), with its type,
and cache headers that let a browser keep a file and ask whether it is still
the same (the files keep their names from build to build; the page's service
worker keeps each build's files for offline play).

Usage: serve.py DIR [PORT] [--host ADDRESS]   (port 8080, every address by default)
"""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".svg": "image/svg+xml",
}
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]


class PageHandler(http.server.BaseHTTPRequestHandler):
    root = "."
    server_version = "VimbrelServe"

    def log_message(self, format, *args):  # one line a request, on stderr
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def file_for(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "vimbrel.html"
        # Only files under the root, never a way out of it.
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def answer(self, body):
        full = self.file_for()
        if full is None:
            self.send_error(404, "Not here")
            return
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = full, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(full + suffix):
                sent, encoding = full + suffix, name
                break
        stat = os.stat(sent)
        tag = '"%x-%x-%s"' % (stat.st_mtime_ns, stat.st_size, encoding or "identity")
        self.send_response(304 if self.headers.get("If-None-Match") == tag else 200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        # Kept, but asked again each time: "not modified" costs a few bytes.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if self.headers.get("If-None-Match") == tag:
            self.end_headers()
            return
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        if body:
            with open(sent, "rb") as f:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)


def main():
    parser = argparse.ArgumentParser(description="Serves the built web page.")
    parser.add_argument("dir", help="the built page (build/web)")
    parser.add_argument("port", nargs="?", type=int, default=8080, help="the port (8080)")
    parser.add_argument("--host", default="", help="the address to listen on (every one)")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error(f"a port is a number from 0 to 65535, not {args.port}")
    root = os.path.realpath(args.dir)
    if not os.path.isfile(os.path.join(root, "vimbrel.html")):
        parser.error(f"no built page in {args.dir} (scripts/web.sh builds it)")
    PageHandler.root = root
    server = http.server.ThreadingHTTPServer((args.host, args.port), PageHandler)
    # The port actually taken (0 asks for a free one), for whoever started us.
    print(f"serving {root} on port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
