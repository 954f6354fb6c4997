#!/usr/bin/env python3
"""The account service's feedback API for tests, over HTTPS on 127.0.0.1.

  ixo_feedback_service.py start --dir DIR   serve with DIR/test-server.pem (made by
                                             the test server), write DIR/feedback-port
  ixo_feedback_service.py stop --dir DIR
  ixo_feedback_service.py run --dir DIR

Presign hands out upload addresses on this server; uploads are kept in
DIR/feedback-uploads; submit answers a feedback id. Every request is logged.
Control (same listener): POST /_feedback/reset; POST
/_feedback/fail?step=presign|upload|submit&mode=500|401|drop|stall&count=N[&ms=N]
makes the next N requests of that step fail; PUT /_feedback/profile sets the
body of /api/auth/profile; GET /_feedback/log answers the log as JSON.
"""

import argparse
import hashlib
import http.server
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


class State:
    def __init__(self, directory):
        self.lock = threading.Lock()
        self.directory = directory
        self.uploads = os.path.join(directory, "feedback-uploads")
        os.makedirs(self.uploads, exist_ok=True)
        self.reset()

    def reset(self):
        self.log = []
        self.faults = []  # [step, mode, count, ms]
        self.seq = 0
        self.feedback_id = 1000
        self.profile = b'{"code":0,"data":{}}'

    def take_fault(self, step):
        with self.lock:
            for fault in self.faults:
                if fault[0] == step and fault[2] > 0:
                    fault[2] -= 1
                    return fault[1], fault[3]
        return None, 0


def make_handler(state, port_holder):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length else b""

        def answer(self, status, payload, content_type="application/json"):
            data = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def record(self, step, body, status, extra=None):
            entry = {"step": step, "method": self.command, "path": self.path,
                     "authorization": self.headers.get("Authorization", ""),
                     "contentType": self.headers.get("Content-Type", ""),
                     "headers": {k.lower(): v for k, v in self.headers.items()},
                     "status": status}
            if extra:
                entry.update(extra)
            try:
                entry["json"] = json.loads(body) if body and step in ("presign", "submit") else None
            except ValueError:
                entry["json"] = None
            with state.lock:
                state.log.append(entry)

        def fault(self, step, body):
            mode, ms = state.take_fault(step)
            if mode is None:
                return False
            if mode in ("drop", "stall"):
                if mode == "stall":
                    time.sleep(ms / 1000.0)
                self.record(step, body, 0, {"fault": mode})
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return True
            status = int(mode)
            self.record(step, body, status, {"fault": mode})
            self.answer(status, {"code": 1, "message": "scripted failure"})
            return True

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/_feedback/log":
                with state.lock:
                    self.answer(200, state.log)
                return
            if path == "/api/auth/profile":
                self.answer(200, state.profile)
                return
            self.answer(404, {"code": 404, "message": "not found"})

        def do_POST(self):
            parts = urllib.parse.urlsplit(self.path)
            body = self.body()
            if parts.path == "/_feedback/reset":
                with state.lock:
                    state.reset()
                self.answer(200, {})
                return
            if parts.path == "/_feedback/fail":
                q = urllib.parse.parse_qs(parts.query)
                with state.lock:
                    state.faults.append([q["step"][0], q["mode"][0], int(q.get("count", ["1"])[0]),
                                         int(q.get("ms", ["0"])[0])])
                self.answer(200, {})
                return
            if parts.path == "/api/auth/feedback/v2/attachments/presign":
                if self.fault("presign", body):
                    return
                if not self.headers.get("Authorization", "").startswith("Bearer ") or \
                        len(self.headers.get("Authorization", "")) <= 7:
                    self.record("presign", body, 401)
                    self.answer(401, {"code": 401, "message": "unauthorised"})
                    return
                request = json.loads(body)
                out = []
                for item in request.get("attachments", []):
                    with state.lock:
                        state.seq += 1
                        n = state.seq
                    key = f"feedback/{n}/{urllib.parse.quote(item['filename'])}"
                    out.append({"filename": item["filename"], "object_key": key,
                                "upload_url": f"https://{HOST}:{port_holder[0]}/upload/{n}"
                                              f"?X-Amz-Signature=sig{n}",
                                "headers": {"x-amz-meta-trace": f"t{n}", "x-number": 7}})
                self.record("presign", body, 200)
                self.answer(200, {"code": 0, "data": {"attachments": out}})
                return
            if parts.path == "/api/auth/feedback/v2/submit":
                if self.fault("submit", body):
                    return
                with state.lock:
                    state.feedback_id += 1
                    fid = state.feedback_id
                self.record("submit", body, 200, {"feedbackId": fid})
                self.answer(200, {"code": 0, "data": {"feedback_id": fid}})
                return
            self.answer(404, {"code": 404, "message": "not found"})

        def do_PUT(self):
            parts = urllib.parse.urlsplit(self.path)
            body = self.body()
            if parts.path == "/_feedback/profile":
                with state.lock:
                    state.profile = body
                self.answer(200, {})
                return
            if parts.path.startswith("/upload/"):
                if self.fault("upload", body):
                    return
                name = parts.path[len("/upload/"):]
                target = os.path.join(state.uploads, f"{name}-{time.time_ns()}.bin")
                with open(target, "wb") as f:
                    f.write(body)
                self.record("upload", body, 200, {"size": len(body), "file": target,
                                                   "sha256": hashlib.sha256(body).hexdigest()})
                self.answer(200, b"", "text/plain")
                return
            self.answer(404, {"code": 404, "message": "not found"})

    return Handler


def run(directory):
    state = State(directory)
    port_holder = [0]
    server = http.server.ThreadingHTTPServer((HOST, 0), make_handler(state, port_holder))
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(directory, "test-server.pem"),
                        os.path.join(directory, "test-server-key.pem"))
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    port_holder[0] = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    tmp = os.path.join(directory, "feedback-port.tmp")
    with open(tmp, "w") as f:
        f.write(f"{port_holder[0]}\n")
    os.replace(tmp, os.path.join(directory, "feedback-port"))
    signal.sigwait([signal.SIGTERM, signal.SIGINT])


def stop(directory):
    pid_file = os.path.join(directory, "feedback-pid")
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
    for name in ("feedback-pid", "feedback-port"):
        try:
            os.unlink(os.path.join(directory, name))
        except OSError:
            pass


def start(directory):
    stop(directory)
    log = open(os.path.join(directory, "feedback-service.log"), "w")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "run", "--dir", directory],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    with open(os.path.join(directory, "feedback-pid"), "w") as f:
        f.write(f"{proc.pid}\n")
    port = os.path.join(directory, "feedback-port")
    for _ in range(300):
        if os.path.exists(port):
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    print("feedback service did not start; see feedback-service.log", file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop", "run"])
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    directory = os.path.abspath(args.dir)
    if args.command == "start":
        return start(directory)
    if args.command == "stop":
        stop(directory)
        return 0
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
    run(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
