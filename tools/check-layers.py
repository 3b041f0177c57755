#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

The layers come from cmake/layers.txt. A file belongs to the folder it lies
in: <folder>/..., tests/<folder>/..., bench/<folder>/... or fuzz/<folder>/....
The shared test helpers (tests/support/) belong to no layer of their own: what
they include counts for every file that includes them, so a foundation test
cannot reach the language layer through a helper. tests/support/TestMain.cpp
is the main of the language layer's tests and above, and is checked as such.

The services of the online and report layers show nothing themselves: their
windows live in app/ (or controls/) and the services report through hooks
and callbacks. So online/ includes no wx header at all, and report/ no wx
header of windows.

Usage: tools/check-layers.py [repository root]   (exit 1 and one line per
upward include or window header when there is any)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
WX_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](wx/[^>"]+)[>"]', re.M)

# Folders of services: no wx header at all (None), or none of windows.
SERVICE_FOLDERS = {'online': None, 'report': 'windows'}
# wx headers that hold no window: the application object's posted calls.
WX_NOT_WINDOWS = {'wx/app.h', 'wx/string.h', 'wx/thread.h'}


def read_layers(root):
    layers, only = {}, {}
    with open(os.path.join(root, 'cmake', 'layers.txt'), encoding='utf-8') as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith('#'):
                continue
            layers[fields[0]] = int(fields[1])
            if len(fields) > 2:
                only[fields[0]] = set(fields[2:])
    return layers, only


def allowed(user, used, layers, only):
    if used == user:
        return True
    if user in only:
        return used in only[user]
    if used in only:  # a folder with its own list (the installer) serves nobody
        return False
    return layers[used] <= layers[user]


def owner(path, layers):
    parts = path.split('/')
    if parts[0] in layers:
        return parts[0]
    if parts[0] in ('tests', 'bench', 'fuzz') and len(parts) > 2 and parts[1] in layers:
        return parts[1]
    if path == 'tests/support/TestMain.cpp':
        return 'localisation'
    return None


def sources(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d != 'build']
        for name in files:
            if name.endswith(('.h', '.cpp')):
                full = os.path.join(top, name)
                yield os.path.relpath(full, root).replace(os.sep, '/')


def includes(root, path, cache):
    if path not in cache:
        try:
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                text = f.read()
        except OSError:
            text = ''
        found = []
        for m in INCLUDE.finditer(text):
            line = text.count('\n', 0, m.start()) + 1
            found.append((line, m.group(1)))
        cache[path] = found
    return cache[path]


def support_path(include):
    # Test files name their helpers "support/X.h"; fuzzers "tests/support/X.h".
    if include.startswith('support/'):
        return 'tests/' + include
    if include.startswith('tests/support/'):
        return include
    return None


def check(root):
    layers, only = read_layers(root)
    cache, problems = {}, []
    for path in sorted(sources(root)):
        user = owner(path, layers)
        if user is None:
            continue
        # Walk the file's includes, through the shared test helpers.
        stack, seen = [(path, None)], set()
        while stack:
            current, via = stack.pop()
            for line, inc in includes(root, current, cache):
                helper = support_path(inc)
                if helper:
                    if helper not in seen:
                        seen.add(helper)
                        stack.append((helper, via or '%s:%d' % (path, line)))
                    continue
                used = inc.split('/')[0]
                if used in layers and not allowed(user, used, layers, only):
                    where = '%s:%d' % (current, line)
                    through = ' (through %s)' % via if via else ''
                    problems.append('%s: includes "%s" of %s (layer %d), above %s (layer %d)%s' % (
                        where, inc, used, layers[used], user, layers[user], through))
    return problems


def check_window_headers(root):
    problems = []
    for path in sorted(sources(root)):
        folder = path.split('/')[0]
        if folder not in SERVICE_FOLDERS:
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for m in WX_INCLUDE.finditer(text):
            header = m.group(1)
            if SERVICE_FOLDERS[folder] == 'windows' and header in WX_NOT_WINDOWS:
                continue
            line = text.count('\n', 0, m.start()) + 1
            why = 'report/ holds no new window' if folder == 'report' else 'online/ is free of wx'
            problems.append('%s:%d: includes <%s>; %s (windows go to app/ or controls/)' % (path, line, header, why))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    problems = check(os.path.abspath(root))
    windows = check_window_headers(os.path.abspath(root))
    for p in problems + windows:
        print(p)
    if problems:
        print('%d include(s) reach a higher layer; see cmake/layers.txt' % len(problems))
    if windows:
        print('%d window header(s) in the services of online/ or report/' % len(windows))
    if problems or windows:
        return 1
    print('layers hold')
    return 0


if __name__ == '__main__':
    sys.exit(main())
