#!/usr/bin/python3
"""A stand-in for the Vantory panel on 127.0.0.1, for the panel tests and the bench.

Usage: fake_panel.py DIR [CERT KEY]

Serves HTTP (and HTTPS when a certificate and key are given) on free ports and writes
them to DIR/port and DIR/tls_port. Its behaviour comes from DIR/config.json, read again
on every request, so that each test sets the answers it needs:

  {"token": "...",                       expected bearer token (default "tok-123")
   "open": ["GET /media/a.zip", ...],     routes served without the token (as a file
                                          store the panel sends its clients on to)
   "routes": {"GET /api/instances/": [answer, answer, ...], ...}}

A route's answers are used in turn, the last one repeating; the counters start again
whenever the configuration's text changes. An answer is an object with:
  status        HTTP status (default 200)
  json          any JSON value, sent as the body
  pad           N blanks sent before the JSON value (an answer of any size, sent
                without holding it; no Content-Length, the end of the connection ends it)
  body          a text body (with content_type, default text/plain)
  file          a file to send as the body; generate: N makes and sends an N-byte file
  length        the Content-Length to promise (to cut a body short)
  delay         seconds to wait before answering
  rate          bytes per second for a slow body
  redirect      a Location for a 302 answer (or for the answer's status, when given)
Every request is appended to DIR/requests.log as one JSON line. A CONNECT to the
server's own TLS port is tunnelled there, as a proxy does (logged with the target as its
path); one to any other place is refused. The server ends when its standard input
reaches end of file (the test process has gone).
"""

import json
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = sys.argv[1]
CONFIG = os.path.join(DIR, "config.json")
LOG = os.path.join(DIR, "requests.log")
USER_AGENT = "VelmoraStudio-VantoryBackups/1.0"

lock = threading.Lock()
state = {"text": None, "config": {}, "hits": {}, "tls_port": None}


def current_config():
    try:
        with open(CONFIG, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        text = "{}"
    with lock:
        if text != state["text"]:
            state["text"] = text
            try:
                state["config"] = json.loads(text)
            except ValueError:
                state["config"] = {}
            state["hits"] = {}
        return state["config"]


def next_answer(config, key):
    answers = config.get("routes", {}).get(key)
    if not answers:
        return None
    with lock:
        n = state["hits"].get(key, 0)
        state["hits"][key] = n + 1
    return answers[min(n, len(answers) - 1)]


def log_request(entry):
    with lock:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def generated_file(size):
    path = os.path.join(DIR, "blob-%d" % size)
    with lock:
        if not os.path.exists(path):
            block = os.urandom(1 << 20)
            tmp = path + ".tmp"
            with open(tmp, "wb") as f:
                left = size
                while left > 0:
                    f.write(block[: min(left, len(block))])
                    left -= len(block)
            os.rename(tmp, path)
    return path


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_CONNECT(self):
        log_request({"method": self.command, "path": self.path, "tls": False})
        host, _, port = self.path.rpartition(":")
        if host not in ("localhost", "127.0.0.1") or port != str(state["tls_port"]):
            return self.send_json(403, {"detail": "Not this proxy's."})
        try:
            upstream = socket.create_connection(("127.0.0.1", int(port)))
        except OSError:
            return self.send_json(502, {"detail": "No way there."})
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        back = threading.Thread(target=pump, args=(upstream, self.connection), daemon=True)
        back.start()
        pump(self.connection, upstream)
        back.join()
        upstream.close()
        self.close_connection = True

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        entry = {
            "method": self.command,
            "path": self.path,
            "authorization": self.headers.get("Authorization"),
            "accept": self.headers.get("Accept"),
            "user_agent": self.headers.get("User-Agent"),
            "content_type": self.headers.get("Content-Type"),
            "body": body,
            "tls": isinstance(self.connection, ssl.SSLSocket),
        }
        log_request(entry)

        config = current_config()
        key = self.command + " " + self.path
        token = config.get("token", "tok-123")
        if key not in config.get("open", []) and \
                self.headers.get("Authorization") != "Bearer " + token:
            return self.send_json(401, {"detail": "Invalid token."})
        if self.headers.get("Accept") != "application/json":
            return self.send_json(406, {"detail": "Not acceptable."})
        if self.headers.get("User-Agent") != USER_AGENT:
            return self.send_json(400, {"detail": "Unknown client."})

        answer = next_answer(config, key)
        if answer is None:
            return self.send_json(404, {"detail": "Not found."})
        time.sleep(answer.get("delay", 0))
        if "redirect" in answer:
            self.send_response(answer.get("status", 302))
            self.send_header("Location", answer["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        status = answer.get("status", 200)
        if "generate" in answer:
            return self.send_file(status, generated_file(answer["generate"]), answer)
        if "file" in answer:
            return self.send_file(status, answer["file"], answer)
        if "pad" in answer:
            return self.send_padded(status, answer["pad"], json.dumps(answer.get("json")))
        if "json" in answer:
            data = json.dumps(answer["json"]).encode("utf-8")
            kind = "application/json"
        else:
            data = answer.get("body", "").encode("utf-8")
            kind = answer.get("content_type", "text/plain")
        self.send_bytes(status, kind, data, answer)

    def send_json(self, status, value):
        self.send_bytes(status, "application/json", json.dumps(value).encode("utf-8"), {})

    def send_bytes(self, status, kind, data, answer):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(answer.get("length", len(data))))
        self.end_headers()
        self.write_body(data, answer.get("rate"))

    def write_body(self, data, rate):
        if not rate:
            self.wfile.write(data)
            return
        step = max(1, rate // 10)
        for at in range(0, len(data), step):
            self.wfile.write(data[at:at + step])
            self.wfile.flush()
            time.sleep(0.1)

    def send_padded(self, status, size, value):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        block = b" " * (1 << 20)
        try:
            while size > 0:
                self.wfile.write(block[: min(size, len(block))])
                size -= len(block)
            self.wfile.write(value.encode("utf-8"))
        except OSError:
            pass  # the client stopped reading, as it should past its limit

    def send_file(self, status, path, answer):
        size = os.path.getsize(path)
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(answer.get("length", size)))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            if answer.get("rate"):
                self.write_body(f.read(), answer["rate"])
            else:
                # Large bodies go out through sendfile on plain HTTP.
                self.connection.sendfile(f)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


def serve(server):
    server.serve_forever(poll_interval=0.05)


def write_port(name, port):
    tmp = os.path.join(DIR, name + ".tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(DIR, name))


def main():
    plain = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=serve, args=(plain,), daemon=True).start()
    if len(sys.argv) >= 4:
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        threading.Thread(target=serve, args=(secure,), daemon=True).start()
        state["tls_port"] = secure.server_address[1]
        write_port("tls_port", secure.server_address[1])
    write_port("port", plain.server_address[1])
    # The test process holds the other end of standard input; its end is ours.
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
