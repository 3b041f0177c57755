#!/usr/bin/env python3
"""Gathers the figures the benchmarks print and ends a run with one table.

A benchmark states each figure it is held to on a line of its own
(bench/support/Goal.h):

    [figure] <name> = <value> | goal: at most <goal> | met

tools/bench.sh starts each benchmark's output with "== bench_<name>"; the
lines are read from the files named (or standard input) in that order. A
figure printed twice by one benchmark (a benchmark run again by Google
Benchmark) counts once, as last printed. A benchmark that ended in failure
is marked so by a line "== failed bench_<name> (status N)" and shows as
FAILED.
"""

import re
import sys

FIGURE = re.compile(r"^\[figure\] (?P<name>.+?) = (?P<value>.+?) \| goal: (?P<goal>.+?) \| (?P<result>met|MISSED)\s*$")
ANSI = re.compile(r"\x1b\[[0-9;]*m")
HEADER = re.compile(r"^== (?P<bench>bench_\S+)\s*$")
FAILED = re.compile(r"^== failed (?P<bench>bench_\S+) \(status (?P<status>\d+)\)\s*$")


def gather(lines):
    rows = {}  # (bench, figure) -> (value, goal, result), in the order first seen
    failed = []
    bench = "-"
    for line in lines:
        # Google Benchmark's colours may end the line before a figure's.
        line = ANSI.sub("", line).rstrip("\n")
        if m := FAILED.match(line):
            failed.append((m["bench"], m["status"]))
        elif m := HEADER.match(line):
            bench = m["bench"]
        elif m := FIGURE.match(line):
            rows[(bench, m["name"])] = (m["value"], m["goal"], m["result"])
    return rows, failed


def table(rows, failed):
    header = ("bench", "figure", "value", "goal", "result")
    body = [(bench, name, *rest) for (bench, name), rest in rows.items()]
    body += [(bench, "(the benchmark failed, status %s)" % status, "-", "-", "FAILED") for bench, status in failed]
    widths = [max(len(row[i]) for row in [header] + body) for i in range(len(header))]
    out = []
    rule = "-+-".join("-" * w for w in widths)
    for row in [header, None] + body:
        out.append(rule if row is None else " | ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
    missed = sum(1 for row in body if row[4] == "MISSED")
    summary = "%d figure%s: %d met, %d missed" % (len(rows), "" if len(rows) == 1 else "s", len(rows) - missed, missed)
    if failed:
        summary += "; %d benchmark%s failed" % (len(failed), "" if len(failed) == 1 else "s")
    out.append(summary)
    return "\n".join(out), missed


def main():
    lines = []
    for path in sys.argv[1:] or ["-"]:
        with (sys.stdin if path == "-" else open(path, encoding="utf-8", errors="replace")) as f:
            lines.extend(f)
    rows, failed = gather(lines)
    text, _ = table(rows, failed)
    print("\n== goals\n" + text)


if __name__ == "__main__":
    main()
