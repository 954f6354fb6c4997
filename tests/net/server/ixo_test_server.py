#!/usr/bin/env python3
"""Local web server for tests: HTTP/1.1 and HTTPS on 127.0.0.1 only.

  ixo_test_server.py start --dir DIR   make the test CA, start in the background,
                                        wait until it listens, write DIR/ports
  ixo_test_server.py stop --dir DIR    stop the server started for DIR
  ixo_test_server.py run --dir DIR     run in the foreground
  --keep FILE                          (start, run) the routes are read from
                                        FILE at start and written back to it
                                        whenever one changes, so a stored
                                        profile outlasts the server
  --https-port N                       (start, run) HTTPS on N when it is free

See tests/README.md for the answers it gives and the control paths.
"""

import argparse
import base64
import datetime
import email.utils
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HOST = "127.0.0.1"


# ---------------------------------------------------------------------------
# Test certificate authorities, made fresh for every start.

def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(directory, name, common_name):
    """Writes NAME-ca.pem/.der and a server cert NAME-server.pem/-key.pem."""
    ca_key, ca_pem, ca_der = f"{name}-ca-key.pem", f"{name}-ca.pem", f"{name}-ca.der"
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
             "-days", "3", "-keyout", ca_key, "-out", ca_pem,
             "-subj", f"/CN={common_name}",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("x509", "-in", ca_pem, "-outform", "DER", "-out", ca_der, cwd=directory)
    srv_key, srv_csr, srv_pem = f"{name}-server-key.pem", f"{name}-server.csr", f"{name}-server.pem"
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout", srv_key,
             "-out", srv_csr, "-subj", "/CN=127.0.0.1", cwd=directory)
    ext = os.path.join(directory, f"{name}-server.ext")
    with open(ext, "w") as f:
        # Wine matches only DNS names, so 127.0.0.1 is listed as one too.
        f.write("subjectAltName=DNS:127.0.0.1,IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", srv_csr, "-CA", ca_pem, "-CAkey", ca_key,
             "-CAcreateserial", "-days", "3", "-sha256", "-extfile", ext,
             "-out", srv_pem, cwd=directory)


# ---------------------------------------------------------------------------
# State shared by every listener.

class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = []   # dicts: seq, listener, line, headers, body
        self.routes = {}     # path -> (params dict of lists, body bytes)
        self.seq = 0
        self.keep = None     # the file the routes are kept in, or None

    def load_routes(self):
        """The kept routes, when the file holds any (under no lock: before serving)."""
        try:
            with open(self.keep) as f:
                kept = json.load(f)
            for path, route in kept.items():
                self.routes[path] = (route["params"], base64.b64decode(route["body"]))
        except (OSError, ValueError, KeyError, TypeError, AttributeError):
            pass

    def save_routes(self):
        """Writes the routes to the kept file, atomically (under the lock)."""
        if not self.keep:
            return
        kept = {path: {"params": params, "body": base64.b64encode(body).decode("ascii")}
                for path, (params, body) in self.routes.items()}
        tmp = self.keep + ".tmp"
        try:
            with open(tmp, "w") as f:
                json.dump(kept, f)
            os.replace(tmp, self.keep)
        except OSError:
            pass

    def record(self, listener, line, headers, body):
        with self.lock:
            self.seq += 1
            self.requests.append({"seq": self.seq, "listener": listener,
                                  "line": line, "headers": headers, "body": body})

    def dump(self):
        def esc(b):
            if isinstance(b, str):
                b = b.encode("utf-8", "surrogateescape")
            return urllib.parse.quote_from_bytes(b, safe="")
        out = []
        with self.lock:
            for r in self.requests:
                out.append(f"request {r['seq']} {r['listener']}")
                out.append("line " + esc(r["line"]))
                for name, value in r["headers"]:
                    out.append("header " + esc(name) + " " + esc(value))
                out.append("body " + esc(r["body"]))
                out.append("end")
        return ("\n".join(out) + "\n").encode() if out else b""


STATE = State()


# ---------------------------------------------------------------------------
# One connection: read one request, record it, answer it, close.

class BadRequest(Exception):
    pass


def read_until(sock, buf, marker, limit=1 << 20):
    while marker not in buf:
        data = sock.recv(65536)
        if not data:
            raise BadRequest("closed")
        buf += data
        if len(buf) > limit:
            raise BadRequest("too long")
    return buf


def read_exact(sock, buf, n):
    while len(buf) < n:
        data = sock.recv(65536)
        if not data:
            raise BadRequest("closed in body")
        buf += data
    return buf[:n], buf[n:]


def read_request(sock):
    buf = read_until(sock, b"", b"\r\n\r\n")
    head, rest = buf.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    line = lines[0]
    headers = []
    for h in lines[1:]:
        name, _, value = h.partition(":")
        headers.append((name.strip(), value.strip()))
    lower = {n.lower(): v for n, v in headers}
    body = b""
    if lower.get("transfer-encoding", "").lower() == "chunked":
        while True:
            rest = read_until(sock, rest, b"\r\n")
            size_line, rest = rest.split(b"\r\n", 1)
            size = int(size_line.split(b";")[0], 16)
            chunk, rest = read_exact(sock, rest, size + 2)
            if size == 0:
                break
            body += chunk[:size]
    elif "content-length" in lower:
        body, rest = read_exact(sock, rest, int(lower["content-length"]))
    return line, headers, body


def body_of_length(n):
    # Digits that count up, so a cut or a repeated piece shows in a test.
    pattern = b"0123456789"
    return (pattern * (n // 10 + 1))[:n]


def param(params, name, default=None):
    values = params.get(name)
    return values[-1] if values else default


def answer(sock, params, body, request_body):
    """Sends the answer that PARAMS describe (see tests/README.md)."""
    delay = int(param(params, "delay_ms", "0"))
    if delay:
        time.sleep(delay / 1000.0)
    if param(params, "drop") == "head":
        return
    status = int(param(params, "status", "200"))
    reason = param(params, "reason", "Answer")
    if param(params, "len") is not None:
        body = body_of_length(int(param(params, "len")))
    elif param(params, "body") is not None:
        body = param(params, "body").encode("utf-8")
    elif param(params, "echo") is not None:
        body = request_body
    headers = []
    date = param(params, "date")
    if date is None:
        headers.append(("Date", email.utils.formatdate(usegmt=True)))
    elif date != "none":
        headers.append(("Date", date))
    if param(params, "location") is not None:
        headers.append(("Location", param(params, "location")))
    for h in params.get("header", []):
        name, _, value = h.partition(":")
        headers.append((name, value))
    chunked = param(params, "chunked") == "1"
    close_delimited = param(params, "close_delimited") == "1"
    if chunked:
        headers.append(("Transfer-Encoding", "chunked"))
    elif not close_delimited:
        headers.append(("Content-Length", param(params, "content_length", str(len(body)))))
    headers.append(("Connection", "close"))
    head = f"HTTP/1.1 {status} {reason}\r\n"
    head += "".join(f"{n}: {v}\r\n" for n, v in headers) + "\r\n"
    sock.sendall(head.encode("latin-1"))
    # drop=body: send the first half of the body, then close.
    if param(params, "drop") == "body":
        body = body[: len(body) // 2]
        if chunked and body:
            sock.sendall(b"%x\r\n" % len(body) + body + b"\r\n")
        else:
            sock.sendall(body)
        return
    piece = int(param(params, "piece", "0")) or len(body) or 1
    drip = int(param(params, "drip_ms", "0"))
    for i in range(0, len(body), piece):
        part = body[i:i + piece]
        if chunked:
            sock.sendall(b"%x\r\n" % len(part) + part + b"\r\n")
        else:
            sock.sendall(part)
        if drip:
            time.sleep(drip / 1000.0)
    if chunked:
        sock.sendall(b"0\r\n\r\n")


def merged_body(stored, key, request_body):
    """STORED (a JSON object) with the members of the JSON object REQUEST_BODY
    written into its object at KEY, as an account service keeps an update;
    None when either is not such an object."""
    try:
        document = json.loads(stored.decode("utf-8"))
        update = json.loads(request_body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None
    if not isinstance(document, dict) or not isinstance(update, dict):
        return None
    target = document.get(key)
    if not isinstance(target, dict):
        return None
    target.update(update)
    return json.dumps(document).encode("utf-8")


def refuses_bearer(params, headers):
    """Whether the route's refuse_bearer values name the request's token, as a
    service answers a token it no longer takes."""
    refused = params.get("refuse_bearer", [])
    for name, value in headers:
        if name.lower() == "authorization" and value.startswith("Bearer "):
            return value[len("Bearer "):] in refused
    return False


def control(sock, method, path, params, body):
    reply, status = b"", 200
    if path == "/_ixo/requests" and method == "GET":
        reply = STATE.dump()
    elif path == "/_ixo/reset":
        with STATE.lock:
            STATE.requests.clear()
            STATE.routes.clear()
            STATE.save_routes()
    elif path == "/_ixo/route" and method in ("PUT", "POST"):
        route_path = param(params, "path", "/")
        route_params = {k: v for k, v in params.items() if k != "path"}
        with STATE.lock:
            STATE.routes[route_path] = (route_params, body)
            STATE.save_routes()
    else:
        status = 404
    sock.sendall(b"HTTP/1.1 %d Control\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                 % (status, len(reply)) + reply)


def relay(a, b):
    """Copies bytes from a to b until a ends, then ends b's sending side."""
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    try:
        b.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def tunnel(conn, line):
    """Forward proxy: CONNECT to this machine's own listeners only."""
    parts = line.split(" ")
    host, _, port = (parts[1] if len(parts) > 1 else "").rpartition(":")
    if parts[0] != "CONNECT" or host not in ("localhost", "127.0.0.1") or not port.isdigit():
        conn.sendall(b"HTTP/1.1 403 Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        return
    try:
        upstream = socket.create_connection((HOST, int(port)), timeout=10)
    except OSError:
        conn.sendall(b"HTTP/1.1 502 Unreachable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        return
    upstream.settimeout(120)
    conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    back = threading.Thread(target=relay, args=(upstream, conn), daemon=True)
    back.start()
    relay(conn, upstream)
    back.join()
    upstream.close()


def handle(conn, listener, context):
    try:
        conn.settimeout(120)
        sock = conn
        if context is not None:
            sock = context.wrap_socket(conn, server_side=True)
        line, headers, body = read_request(sock)
        if listener == "proxy":
            STATE.record(listener, line, headers, body)
            tunnel(sock, line)
            return
        parts = line.split(" ")
        method, target = parts[0], parts[1] if len(parts) > 1 else "/"
        url = urllib.parse.urlsplit(target)
        params = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if url.path.startswith("/_ixo/") and listener == "http":
            control(sock, method, url.path, params, body)
            return
        STATE.record(listener, line, headers, body)
        with STATE.lock:
            route = STATE.routes.get(url.path)
            refused = route is not None and refuses_bearer(route[0], headers)
            key = param(route[0], "merge") if route is not None else None
            if refused:
                # A refused token changes nothing it asked for.
                route = ({"status": ["401"]}, b'{"code":401,"message":"unauthorised"}')
            elif key is not None and method == "PUT":
                stored = merged_body(route[1], key, body)
                if stored is not None:
                    route = (route[0], stored)
                    STATE.routes[url.path] = route
                    STATE.save_routes()
        if route is not None:
            merged = dict(route[0])
            answer(sock, merged, route[1], body)
        else:
            answer(sock, params, b"", body)
    except (OSError, ssl.SSLError, BadRequest, ValueError):
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def serve(listen_sock, listener, context):
    while True:
        conn, _ = listen_sock.accept()
        threading.Thread(target=handle, args=(conn, listener, context), daemon=True).start()


def run(directory, keep=None, https_port=0):
    if keep:
        STATE.keep = keep
        STATE.load_routes()
    make_ca(directory, "test", "Ixo Test CA")
    make_ca(directory, "untrusted", "Ixo Untrusted CA")
    listeners = {}
    for name in ("http", "https", "untrusted", "proxy"):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((HOST, https_port if name == "https" else 0))
        except OSError:
            s.bind((HOST, 0))
        s.listen(64)
        listeners[name] = s
    contexts = {"http": None, "proxy": None}
    for name, prefix in (("https", "test"), ("untrusted", "untrusted")):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(os.path.join(directory, f"{prefix}-server.pem"),
                            os.path.join(directory, f"{prefix}-server-key.pem"))
        contexts[name] = ctx
    for name, s in listeners.items():
        threading.Thread(target=serve, args=(s, name, contexts[name]), daemon=True).start()
    ports = "".join(f"{n} {s.getsockname()[1]}\n" for n, s in listeners.items())
    tmp = os.path.join(directory, "ports.tmp")
    with open(tmp, "w") as f:
        f.write(ports)
    os.replace(tmp, os.path.join(directory, "ports"))
    signal.sigwait([signal.SIGTERM, signal.SIGINT])


def stop(directory):
    pid_file = os.path.join(directory, "pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(pid, 0)
            time.sleep(0.1)
    except ProcessLookupError:
        pass
    for name in ("pid", "ports"):
        try:
            os.unlink(os.path.join(directory, name))
        except OSError:
            pass


def start(directory, keep=None, https_port=0):
    stop(directory)
    os.makedirs(directory, exist_ok=True)
    log = open(os.path.join(directory, "server.log"), "w")
    command = [sys.executable, os.path.abspath(__file__), "run", "--dir", directory]
    if keep:
        command += ["--keep", keep]
    if https_port:
        command += ["--https-port", str(https_port)]
    proc = subprocess.Popen(command,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(f"{proc.pid}\n")
    ports = os.path.join(directory, "ports")
    for _ in range(300):
        if os.path.exists(ports):
            print(open(ports).read(), end="")
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    print("test server did not start; see " + os.path.join(directory, "server.log"), file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop", "run"])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--keep")
    parser.add_argument("--https-port", type=int, default=0)
    args = parser.parse_args()
    directory = os.path.abspath(args.dir)
    keep = os.path.abspath(args.keep) if args.keep else None
    if args.command == "start":
        return start(directory, keep, args.https_port)
    if args.command == "stop":
        stop(directory)
        return 0
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
    run(directory, keep, args.https_port)
    return 0


if __name__ == "__main__":
    sys.exit(main())
