"""Download routes for mock_http_server.py (--extension): files to fetch as
a setup program would be fetched.

  /file/<name>?size=N                 200, N pattern bytes, sent in pieces
  /drip/<name>?size=N&piece=K&ms=D    200 claiming N bytes, K bytes every D ms
                                      until all is sent or the client goes;
                                      with &path=PATH, the bytes of that file
  /script/<name>?marker=PATH          200, a shell script that writes each of
                                      its arguments on a line of PATH
  /loop/<name>                        302 to itself, for ever
  /served/<name>?path=PATH            200, the bytes of the local file PATH
  /stall/<name>?size=N&after=K        200 claiming N bytes, K bytes, then
                                      silence until the client goes
"""
import socket
import ssl
import time

PIECE = 1 << 20


def pattern(size):
    line = b'Zarquel setup bytes 0123456789 abcdefghijklmnopqrstuvwxyz\n'
    return (line * (size // len(line) + 1))[:size]


def head(handler, size):
    handler.send_raw(b'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n'
                     b'Content-Length: %d\r\n\r\n' % size)


def route_file(handler, query, body):
    size = int(query.get('size', ['1000'])[0])
    head(handler, size)
    data = pattern(size)
    try:
        for start in range(0, size, PIECE):
            handler.send_raw(data[start:start + PIECE])
    except (OSError, ssl.SSLError):
        pass
    handler.close_connection = True
    return None


def route_drip(handler, query, body):
    piece = int(query.get('piece', ['1000'])[0])
    delay = int(query.get('ms', ['50'])[0]) / 1000.0
    if 'path' in query:
        with open(query['path'][0], 'rb') as f:
            data = f.read()
        size = len(data)
    else:
        size = int(query.get('size', ['1000000'])[0])
        data = pattern(size)
    head(handler, size)
    try:
        for start in range(0, size, piece):
            handler.send_raw(data[start:start + piece])
            time.sleep(delay)
    except (OSError, ssl.SSLError, socket.error):
        pass
    handler.close_connection = True
    return None


def route_script(handler, query, body):
    marker = query.get('marker', ['/dev/null'])[0]
    script = ('#!/bin/sh\nfor a in "$@"; do printf \'%%s\\n\' "$a"; done > \'%s\'\n' % marker).encode()
    return 200, [('Content-Type', 'application/octet-stream')], script


def route_loop(handler, query, body):
    return 302, [('Location', handler.path)], b'again'


def route_served(handler, query, body):
    with open(query.get('path', ['/dev/null'])[0], 'rb') as f:
        data = f.read()
    return 200, [('Content-Type', 'application/octet-stream')], data


def route_stall(handler, query, body):
    size = int(query.get('size', ['1000000'])[0])
    after = int(query.get('after', ['1000'])[0])
    head(handler, size)
    try:
        handler.send_raw(pattern(size)[:after])
        # Silent, but gone as soon as the client hangs up (at most a minute).
        handler.connection.settimeout(0.2)
        end = time.time() + 60
        while time.time() < end:
            try:
                if not handler.connection.recv(1):
                    break
            except socket.timeout:
                continue
    except (OSError, ssl.SSLError, socket.error):
        pass
    handler.close_connection = True
    return None


def register(routes):
    routes['/file/'] = route_file
    routes['/drip/'] = route_drip
    routes['/script/'] = route_script
    routes['/loop/'] = route_loop
    routes['/served/'] = route_served
    routes['/stall/'] = route_stall
