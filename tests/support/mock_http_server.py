#!/usr/bin/env python3
"""A small HTTP(S) server for the online tests, on 127.0.0.1.

Usage: mock_http_server.py --record FILE [--cert PEM --key PEM] [--port N]

Prints "PORT <n>" on its first line once it listens (port 0: the system's
choice). Every request is appended to the record file as one JSON line
({"method", "path", "headers", "body"}; the body as Latin-1 text) before it is
answered; a TLS handshake that the client broke off is recorded as
{"event": "tls-handshake-failed"}. Each answer goes out in one send (and
TCP_NODELAY is set), so a client never waits on a delayed ACK.

The answer is chosen by the path (query parameters refine it):
  /ok                         200 "hello"
  /echo                       200, the request's body
  /gzip?size=N[&text=1]       200, N bytes gzip-encoded (text=1: words, else a line)
  /gzip-truncated?size=N      200, the gzip of N bytes cut in half
  /gzip-bomb?mb=N             200, N MiB of zeros gzip-encoded (a few KB sent)
  /lying-length?claim=N       200 claiming N bytes (1000), 10 sent, then closed
                              (stall=1: then kept open, silent, as /stall)
  /huge-header?kb=N&lines=L   200 with N KiB of headers in L lines (1)
  /stall                      never answers (until the client goes)
  /redirect?to=URL            302 to URL
  /status/<code>              that status, a short text body
  any path with header=Name:Value (repeatable) adds that header to the answer.

Other tests extend it: add a handler to ROUTES (path prefix -> function
(handler, query, body) returning (status, headers, body bytes)), or load
one with --extension FILE (a Python file whose register(ROUTES) is called).
"""
import argparse
import gzip
import json
import os
import random
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import ThreadingHTTPServer

from mock_handler import QuietHandler

RECORD_LOCK = threading.Lock()
RECORD_PATH = None
STOP = threading.Event()


def record(entry):
    with RECORD_LOCK:
        with open(RECORD_PATH, 'a', encoding='utf-8') as f:
            f.write(json.dumps(entry) + '\n')


def pattern_bytes(size):
    line = b'Zarquel answer line 0123456789 abcdefghijklmnopqrstuvwxyz\n'
    return (line * (size // len(line) + 1))[:size]


def route_ok(handler, query, body):
    return 200, [('Content-Type', 'text/plain')], b'hello'


def route_echo(handler, query, body):
    return 200, [('Content-Type', 'application/octet-stream')], body


GZIP_CACHE = {}


def text_bytes(size):
    # Words in a fixed pseudo-random order: compresses about as well as a
    # real answer (3 to 1), unlike a repeated line.
    rng = random.Random(1)
    words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    out = bytearray()
    while len(out) < size:
        out += (' '.join(rng.choice(words) for _ in range(12)) + '\n').encode()
    return bytes(out[:size])


def route_gzip(handler, query, body):
    size = int(query.get('size', ['1000'])[0])
    text = query.get('text', ['0'])[0] == '1'
    key = (size, text)
    if key not in GZIP_CACHE:
        GZIP_CACHE[key] = gzip.compress(text_bytes(size) if text else pattern_bytes(size), 6)
    return 200, [('Content-Encoding', 'gzip')], GZIP_CACHE[key]


def route_gzip_truncated(handler, query, body):
    size = int(query.get('size', ['20000'])[0])
    packed = gzip.compress(pattern_bytes(size), 6)
    return 200, [('Content-Encoding', 'gzip')], packed[:len(packed) // 2]


BOMB_CACHE = {}


def route_gzip_bomb(handler, query, body):
    mb = int(query.get('mb', ['64'])[0])
    if mb not in BOMB_CACHE:
        BOMB_CACHE[mb] = gzip.compress(bytes(mb << 20), 1)
    return 200, [('Content-Encoding', 'gzip')], BOMB_CACHE[mb]


def route_lying_length(handler, query, body):
    claim = int(query.get('claim', ['1000'])[0])
    handler.send_raw(b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n0123456789' % claim)
    if query.get('stall', ['0'])[0] == '1':
        return route_stall(handler, query, body)
    handler.close_connection = True
    return None


def route_huge_header(handler, query, body):
    kb = int(query.get('kb', ['200'])[0])
    lines = max(1, int(query.get('lines', ['1'])[0]))
    return 200, [('X-Huge-%d' % i, 'h' * ((kb << 10) // lines)) for i in range(lines)], b'big'


def route_stall(handler, query, body):
    # Wait until the client goes away (or the server ends).
    conn = handler.connection
    conn.settimeout(0.2)
    while not STOP.is_set():
        try:
            if conn.recv(1) == b'':
                break
        except socket.timeout:
            continue
        except (OSError, ssl.SSLError):
            break
    handler.close_connection = True
    return None


def route_redirect(handler, query, body):
    target = query.get('to', ['/ok'])[0]
    return 302, [('Location', target)], b'moved'


def route_status(handler, query, body):
    code = int(handler.path_only.rsplit('/', 1)[-1] or '500')
    return code, [('Content-Type', 'text/plain')], ('status %d' % code).encode()


ROUTES = {
    '/ok': route_ok,
    '/echo': route_echo,
    '/gzip-truncated': route_gzip_truncated,
    '/gzip-bomb': route_gzip_bomb,
    '/gzip': route_gzip,
    '/lying-length': route_lying_length,
    '/huge-header': route_huge_header,
    '/stall': route_stall,
    '/redirect': route_redirect,
    '/status/': route_status,
}

REASONS = {200: 'OK', 302: 'Found', 404: 'Not Found', 500: 'Internal Server Error'}


class Handler(QuietHandler):
    def send_raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length > 0 else b''
        parts = urllib.parse.urlsplit(self.path)
        self.path_only = parts.path
        query = urllib.parse.parse_qs(parts.query)
        record({'method': self.command, 'path': self.path,
                'headers': [[k, v] for k, v in self.headers.items()],
                'body': body.decode('latin-1')})
        handler = None
        for prefix in sorted(ROUTES, key=len, reverse=True):
            if self.path_only == prefix or (prefix.endswith('/') and self.path_only.startswith(prefix)):
                handler = ROUTES[prefix]
                break
        if handler is None:
            result = (404, [('Content-Type', 'text/plain')], b'no such path')
        else:
            result = handler(self, query, body)
        if result is None:
            return
        status, headers, payload = result
        for extra in query.get('header', []):
            name, _, value = extra.partition(':')
            headers = list(headers) + [(name, value.strip())]
        head = 'HTTP/1.1 %d %s\r\n' % (status, REASONS.get(status, 'Status'))
        for name, value in headers:
            head += '%s: %s\r\n' % (name, value)
        head += 'Content-Length: %d\r\n\r\n' % len(payload)
        self.send_raw(head.encode('latin-1') + (payload if self.command != 'HEAD' else b''))

    do_GET = do_POST = do_PUT = do_HEAD = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a client that
        # stalls it holds up nobody else.
        if self.tls is not None:
            try:
                request.settimeout(10)
                request = self.tls.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                record({'event': 'tls-handshake-failed'})
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def main():
    global RECORD_PATH
    parser = argparse.ArgumentParser()
    parser.add_argument('--record', required=True)
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--extension', action='append', default=[])
    args = parser.parse_args()
    RECORD_PATH = args.record
    open(RECORD_PATH, 'w').close()
    for path in args.extension:
        scope = {'__file__': path}
        with open(path, encoding='utf-8') as f:
            exec(compile(f.read(), path, 'exec'), scope)
        scope['register'](ROUTES)
    server = Server(('127.0.0.1', args.port), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.tls = context
    print('PORT %d' % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        STOP.set()


if __name__ == '__main__':
    main()
