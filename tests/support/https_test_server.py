#!/usr/bin/env python3
"""A loopback HTTPS server for the tests of the HTTPS client and of sync.

Usage: https_test_server.py STATE_DIR

On start it makes its own certificate authority and a server certificate for
"localhost" (openssl, into STATE_DIR), listens on 127.0.0.1 at a free port and
prints "PORT <n>" on standard output. It then serves the five VESK Server
operations named by the query "?op=" and records every request it receives as
one JSON line in STATE_DIR/requests.jsonl, written before the reply is sent,
with the moment it had read the body on the system's monotonic clock.

STATE_DIR/script.json, read at every request, sets the accepted API key, user
name, PIN and real name, the conflicts a prepare reports, and per operation a
list of scripted replies. Two of its keys apply to each new connection:
  certificate           the certificate the server shows: "good" (the
                        default), "other_authority" (signed by an authority
                        the tests do not trust), "other_name" (for
                        elsewhere.invalid), "expired" or "not_yet_valid"
  receive_buffer        the connection's receive buffer in bytes (SO_RCVBUF),
                        (0: the system's), so that a body the server does
                        not read stays in the sender's send queue
Of the replies, the n-th request of an operation takes the n-th entry (null
or a missing entry: the normal reply). A scripted reply stands in
for the operation, which is carried out only when the entry holds "apply",
"mutate" or "flip". An entry may hold:
  status, fields        a sync message with that status
  status, raw           that body as it stands (contentType, location optional)
  headers               {"Name": "value"}: further header fields of the reply
  status, message_size  a valid sync message of exactly that many bytes
  no_length             the body ends at the close, without Content-Length
  mutate                the normal reply with these fields replaced
  flip                  the normal reply with the last character of each of
                        these fields changed
  drop                  the connection is closed without any reply
  stall                 seconds to wait before the reply
  drip                  {"piece", "every", "pieces", "rest"}: after the
                        header, the body in pieces of that many bytes with
                        that many seconds before each, at most that many
                        pieces; then the rest of the body at once when "rest"
                        is true, else the connection is closed, whatever the
                        announced length still owes
  slow_read             {"piece", "every"}: the request body is read in
                        pieces of that many bytes with that many seconds
                        before each
  append                {"path", "text"}: text appended to that file first
"""

import hashlib
import http.server
import json
import os
import secrets
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

STATE = sys.argv[1]
LOCK = threading.Lock()
COUNTS = {}
SERVER = {"token": None, "uploads": {}, "next": 1}


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=STATE,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates():
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", "-new", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Orlantic Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(STATE, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


# The faulty certificates, made when a script first asks for one: the
# server's key under another authority, another name, or dates that have
# passed or not yet begun, each otherwise as good as the good one.
CA_CONFIG = """[ca]
default_ca = test
[test]
database = index.txt
serial = serial.txt
new_certs_dir = .
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[localhost]
subjectAltName = DNS:localhost
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
[elsewhere]
subjectAltName = DNS:elsewhere.invalid
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
"""

FAULTY = {
    "other_name": ["-extensions", "elsewhere", "-subj", "/CN=elsewhere.invalid", "-days", "2"],
    "expired": ["-extensions", "localhost", "-startdate", "20200101000000Z", "-enddate", "20200102000000Z"],
    "not_yet_valid": ["-extensions", "localhost", "-startdate", "20991231000000Z",
                      "-enddate", "21000101000000Z"],
}


def make_faulty_certificate(name):
    target = name + ".pem"
    if name == "other_authority":
        openssl("req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", "other-ca.key", "-out", "other-ca.pem", "-days", "2",
                "-subj", "/CN=Elsewhere Test CA",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        openssl("x509", "-req", "-in", "server.csr", "-CA", "other-ca.pem", "-CAkey", "other-ca.key",
                "-CAcreateserial", "-out", target, "-days", "2", "-extfile", "server.ext")
        return target
    with open(os.path.join(STATE, "ca.cnf"), "w") as config:
        config.write(CA_CONFIG)
    if not os.path.exists(os.path.join(STATE, "index.txt")):
        open(os.path.join(STATE, "index.txt"), "w").close()
        with open(os.path.join(STATE, "serial.txt"), "w") as serial:
            serial.write("1000\n")
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
            "-in", "server.csr", "-out", target, "-notext", *FAULTY[name])
    return target


CONTEXTS = {}


def context_for(name):
    """The server's TLS context showing that certificate."""
    with LOCK:
        if name not in CONTEXTS:
            certificate = "server.pem" if name == "good" else make_faulty_certificate(name)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(STATE, certificate), os.path.join(STATE, "server.key"))
            context.sni_callback = choose_certificate
            CONTEXTS[name] = context
        return CONTEXTS[name]


def choose_certificate(connection, server_name, context):
    connection.context = context_for(script().get("certificate", "good"))


def encode_message(fields):
    lines = ["VESK-SYNC-1\n"]
    for name in sorted(fields, key=lambda n: n.encode()):
        lines.append(name.encode().hex() + "=" + fields[name].encode().hex() + "\n")
    return "".join(lines).encode()


def sized_message(size):
    # One field "p" of zero bytes, sized to the total; an odd total leaves
    # the last line without its line feed.
    if size % 2 == 0:
        return b"VESK-SYNC-1\n70=" + b"0" * (size - 16) + b"\n"
    return b"VESK-SYNC-1\n70=" + b"0" * (size - 15)


def decode_message(body):
    if not body.startswith(b"VESK-SYNC-1\n"):
        return None
    fields = {}
    text = body[12:].decode("ascii", "replace")
    if text.endswith("\n"):
        text = text[:-1]
    for line in text.split("\n") if text else []:
        if line == "" or "=" not in line:
            return None
        name, value = line.split("=", 1)
        try:
            fields[bytes.fromhex(name).decode("utf-8", "replace")] = \
                bytes.fromhex(value).decode("utf-8", "replace")
        except ValueError:
            return None
    return fields


def script():
    try:
        with open(os.path.join(STATE, "script.json")) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_request(b"")

    def peek_entry(self):
        """The scripted entry the current request will take, or {}."""
        op = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("op", [""])[0]
        with LOCK:
            entries = script().get("replies", {}).get(op, [])
            n = COUNTS.get(op, 0)
        return entries[n] if n < len(entries) and entries[n] is not None else {}

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        slow = self.peek_entry().get("slow_read")
        hasher = hashlib.sha256()
        head = b""
        keep = length <= 1 << 20
        kept = []
        remaining = length
        while remaining > 0:
            if slow:
                time.sleep(slow["every"])
            piece = self.rfile.read(min(remaining, slow["piece"] if slow else 65536))
            if not piece:
                break
            hasher.update(piece)
            if len(head) < 16:
                head += piece[:16 - len(head)]
            if keep:
                kept.append(piece)
            remaining -= len(piece)
        self.body_read_at = time.monotonic()
        self.body_sha256 = hasher.hexdigest()
        self.body_length = length - remaining
        self.body_head = head
        self.handle_request(b"".join(kept) if keep else None)

    def handle_request(self, body):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        op = query.get("op", [""])[0]
        fields = decode_message(body) if body is not None else None
        with LOCK:
            n = COUNTS.get(op, 0)
            COUNTS[op] = n + 1
            plan = script()
            entries = plan.get("replies", {}).get(op, [])
            entry = entries[n] if n < len(entries) and entries[n] is not None else {}
            if not entry or entry.get("apply") or "mutate" in entry or "flip" in entry:
                status, reply = self.operate(plan, op, fields)
            else:
                status, reply = 200, {}
            if "append" in entry:
                with open(entry["append"]["path"], "a") as target:
                    target.write(entry["append"]["text"])
            record = {
                "op": op, "method": self.command, "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "bodyLength": getattr(self, "body_length", 0),
                "bodySha256": getattr(self, "body_sha256", hashlib.sha256(b"").hexdigest()),
                "bodyHead": getattr(self, "body_head", b"").hex(),
                "bodyReadAt": getattr(self, "body_read_at", time.monotonic()),
                "fields": fields,
            }
            with open(os.path.join(STATE, "requests.jsonl"), "a") as log:
                log.write(json.dumps(record) + "\n")
        if "stall" in entry:
            time.sleep(entry["stall"])
        if entry.get("drop"):
            self.close_connection = True
            return
        content_type = "application/x-veskbackup"
        if "mutate" in entry:
            reply.update(entry["mutate"])
        for name in entry.get("flip", []):
            value = reply[name]
            reply[name] = value[:-1] + ("1" if value[-1:] == "0" else "0")
        if "fields" in entry:
            reply = entry["fields"]
        data = encode_message(reply)
        if "raw" in entry:
            data = entry["raw"].encode()
            content_type = entry.get("contentType", "text/html")
        if "message_size" in entry:
            data = sized_message(entry["message_size"])
        status = entry.get("status", status)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if "location" in entry:
            self.send_header("Location", entry["location"])
        for name, value in entry.get("headers", {}).items():
            self.send_header(name, value)
        if not entry.get("no_length"):
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            if "drip" in entry:
                self.drip(data, entry["drip"])
            else:
                self.wfile.write(data)
        except OSError:
            pass

    def drip(self, data, plan):
        self.wfile.flush()
        for n in range(plan["pieces"]):
            piece = data[n * plan["piece"]:(n + 1) * plan["piece"]]
            if not piece:
                break
            time.sleep(plan["every"])
            self.wfile.write(piece)
            self.wfile.flush()
        if plan.get("rest"):
            self.wfile.write(data[plan["pieces"] * plan["piece"]:])

    def operate(self, plan, op, fields):
        """The normal behaviour of a VESK Server: (status, reply fields)."""
        if self.headers.get("X-Vesk-Key") != plan.get("apiKey"):
            return 401, {"error": "Invalid API key."}
        fields = fields or {}
        if op == "authenticate":
            if fields.get("username") != plan.get("username") or fields.get("pin") != plan.get("pin"):
                return 401, {"error": "Invalid user name or PIN."}
            SERVER["token"] = secrets.token_hex(32)
            return 200, {"token": SERVER["token"], "realName": plan.get("realName", "")}
        if SERVER["token"] is None or self.headers.get("X-Vesk-Session") != SERVER["token"]:
            return 401, {"error": "Session expired."}
        uploads = SERVER["uploads"]
        if op == "prepare":
            # The inspector's header is required, though its value may be empty.
            if self.headers.get("X-Vesk-Inspector") is None:
                return 400, {"error": "Missing inspector."}
            upload_id = "upload-%d" % SERVER["next"]
            SERVER["next"] += 1
            uploads[upload_id] = {"digest": self.body_sha256, "state": "prepared"}
            reply = {"id": upload_id, "digest": self.body_sha256}
            for uid, pole in plan.get("conflicts", {}).items():
                reply["conflict:" + uid] = pole
            return 200, reply
        upload = uploads.get(fields.get("id", ""))
        if upload is None:
            return 404, {"error": "Unknown upload."}
        if op == "commit":
            if fields.get("digest") != upload["digest"] or upload["state"] != "prepared":
                return 409, {"error": "Upload does not match."}
            upload["state"] = "committed"
            return 200, {}
        if op == "receipt":
            verified = upload["state"] == "committed" and fields.get("digest") == upload["digest"]
            return 200, {"status": "verified" if verified else upload["state"],
                         "id": fields["id"], "digest": upload["digest"]}
        if op == "cancel":
            upload["state"] = "cancelled"
            return 200, {}
        return 400, {"error": "Unknown operation."}


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        receive_buffer = script().get("receive_buffer")
        if receive_buffer:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        # The handshake runs in the request's own thread, so a client that
        # gives up on the certificate holds up no one.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass


def main():
    make_certificates()
    server = Server(context_for("good"))
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
