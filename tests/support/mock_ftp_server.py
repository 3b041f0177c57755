#!/usr/bin/env python3
"""An FTP server for the online tests, on 127.0.0.1 (pyftpdlib).

Usage: mock_ftp_server.py --root DIR --user NAME --password TEXT [--port N] [--no-mlsd]

Prints "PORT <n>" on its first line once it listens (port 0: the system's
choice). The user may read, write, create folders and delete under DIR;
passive mode only, on ports the system picks. With --no-mlsd the server
knows no machine listing (MLSD), as older servers, and lists with LIST only.
"""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--user', required=True)
    parser.add_argument('--password', required=True)
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--no-mlsd', action='store_true')
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm='elradfmwMT')
    class Handler(FTPHandler):
        pass
    handler = Handler
    if args.no_mlsd:
        handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != 'MLSD'}
    handler.authorizer = authorizer
    handler.banner = 'Zarquel test FTP server ready.'
    # Refuse a wrong password at once rather than after the usual pause.
    handler.auth_failed_timeout = 0.05
    server = FTPServer(('127.0.0.1', args.port), handler)
    print('PORT %d' % server.socket.getsockname()[1], flush=True)
    server.serve_forever(timeout=0.2, handle_exit=True)


if __name__ == '__main__':
    main()
