#!/usr/bin/env python3
"""A stand-in for the web service, for the tests of the SOAP client.

Listens on 127.0.0.1 at a free port (printed as "PORT n" on the first line
of standard output), optionally over TLS. Every request is appended to a record file as
one XML element <Request method path operation tls> holding a <Header name>
per header line and the <Body length> (as text; bytes that are not text are
replaced); a TLS handshake that failed as <Refused reason> (the reason
"HTTP_REQUEST" is plain HTTP sent to the TLS port). Answers come from a script
file (JSON) that the test rewrites whenever it likes; it is read again on
every request:

    {"Login": [answer, ...], "upload.ashx": [...], "*": [...]}

The operation of a SOAP request is the first element inside soap12:Body; of
any other request its path's last part. Answers of an operation are used in
turn, the last one again when they run out (a changed script starts over).
An answer is an object:

    status    HTTP status (200)
    headers   extra header lines {"X-Error": "1002 InvalidPassword Wrong"}
    body      the body text (UTF-8)
    result    shorthand: a SOAP envelope holding <OpResponse><OpResult>...
    gzip      send the body gzip-compressed ("Content-Encoding: gzip")
    truncate  cut the (compressed) body to this many bytes
    length    the Content-Length to claim (a lie when it differs)
    stall     seconds to wait before answering (the connection stays open)
    close     close the connection after the answer

A script may also hold a collaboration project kept in memory:

    {"project": {"id": 12, "name": "Smiths", "epoch": 1}, ...}

It is created empty (version 0) the first time the script names it, and
again when its "epoch" changes. Operations the script has no answer for are
then answered from it: CollaborationProjectUpload (ProjectId, Version the
sender's base, XmlDelta) keeps the delta as the next version, or answers
error 1210 when the base is not the latest version;
CollaborationProjectDownload (ProjectId, Version) answers the latest Version
and, as XmlDelta, the deltas after the version asked (all of them when none
is asked) one after another; CollaborationProjectDownloadVersion answers the
deltas up to the version asked; CollaborationProjectsListing lists the
project; CollaborationProjectDelete forgets it; CollaborationProjectCreate
(Name) starts it again, empty, and answers its ID.

A script may also hold a report publishing site kept in a folder:

    {"publishing": {"root": "/tmp/site", "user": "ann", "password": "pw"}, ...}

Operations the script has no answer for are then answered from it: Login
(Username and Password must be the site's, else error 1002);
PublishReportBegin (Folder) answers this server as Server and "/" Folder as
UrlRelative; DirectoryListing (DirectoryName) lists that folder of the site
(Files.F with TS, the write time as 16 hexadecimal digits of 100 ns since
1601, and Size; Directories.D); upload.ashx stores the body (inflated when
sent gzip-compressed) as X-FileName under the root, with X-TimestampWin32 as
its write time, and refuses a name that would leave the root (error 1101);
PublishReportEnd answers success; a GET of any other path serves the file of
that path under the root (404 when missing).

Each answer goes out in one send with TCP_NODELAY, so a client never waits
on delayed acknowledgements. The server ends on SIGTERM, or by itself after
--lifetime seconds.
"""

import argparse
import gzip
import json
import os
import re
import ssl
import threading
import time
import xml.etree.ElementTree as ElementTree
from http.server import ThreadingHTTPServer
from xml.sax.saxutils import escape, quoteattr

from mock_handler import QuietHandler

CONTROL = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffd]")
OPERATION = re.compile(rb"<soap12:Body>\s*<([A-Za-z_][\w.-]*)")


def envelope(operation, inner):
    return (
        "<?xml version='1.0' encoding='utf-8'?>"
        "<soap:Envelope xmlns:soap='http://www.w3.org/2003/05/soap-envelope'><soap:Body>"
        f"<{operation}Response xmlns='http://services.zarquel.com/ws/'>"
        f"<{operation}Result>{inner}</{operation}Result></{operation}Response>"
        "</soap:Body></soap:Envelope>"
    )


DECLARATION = re.compile(r"^\s*<\?xml[^>]*\?>\s*")


def parameters(body):
    """The operation's parameters (direct children of its element) by name."""
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError:
        return {}
    found = {}
    for element in root.iter():
        if element.tag.endswith("Body"):
            for operation in element:
                for child in operation:
                    found[child.tag.split("}")[-1]] = child.text or ""
                return found
    return found


class Project:
    def __init__(self, spec):
        self.spec = spec
        self.id = int(spec.get("id", 12))
        self.name = spec.get("name", "Project")
        self.deltas = []  # the text of version n is deltas[n - 1]
        self.deleted = False

    def ok(self, operation, inner):
        return {"result": "<ErrorCode>0</ErrorCode>" + inner}

    def chain(self, first, last):
        return "".join(DECLARATION.sub("", d) for d in self.deltas[first:last])

    def answer(self, operation, params):
        if operation == "CollaborationProjectsListing":
            if self.deleted:
                return self.ok(operation, "")
            return self.ok(
                operation,
                "<ProjectInfo><ID>{}</ID><Name>{}</Name><Version>{}</Version><UserRank>ProjectCreator</UserRank>"
                "<DateCreated>2026-12-01</DateCreated><DateLastModified>2026-12-14</DateLastModified>"
                "</ProjectInfo>".format(self.id, escape(self.name), len(self.deltas)),
            )
        if operation == "CollaborationProjectCreate":
            self.deltas = []
            self.deleted = False
            self.name = params.get("Name", self.name)
            return self.ok(operation, "<ID>{}</ID>".format(self.id))
        if operation not in (
            "CollaborationProjectUpload",
            "CollaborationProjectDownload",
            "CollaborationProjectDownloadVersion",
            "CollaborationProjectDelete",
        ):
            return None
        if self.deleted or params.get("ProjectId", "") != str(self.id):
            return {"result": "<ErrorCode>1205</ErrorCode><ErrorName>ProjectNotFound</ErrorName>"
                              "<ErrorDescription>No such collaboration project</ErrorDescription>"}
        if operation == "CollaborationProjectDelete":
            self.deleted = True
            return self.ok(operation, "")
        latest = len(self.deltas)
        if operation == "CollaborationProjectUpload":
            base = int(params.get("Version") or -1)
            if base != latest:
                return {"result": "<ErrorCode>1210</ErrorCode><ErrorName>VersionConflict</ErrorName>"
                                  "<ErrorDescription>The project has a newer version</ErrorDescription>"}
            self.deltas.append(params.get("XmlDelta", ""))
            return self.ok(operation, "<Version>{}</Version>".format(len(self.deltas)))
        asked = params.get("Version")
        if operation == "CollaborationProjectDownloadVersion":
            upto = max(0, min(int(asked or 0), latest))
            return self.ok(operation, "<Version>{}</Version><XmlDelta>{}</XmlDelta>".format(
                upto, escape(self.chain(0, upto))))
        since = max(0, min(int(asked or 0), latest))
        return self.ok(operation, "<Version>{}</Version><XmlDelta>{}</XmlDelta>".format(
            latest, escape(self.chain(since, latest))))


# --- report publishing site -------------------------------------------------

FILETIME_EPOCH_OFFSET = 116444736000000000  # 100 ns ticks from 1601 to 1970


class PublishingSite:
    def __init__(self, spec):
        self.spec = spec
        self.root = os.path.realpath(spec["root"])
        os.makedirs(self.root, exist_ok=True)

    def ok(self, inner=""):
        return {"result": "<ErrorCode>0</ErrorCode>" + inner}

    def inside(self, name):
        """The real path of a site name, or None when it would leave the root."""
        parts = [p for p in name.replace("\\", "/").split("/") if p not in ("", ".")]
        if not parts or any(p == ".." or CONTROL.search(p) for p in parts):
            return None
        path = os.path.realpath(os.path.join(self.root, *parts))
        if path != self.root and not path.startswith(self.root + os.sep):
            return None
        return path

    def answer(self, operation, params, headers, body, server_address):
        if operation == "Login":
            if params.get("Username") == self.spec.get("user") and params.get("Password") == self.spec.get("password"):
                return self.ok()
            return {"result": "<ErrorCode>1002</ErrorCode><ErrorName>InvalidPassword</ErrorName>"
                              "<ErrorDescription>The password is not correct</ErrorDescription>"}
        if operation == "PublishReportBegin":
            folder = params.get("Folder", "").strip("/")
            return self.ok("<Server>127.0.0.1:{}</Server><UrlRelative>/{}</UrlRelative>".format(
                server_address[1], escape(folder)))
        if operation == "PublishReportEnd":
            return self.ok()
        if operation == "DirectoryListing":
            name = params.get("DirectoryName", "").strip("/")
            path = self.root if not name else self.inside(name)
            files, folders = "", ""
            if path and os.path.isdir(path):
                for entry in sorted(os.listdir(path)):
                    full = os.path.join(path, entry)
                    if os.path.isdir(full):
                        folders += "<D>{}</D>".format(escape(entry))
                    else:
                        st = os.stat(full)
                        ticks = st.st_mtime_ns // 100 + FILETIME_EPOCH_OFFSET
                        files += "<F TS='{:016X}' Size='{}'>{}</F>".format(ticks, st.st_size, escape(entry))
            return self.ok("<Files>{}</Files><Directories>{}</Directories>".format(files, folders))
        if operation == "upload.ashx":
            path = self.inside(headers.get("X-FileName", ""))
            if path is None:
                return {"body": "<ZarquelResult><ErrorCode>1101</ErrorCode><ErrorName>InvalidFileName</ErrorName>"
                                "<ErrorDescription>The file name is not allowed</ErrorDescription></ZarquelResult>"}
            data = body
            if "gzip" in (headers.get("Content-Type") or ""):
                data = gzip.decompress(body)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            stamp = headers.get("X-TimestampWin32")
            if stamp:
                ns = (int(stamp, 16) - FILETIME_EPOCH_OFFSET) * 100
                os.utime(path, ns=(ns, ns))
            return {"body": "<ZarquelResult><ErrorCode>0</ErrorCode></ZarquelResult>"}
        return None

    def serve(self, path):
        local = self.inside(path.split("?", 1)[0])
        if local is None or not os.path.isfile(local):
            return {"status": 404, "body": "Not found"}
        with open(local, "rb") as f:
            return {"raw": f.read()}


class State:
    def __init__(self, script_path, record_path):
        self.script_path = script_path
        self.record_path = record_path
        self.lock = threading.Lock()
        self.script_text = None
        self.script = {}
        self.used = {}
        self.project = None
        self.site = None

    def answer_for(self, operation, body=b"", headers=None, server_address=None, method="POST", path=""):
        with self.lock:
            try:
                with open(self.script_path, encoding="utf-8") as f:
                    text = f.read()
            except OSError:
                text = "{}"
            if text != self.script_text:
                self.script_text = text
                self.script = json.loads(text or "{}")
                self.used = {}
                spec = self.script.get("project")
                if spec is None:
                    self.project = None
                elif self.project is None or self.project.spec != spec:
                    self.project = Project(spec)
                site = self.script.get("publishing")
                if site is None:
                    self.site = None
                elif self.site is None or self.site.spec != site:
                    self.site = PublishingSite(site)
            if self.site is not None and operation not in self.script:
                if method == "GET":
                    return self.site.serve(path)
                answer = self.site.answer(operation, parameters(body), headers or {}, body, server_address)
                if answer is not None:
                    return answer
            if self.project is not None and operation not in self.script:
                answer = self.project.answer(operation, parameters(body))
                if answer is not None:
                    return answer
            answers = self.script.get(operation) or self.script.get("*") or [{}]
            n = self.used.get(operation, 0)
            self.used[operation] = n + 1
            return dict(answers[min(n, len(answers) - 1)])

    def record_refusal(self, reason):
        with self.lock:
            with open(self.record_path, "a", encoding="utf-8") as f:
                f.write("<Refused reason={}/>\n".format(quoteattr(reason)))

    def record(self, entry):
        body = CONTROL.sub("?", entry["body"].decode("utf-8", "replace"))
        text = "<Request method={} path={} operation={} tls='{}'>".format(
            quoteattr(entry["method"]), quoteattr(entry["path"]), quoteattr(entry["operation"]), int(entry["tls"])
        )
        for name, value in entry["headers"]:
            text += "<Header name={}>{}</Header>".format(quoteattr(name), escape(value))
        text += "<Body length='{}'>{}</Body></Request>\n".format(len(entry["body"]), escape(body))
        with self.lock:
            with open(self.record_path, "a", encoding="utf-8") as f:
                f.write(text)


class Handler(QuietHandler):
    server_version = "MockSoap/1"

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        found = OPERATION.search(body[:4096])
        operation = found.group(1).decode() if found else self.path.rstrip("/").rsplit("/", 1)[-1]
        state = self.server.state
        state.record(
            {
                "method": self.command,
                "path": self.path,
                "operation": operation,
                "headers": list(self.headers.items()),
                "body": body,
                "tls": self.server.tls,
            }
        )
        answer = state.answer_for(operation, body, self.headers, self.server.server_address, self.command, self.path)
        stall = float(answer.get("stall", 0))
        if stall:
            end = time.monotonic() + stall
            while time.monotonic() < end:
                time.sleep(0.02)
        status = int(answer.get("status", 200))
        if "result" in answer:
            payload = envelope(operation, answer["result"]).encode()
        elif "raw" in answer:
            payload = answer["raw"]
        else:
            payload = answer.get("body", "").encode()
        headers = {"Content-Type": "text/xml; charset=utf-8"}
        if answer.get("gzip"):
            payload = gzip.compress(payload)
            headers["Content-Encoding"] = "gzip"
        if "truncate" in answer:
            payload = payload[: int(answer["truncate"])]
        headers["Content-Length"] = str(answer.get("length", len(payload)))
        headers.update(answer.get("headers", {}))
        close = bool(answer.get("close")) or "length" in answer
        if close:
            headers["Connection"] = "close"
        reason = self.responses.get(status, ("Status",))[0]
        head = f"HTTP/1.1 {status} {reason}\r\n" + "".join(f"{k}: {v}\r\n" for k, v in headers.items())
        try:
            self.wfile.write(head.encode("latin-1") + b"\r\n" + payload)
            self.wfile.flush()
        except OSError:
            pass
        if close:
            self.close_connection = True

    do_POST = handle_any
    do_GET = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, state, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.state = state
        self.context = context
        self.tls = context is not None

    def get_request(self):
        sock, address = super().get_request()
        if self.context is not None:
            sock.settimeout(10)
            try:
                sock = self.context.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError) as refused:
                # A client that refused the certificate sent nothing; one
                # that spoke plain HTTP to this port is recorded as such.
                reason = getattr(refused, "reason", None) or type(refused).__name__
                self.state.record_refusal(str(reason))
                sock.close()
                raise OSError("handshake refused")
            sock.settimeout(None)
        return sock, address

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = Server(State(args.script, args.record), context)
    print(f"PORT {server.server_address[1]}", flush=True)
    stop = threading.Timer(args.lifetime, lambda: os._exit(0))
    stop.daemon = True
    stop.start()
    server.serve_forever(poll_interval=0.05)


if __name__ == "__main__":
    main()
