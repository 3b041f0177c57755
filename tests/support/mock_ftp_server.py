#!/usr/bin/env python3
"""An FTP server for the online tests, on 127.0.0.1 (pyftpdlib).

Usage: mock_ftp_server.py --root DIR --user NAME --password TEXT [--port N] [--no-mlsd]
                          [--read-only SUBDIR]... [--canned SUBDIR=FILE]...
                          [--record FILE] [--stall-greeting] [--stall-stor NAME]...
                          [--drop-stor-once NAME]...

Prints "PORT <n>" on its first line once it listens (port 0: the system's
choice). The user may read, write, create folders and delete under DIR;
passive mode only, on ports the system picks. With --no-mlsd the server
knows no machine listing (MLSD), as older servers, and lists with LIST only.
Each --read-only folder (below DIR, made when missing) may be listed and read
but nothing may be stored, made or deleted in it, as on a site where the
user lacks write permission there. Each --canned folder (made when missing)
is listed, by LIST and MLSD alike, as the bytes of FILE, whatever it holds:
a hostile or huge listing as a server might send it.

Faults, for the tests of stalls and broken connections: with --record every
command received is appended to FILE as one line (a password as "PASS *"),
and each fault below adds a line of its own when it strikes ("STALL name",
"DROP name"). --stall-greeting sends the greeting and then answers nothing.
A STOR of a file named by --stall-stor is never answered (the client waits
for a reply that does not come); the first STOR of a file named by
--drop-stor-once closes the control connection at once, later ones work.
"""
import argparse
import logging
import os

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
    parser.add_argument('--read-only', action='append', default=[])
    parser.add_argument('--canned', action='append', default=[])
    parser.add_argument('--record')
    parser.add_argument('--stall-greeting', action='store_true')
    parser.add_argument('--stall-stor', action='append', default=[])
    parser.add_argument('--drop-stor-once', action='append', default=[])
    args = parser.parse_args()
    dropped = set()

    def record(line):
        if args.record:
            with open(args.record, 'a') as f:
                f.write(line + '\n')
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm='elradfmwMT')
    for folder in args.read_only:
        path = os.path.join(args.root, folder)
        os.makedirs(path, exist_ok=True)
        authorizer.override_perm(args.user, path, perm='elr', recursive=True)
    canned = {}
    for spec in args.canned:
        folder, _, listing = spec.partition('=')
        path = os.path.realpath(os.path.join(args.root, folder))
        os.makedirs(path, exist_ok=True)
        with open(listing, 'rb') as f:
            canned[path] = f.read()

    class Handler(FTPHandler):
        def _canned(self, path, cmd):
            data = canned.get(os.path.realpath(path))
            if data is None:
                return False
            self.push_dtp_data(data, isproducer=False, cmd=cmd)
            return True

        def ftp_LIST(self, path):
            return path if self._canned(path, 'LIST') else FTPHandler.ftp_LIST(self, path)

        def ftp_MLSD(self, path):
            return path if self._canned(path, 'MLSD') else FTPHandler.ftp_MLSD(self, path)

        def process_command(self, cmd, *a, **kw):
            record('PASS *' if cmd == 'PASS' else ('%s %s' % (cmd, a[0] if a else '')).strip())
            if args.stall_greeting:
                return None
            return FTPHandler.process_command(self, cmd, *a, **kw)

        def ftp_STOR(self, file, mode='w'):
            name = os.path.basename(file)
            if name in args.stall_stor:
                record('STALL ' + name)
                return None
            if name in args.drop_stor_once and name not in dropped:
                dropped.add(name)
                record('DROP ' + name)
                self.close()
                return None
            return FTPHandler.ftp_STOR(self, file, mode)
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
