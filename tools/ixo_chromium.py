#!/usr/bin/env python3
"""Starts and stops the headless Chromium behind the stand-in engine's pages.

  ixo_chromium.py start --dir DIR   start one Chromium, wait for its DevTools
                                    port, write DIR/address ("127.0.0.1:PORT")
  ixo_chromium.py stop --dir DIR    stop the Chromium started in DIR

The browser is found on PATH (or $IXO_CHROMIUM) and runs with a new empty
profile of its own, removed again on stop. It listens on loopback only.
"""
import argparse
import os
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


def start(directory, timeout_s):
    os.makedirs(directory, exist_ok=True)
    stop(directory)
    browser = find_browser()
    if not browser:
        print("[chromium] no Chromium on PATH (set IXO_CHROMIUM); pages stay plain", file=sys.stderr)
        return 1
    profile = tempfile.mkdtemp(prefix="ixo-chromium-")
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--remote-debugging-address=127.0.0.1",
            "--remote-debugging-port=0", "--hide-scrollbars", "--mute-audio",
            # Media a test page starts plays without a click, as after one.
            "--autoplay-policy=no-user-gesture-required"]
    # The sandbox cannot run as root; the product's users are never root.
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    args.append("about:blank")
    log = open(os.path.join(directory, "chromium.log"), "wb")
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(str(proc.pid))
    with open(os.path.join(directory, "profile"), "w") as f:
        f.write(profile)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        lines = read(port_file).splitlines()
        if lines and lines[0].isdigit():
            with open(os.path.join(directory, "address"), "w") as f:
                f.write("127.0.0.1:" + lines[0])
            print("127.0.0.1:" + lines[0])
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
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("--dir", required=True)
    parser.add_argument("--timeout", type=float, default=30)
    a = parser.parse_args()
    directory = os.path.abspath(a.dir)
    if a.action == "start":
        return start(directory, a.timeout)
    stop(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
