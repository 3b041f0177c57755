#!/usr/bin/env python3
"""Checks that the program's sources compile warning-free with GCC.

    tools/gcc-check.py BUILD_DIR [--jobs N]

BUILD_DIR is a GCC configuration of the whole tree (tests and benchmarks
on) whose compile_commands.json lists every unit the program, the installer,
its packer, the tests and the benchmarks compile. Each unit is compiled for its diagnostics only
(-fsyntax-only, with the unit's own flags and -Werror), which finds what GCC
refuses or warns about in a third of a full build's time; `tools/start.sh`
then builds the same units. Units the build writes itself (embedded data
files) are skipped: they are byte arrays. Exits 1 naming each unit that
failed, with its diagnostics.
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def check_command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg in ("-c", "-MD") or arg.startswith(("-MF", "-MT", "-MQ")):
            if arg in ("-MF", "-MT", "-MQ"):
                skip = True
            continue
        out.append(arg)
    # A launcher (ccache) in front of the compiler has nothing to cache here.
    while out and os.path.basename(out[0]) in ("ccache", "sccache"):
        out.pop(0)
    return out + ["-fsyntax-only", "-Werror"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    generated = os.path.join(os.path.abspath(args.build), "generated") + os.sep
    units = [e for e in entries if not os.path.abspath(e["file"]).startswith(generated)]
    if not units:
        print(f"{args.build}: no units to check")
        return 1

    def run(entry):
        result = subprocess.run(check_command(entry), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], result.returncode, result.stdout + result.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, code, text in pool.map(run, units):
            if code != 0 or text.strip():
                failed.append((name, text))
    for name, text in failed:
        print(f"== {name}")
        print(text.rstrip())
    print(f"GCC checked {len(units)} units: {len(failed)} with diagnostics")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
