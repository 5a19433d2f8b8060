#!/usr/bin/env python3
"""Serves the browser build's folder (build/web/site) on 127.0.0.1 with the cross-origin isolation
headers its wasm threads need, for playing it here and for its browser test.

Usage: serve-web.py [FOLDER] [--port N]   (port 0 picks a free one; the address is printed)"""
import argparse
import functools
import http.server
import os
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    """Static files, with the headers that give the page SharedArrayBuffer."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def serve(folder, port=0, handler_class=IsolatedHandler):
    """A started server on 127.0.0.1 (call serve_forever on a thread); its port is server_port.
    A test may pass a subclass of IsolatedHandler that answers some paths its own way."""
    handler = functools.partial(handler_class, directory=folder)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("folder", nargs="?", default=os.path.join(here, "..", "build", "web", "site"))
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        sys.exit("serve-web.py: no index.html in %s (build the web version first)" % args.folder)
    server = serve(args.folder, args.port)
    print("the game at http://127.0.0.1:%d/" % server.server_port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
