#!/usr/bin/env python3
"""Starts and stops the headless Chromium behind the stand-in engine's pages.

  ixo_chromium.py start --dir DIR   start one Chromium, wait for its relay,
                                    write DIR/address ("SECRET@127.0.0.1:PORT")
  ixo_chromium.py stop --dir DIR    stop the Chromium started in DIR

  ixo_chromium.py start --dir DIR --trust-cert PEM ...
                                    the pages also take the servers that
                                    show these certificates (the local test
                                    servers'); so does $IXO_CHROMIUM_TRUST_CERTS
                                    (PEM files, ':'-separated)

The browser is found on PATH (or $IXO_CHROMIUM) and runs with a new empty
profile of its own, removed again on stop. Its DevTools port is in a network
namespace of its own, so no local process reaches it; the only way in is a
loopback relay that answers a request only when it carries the run's secret
("X-Ixo-Engine-Secret"). The secret is in DIR/address, readable by its owner.
"""
import argparse
import base64
import hashlib
import hmac
import os
import secrets
import socket
import threading
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NAMES = ("chromium", "chromium-browser")


def find_browser():
    configured = os.environ.get("IXO_CHROMIUM")
    if configured:
        return configured if os.access(configured, os.X_OK) else shutil.which(configured)
    for name in NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return ""


def stop(directory):
    pid_text = read(os.path.join(directory, "pid"))
    if pid_text.isdigit():
        pid = int(pid_text)
        # The browser leads its own process group; its helpers go with it.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(pid, sig)
            except ProcessLookupError:
                break
            for _ in range(50):
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.05)
            else:
                continue
            break
    profile = read(os.path.join(directory, "profile"))
    if profile and os.path.basename(profile).startswith("ixo-chromium-"):
        shutil.rmtree(profile, ignore_errors=True)
    for name in ("pid", "address", "profile"):
        try:
            os.remove(os.path.join(directory, name))
        except OSError:
            pass


HEAD_LIMIT = 65536
HEAD_TIMEOUT_S = 10
FORBIDDEN = (b"HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 24\r\n"
             b"Connection: close\r\n\r\nMissing or wrong secret\n")


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s, how in ((sink, socket.SHUT_WR), (source, socket.SHUT_RD)):
        try:
            s.shutdown(how)
        except OSError:
            pass


def join(a, b):
    """Copies both ways until both ends are done, then closes both."""
    def run():
        t = threading.Thread(target=pump, args=(b, a), daemon=True)
        t.start()
        pump(a, b)
        t.join()
        a.close()
        b.close()
    threading.Thread(target=run, daemon=True).start()


def secret_of(head):
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"x-ixo-engine-secret":
            return value.strip()
    return b""


def admit(client, secret, inner):
    """Reads the request head; with the secret, hands the connection inside."""
    try:
        client.settimeout(HEAD_TIMEOUT_S)
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(4096)
            if not data or len(head) > HEAD_LIMIT:
                client.close()
                return
            head += data
        client.settimeout(None)
        if not hmac.compare_digest(secret_of(head.split(b"\r\n\r\n", 1)[0]), secret):
            client.sendall(FORBIDDEN)
            client.close()
            return
        hand_over(inner, client, head)
    except OSError:
        client.close()


def socks_connect(client):
    """Answers one SOCKS5 CONNECT (no authentication) from outside the
    namespace, so the browser's pages reach this machine's servers."""
    def exact(n):
        data = b""
        while len(data) < n:
            more = client.recv(n - len(data))
            if not more:
                raise OSError("cut")
            data += more
        return data
    try:
        client.settimeout(HEAD_TIMEOUT_S)
        _, count = exact(2)
        exact(count)
        client.sendall(b"\x05\x00")
        _, command, _, kind = exact(4)
        if kind == 1:
            host = socket.inet_ntoa(exact(4))
        elif kind == 3:
            host = exact(exact(1)[0]).decode("idna")
        elif kind == 4:
            host = socket.inet_ntop(socket.AF_INET6, exact(16))
        else:
            raise OSError("address kind")
        port = int.from_bytes(exact(2), "big")
        if command != 1:
            client.sendall(b"\x05\x07\x00\x01" + bytes(6))
            raise OSError("command")
        try:
            remote = socket.create_connection((host, port), timeout=10)
        except OSError:
            client.sendall(b"\x05\x05\x00\x01" + bytes(6))
            raise
        remote.settimeout(None)
        client.settimeout(None)
        client.sendall(b"\x05\x00\x00\x01" + bytes(6))
        join(client, remote)
    except OSError:
        client.close()


def receive_sockets(control, handle):
    """Calls handle(socket) for every socket the other side of `control` sends."""
    while True:
        try:
            _, fds, _, _ = socket.recv_fds(control, 1, 1)
        except OSError:
            break
        if not fds:
            break
        threading.Thread(target=handle, args=(socket.socket(fileno=fds[0]),), daemon=True).start()


def hand_over(control, sock, first=b""):
    """Sends the other side a new socket carrying `first`, then what `sock` sends."""
    ours, theirs = socket.socketpair()
    socket.send_fds(control, [b"c"], [theirs.fileno()])
    theirs.close()
    if first:
        ours.sendall(first)
    join(sock, ours)


def spki_hash(pem_path):
    """The base64 SHA-256 of the certificate's public key, as the browser's
    list of accepted keys names it; None when the file is no certificate."""
    key = subprocess.run(["openssl", "x509", "-in", pem_path, "-pubkey", "-noout"],
                         capture_output=True)
    if key.returncode != 0:
        return None
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=key.stdout,
                         capture_output=True)
    if der.returncode != 0 or not der.stdout:
        return None
    return base64.b64encode(hashlib.sha256(der.stdout).digest()).decode()


def serve_inside(control, directory, browser, spki):
    """Inside the namespace: loopback up, a SOCKS port whose connections are
    handed out, the browser, then one connection to its DevTools port for
    every socket handed in."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    socks = socket.socket()
    socks.bind(("127.0.0.1", 0))
    socks.listen(64)

    def socks_loop():
        while True:
            client, _ = socks.accept()
            hand_over(control, client)
    profile = tempfile.mkdtemp(prefix="ixo-chromium-")
    with open(os.path.join(directory, "profile"), "w") as f:
        f.write(profile)
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--remote-debugging-address=127.0.0.1",
            "--remote-debugging-port=0", "--hide-scrollbars", "--mute-audio",
            "--proxy-server=socks5://127.0.0.1:%d" % socks.getsockname()[1],
            "--proxy-bypass-list=<-loopback>",
            # Media a test page starts plays without a click, as after one.
            "--autoplay-policy=no-user-gesture-required"]
    if spki:
        # Only these keys' certificates are taken without a known authority.
        args.append("--ignore-certificate-errors-spki-list=" + spki)
    # The sandbox cannot run as root; the product's users are never root.
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    args.append("about:blank")
    log = open(os.path.join(directory, "chromium.log"), "wb")
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    port_file = os.path.join(profile, "DevToolsActivePort")
    port = 0
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and proc.poll() is None:
        lines = read(port_file).splitlines()
        if lines and lines[0].isdigit():
            port = int(lines[0])
            break
        time.sleep(0.05)
    control.sendall(b"%d\n" % port)
    if not port:
        proc.kill()
        return 1
    threading.Thread(target=socks_loop, daemon=True).start()
    def to_browser(handed):
        try:
            browser_side = socket.create_connection(("127.0.0.1", port), timeout=5)
            browser_side.settimeout(None)
        except OSError:
            handed.close()
            return
        join(handed, browser_side)
    receive_sockets(control, to_browser)
    proc.kill()
    return 0


def serve(directory, inner_fd, spki):
    """The relay: the browser in a network namespace of its own, reached only
    through this process."""
    if inner_fd is not None:
        control = socket.socket(fileno=inner_fd)
        return serve_inside(control, directory, find_browser(), spki)
    # Whole messages, so each handed socket travels with its own one byte.
    outer, inner = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "-r", "--net"]
    subprocess.Popen(unshare + [sys.executable, os.path.abspath(__file__), "serve", "--dir",
                                directory, "--inner-fd", str(inner.fileno()),
                                "--spki", spki],
                     pass_fds=[inner.fileno()], stdin=subprocess.DEVNULL)
    inner.close()
    reply = b""
    while not reply.endswith(b"\n"):
        data = outer.recv(64)
        if not data:
            break
        reply += data
    if not reply.strip().isdigit() or int(reply) == 0:
        return 1
    threading.Thread(target=receive_sockets, args=(outer, socks_connect), daemon=True).start()
    secret = secrets.token_hex(32)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    address = "%s@127.0.0.1:%d" % (secret, listener.getsockname()[1])
    path = os.path.join(directory, "address")
    fd = os.open(path + ".new", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(address)
    os.replace(path + ".new", path)
    secret = secret.encode()
    while True:
        client, _ = listener.accept()
        threading.Thread(target=admit, args=(client, secret, outer), daemon=True).start()


def start(directory, timeout_s, trusted):
    os.makedirs(directory, exist_ok=True)
    stop(directory)
    if not find_browser():
        print("[chromium] no Chromium on PATH (set IXO_CHROMIUM); pages stay plain", file=sys.stderr)
        return 1
    hashes = []
    for pem in trusted:
        digest = spki_hash(pem)
        if not digest:
            print("[chromium] %s holds no certificate" % pem, file=sys.stderr)
            return 1
        hashes.append(digest)
    # Its output goes to a file: a caller reading ours must not wait for the relay.
    log = open(os.path.join(directory, "relay.log"), "wb")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--dir", directory,
                             "--spki", ",".join(hashes)],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    log.close()
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(str(proc.pid))
    deadline = time.monotonic() + timeout_s
    path = os.path.join(directory, "address")
    while time.monotonic() < deadline:
        address = read(path)
        if address:
            print(address)
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    print("[chromium] Chromium gave no DevTools port (see %s)" %
          os.path.join(directory, "chromium.log"), file=sys.stderr)
    stop(directory)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=("start", "stop", "serve"))
    parser.add_argument("--dir", required=True)
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--inner-fd", type=int)
    parser.add_argument("--trust-cert", action="append", default=[])
    parser.add_argument("--spki", default="")
    a = parser.parse_args()
    directory = os.path.abspath(a.dir)
    if a.action == "serve":
        return serve(directory, a.inner_fd, a.spki)
    if a.action == "start":
        trusted = a.trust_cert + [p for p in os.environ.get("IXO_CHROMIUM_TRUST_CERTS", "").split(":")
                                  if p]
        return start(directory, a.timeout, trusted)
    stop(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
