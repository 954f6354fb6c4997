#!/usr/bin/env python3
"""Makes a Chromium user-data directory the import tests discover.

  make_chromium_profiles.py --dir DIR

Debian's own Chromium visits pages of a local web server in two profiles,
"Default" and "Profile 1", so "Local State", "History" and the cookie stores
are written by Chromium itself; "Default" is given a bookmarks file in
Chromium's format before Chromium opens it. Only the files the import reads
are kept (DIR/User Data/...), the caches are dropped.
"""
import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

PAGES = {
    "/one.html": b"<title>Imported Page One</title><p>one</p>",
    "/two.html": b"<title>Imported Page Two</title><p>two</p>"
                 b"<script>document.cookie='kept=1; max-age=86400'</script>",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = PAGES.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Set-Cookie", "visited=yes; Max-Age=86400")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def bookmarks_file(base):
    def url(name, path, id_):
        return {"type": "url", "name": name, "url": base + path, "id": str(id_),
                "date_added": "13300000000000000", "guid": "00000000-0000-4000-8000-%012d" % id_}
    def folder(name, children, id_):
        return {"type": "folder", "name": name, "children": children, "id": str(id_),
                "date_added": "13300000000000000", "date_modified": "0",
                "guid": "00000000-0000-4000-8000-%012d" % id_}
    return {"version": 1, "roots": {
        "bookmark_bar": folder("Bookmarks bar", [
            url("Imported Page One", "/one.html", 4),
            folder("Reading", [url("Imported Page Two", "/two.html", 6)], 5)], 1),
        "other": folder("Other bookmarks", [url("Elsewhere", "/three.html", 7)], 2),
        "synced": folder("Mobile bookmarks", [], 3)}}


def visit(browser, user_data, profile, url):
    subprocess.run([browser, "--headless=new", "--no-sandbox", "--no-first-run",
                    "--disable-gpu", "--user-data-dir=" + user_data,
                    "--profile-directory=" + profile, "--dump-dom", url],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    browser = os.environ.get("IXO_CHROMIUM") or shutil.which("chromium")
    if not browser:
        sys.exit("chromium is not installed")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    scratch = tempfile.mkdtemp(prefix="ixo-chromium-profile-")
    try:
        os.makedirs(os.path.join(scratch, "Default"))
        with open(os.path.join(scratch, "Default", "Bookmarks"), "w", encoding="utf-8") as f:
            json.dump(bookmarks_file(base), f)
        visit(browser, scratch, "Default", base + "/one.html")
        visit(browser, scratch, "Profile 1", base + "/two.html")
        with open(os.path.join(scratch, "Local State"), encoding="utf-8") as f:
            order = json.load(f)["profile"]["profiles_order"]
        if sorted(order) != ["Default", "Profile 1"]:
            sys.exit("Chromium listed the profiles %r" % (order,))
        out = os.path.join(args.dir, "User Data")
        shutil.rmtree(args.dir, ignore_errors=True)
        os.makedirs(out)
        shutil.copy2(os.path.join(scratch, "Local State"), out)
        for profile in order:
            for name in ("History", "Bookmarks", "Cookies", os.path.join("Network", "Cookies")):
                source = os.path.join(scratch, profile, name)
                if os.path.isfile(source):
                    target = os.path.join(out, profile, name)
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copy2(source, target)
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
