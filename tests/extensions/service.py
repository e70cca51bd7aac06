#!/usr/bin/env python3
"""A local stand-in for the extension service, for the test suites.

Serves HTTPS on 127.0.0.1 with a certificate for "localhost" signed by a throw-away CA that
it makes with openssl into DIR/certs (ca.pem is what a client must trust). Prints
"port N" on its first line of output once it listens; stop it by its process id.

What it answers is read from DIR/catalogue.json at every request, so a test can change it
between requests:
  extensions: [{id, name, version, build, enabled, files: [names under DIR/packages],
                byId: true  -> an empty address field, the file served by getdlc.php,
                digest: "wrong", address: "foreign" | "http"}]
  list: a raw list reply in place of the one built from extensions
  listSuffix: text appended to the built reply
  status: {page: code}   slow: {page: seconds}   oversized: {page: bytes}
  unsized: [page]  -> sent in chunks with no length ahead, so only what arrives can be capped
Enabled flags are kept per session token and changed by dlcaction.php. Every request is
appended to DIR/requests.log as one JSON line: method, page, path, fields, cookie.
"""

import argparse
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
FLAGS = {}  # token -> {id: bool}


def make_certificates(certs):
    os.makedirs(certs, exist_ok=True)
    ca_key, ca_pem = os.path.join(certs, "ca.key"), os.path.join(certs, "ca.pem")
    key, csr, pem = (os.path.join(certs, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(certs, "server.ext")
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", *curve, "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=Local test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("req", *curve, "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem, "-days", "2",
        "-extfile", ext)
    return pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def catalogue(self):
        try:
            with open(os.path.join(self.server.dir, "catalogue.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def fields(self):
        url = urllib.parse.urlsplit(self.path)
        fields = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if self.command == "POST":
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace")
            fields.update(urllib.parse.parse_qsl(body, keep_blank_values=True))
        return url.path, fields

    def record(self, page, path, fields):
        line = json.dumps({"method": self.command, "page": page, "path": self.path, "fields": fields,
                           "cookie": self.headers.get("Cookie") is not None})
        with LOCK, open(os.path.join(self.server.dir, "requests.log"), "a") as f:
            f.write(line + "\n")

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if self.unsized:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if body:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(body), body))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def handle_request(self):
        path, fields = self.fields()
        page = path.rsplit("/", 1)[-1]
        self.record(page, path, fields)
        cat = self.catalogue()
        self.unsized = page in cat.get("unsized", [])
        time.sleep(cat.get("slow", {}).get(page, 0))
        if page in cat.get("status", {}):
            return self.reply(cat["status"][page], b"the service failed")
        if page in cat.get("oversized", {}):
            return self.reply(200, b"x" * cat["oversized"][page])
        if page == "redirect":
            return self.reply(302, b"", [("Location", "/keepalive.php")])
        if page == "cookie":
            return self.reply(200, b"ok", [("Set-Cookie", "kept=1; Path=/")])
        if page == "getdlclist.php":
            return self.reply(200, self.list_reply(cat, fields.get("session", "")).encode())
        if page == "getdlc.php":
            for e in cat.get("extensions", []):
                if str(e["id"]) == fields.get("id") and e.get("byId"):
                    return self.reply(200, self.package(e["files"][0]))
            return self.reply(200, b"")
        if page == "dlcaction.php":
            self.act(fields)
            return self.reply(200, b"")
        if page == "keepalive.php":
            return self.reply(200, b"")
        if path.startswith("/files/") and os.path.isfile(self.file_path(page)):
            return self.reply(200, self.package(page))
        return self.reply(404, b"")

    def file_path(self, name):
        return os.path.join(self.server.dir, "packages", os.path.basename(name))

    def package(self, name):
        if not os.path.isfile(self.file_path(name)):
            return b""
        with open(self.file_path(name), "rb") as f:
            return f.read()

    def act(self, fields):
        if fields.get("action") != "1" or not fields.get("ids"):
            return
        flags = FLAGS.setdefault(fields.get("session", ""), {})
        for i, v in zip(fields["ids"].split("|"), fields.get("values", "").split("|")):
            flags[i] = v == "1"

    def list_reply(self, cat, token):
        if "list" in cat:
            return cat["list"]
        flags = FLAGS.get(token, {})
        records = []
        for e in cat.get("extensions", []):
            enabled = flags.get(str(e["id"]), e.get("enabled", False))
            if e.get("byId"):
                addresses = ""
            else:
                host = {"foreign": "https://127.0.0.1", "http": "http://localhost"}.get(e.get("address"),
                                                                                       "https://localhost")
                addresses = ",".join("%s:%d/files/%s" % (host, self.server.port, n) for n in e["files"])
            digests = ",".join(hashlib.sha256(self.package(n) + (b"!" if e.get("digest") == "wrong" else b""))
                               .hexdigest() for n in e["files"])
            records.append("|".join([str(e["id"]), e["name"], e["version"], str(e["build"]),
                                     "1" if enabled else "0", addresses, digests]))
        return "|".join(records) + cat.get("listSuffix", "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.dir, "packages"), exist_ok=True)
    pem, key = make_certificates(os.path.join(args.dir, "certs"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.dir = args.dir
    server.port = server.server_address[1]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.port, flush=True)
    # A test that dies without stopping us leaves no service behind.
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
