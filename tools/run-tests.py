#!/usr/bin/env python3
"""Runs the test programs of a build in shards, side by side.

Under CTest each test case is a process of its own, and the start of a
sanitizer-built program (and of GTK and fontconfig for the window tests) costs
far more than most cases. Here each program runs in a few shards
(GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), as many at once as
there are jobs, each window shard on a virtual X display of its own. Every
shard writes GoogleTest's XML report; the run fails when a shard fails or
crashes (its output is shown, with the case it was in), and when any case the
program lists did not run, so that no case is lost to the sharding.

    tools/run-tests.py BUILD_DIR [--jobs N] [--label threads] [--exclude-label windows]
                       [--stress ROUNDS [--load N] [--filter REGEX]]

The programs and their labels come from BUILD_DIR/test-programs.txt, written
by CMake. ZQ_TEST_SHARDS fixes the number of shards per program.

--stress ROUNDS runs the window programs (or those whose name matches
--filter) ROUNDS times in a row while N processes (default: one per core)
keep every core busy, and lists each case that failed in any round. A test
that waits for a time rather than for a state fails here long before it
fails in a busy CI run.
"""
import argparse
import concurrent.futures
import math
import multiprocessing
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

SHARD_TIMEOUT = 600


def read_programs(build, wanted, excluded):
    programs = []
    with open(os.path.join(build, "test-programs.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            path, label = fields[0], (fields[1] if len(fields) > 1 else "")
            # "windows-threads" carries both labels, as for CTest's -L.
            labels = set(label.split("-")) if label else set()
            if wanted and wanted not in labels:
                continue
            if excluded and excluded in labels:
                continue
            programs.append((path, "windows" in labels))
    return programs


def listed_cases(program, cwd):
    """The cases the program holds, as Suite.Case, without disabled ones."""
    out = subprocess.run([program, "--gtest_list_tests"], cwd=cwd, capture_output=True,
                         text=True, timeout=120, env=quiet_env())
    if out.returncode != 0:
        raise RuntimeError(f"{program} --gtest_list_tests failed:\n{out.stdout}{out.stderr}")
    cases = []
    suite = None
    for line in out.stdout.splitlines():
        text = line.split("#", 1)[0].rstrip()
        if not text:
            continue
        if not line.startswith(" "):
            # A suite ends in a dot; other lines (a main's greeting) are not
            # part of the list.
            suite = text if text.endswith(".") else None
            continue
        if suite is None:
            continue
        name = text.strip()
        if suite.startswith("DISABLED_") or name.startswith("DISABLED_") or "/DISABLED_" in suite:
            continue
        cases.append(suite + name)
    return cases


def quiet_env():
    env = dict(os.environ)
    # A listing needs no display and must not take one of CTest's.
    env.pop("CTEST_RESOURCE_GROUP_0_DISPLAYS", None)
    return env


class Display:
    """A virtual X display of its own for one shard (none without Xvfb)."""

    def __init__(self):
        self.process = None
        self.name = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.process.kill()
            self.process.wait()
            raise RuntimeError("a virtual display did not start")
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def run_shard(build, results, shard, display_mode):
    program, windows, index, total = shard
    base = os.path.join(results, f"{os.path.basename(program)}-{index}")
    env = quiet_env()
    env["GTEST_TOTAL_SHARDS"] = str(total)
    env["GTEST_SHARD_INDEX"] = str(index)
    env["GTEST_OUTPUT"] = f"xml:{base}.xml"
    # Cases of one shard follow each other in one process; a shard's brief
    # report names each case, a failure's output stays in the log.
    started = time.monotonic()

    def run(extra_env):
        env.update(extra_env)
        with open(base + ".log", "w", encoding="utf-8") as log:
            process = subprocess.Popen([program], cwd=build, env=env, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
            try:
                return process.wait(timeout=SHARD_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                log.write(f"\n*** shard timed out after {SHARD_TIMEOUT}s\n")
                return "timeout"

    if windows and display_mode == "xvfb":
        try:
            with Display() as display:
                status = run({"DISPLAY": display.name})
        except RuntimeError as error:
            with open(base + ".log", "w", encoding="utf-8") as log:
                log.write(f"*** {error}\n")
            status = "no display"
    else:
        status = run({})
    return shard, status, time.monotonic() - started, base


def report_cases(xml_path, wanted):
    """The cases of a shard's XML report that `wanted` accepts; None when the
    report is missing or cut short (the shard crashed while writing it)."""
    if not os.path.exists(xml_path):
        return None
    try:
        root = ET.parse(xml_path).getroot()
    except ET.ParseError:
        return None
    return [case.get("classname") + "." + case.get("name") for case in root.iter("testcase") if wanted(case)]


def ran_cases(xml_path):
    """Cases a shard's XML report shows as run (skipped ones included)."""
    return report_cases(
        xml_path, lambda case: case.get("status", "run") == "run" or case.get("result") in ("completed", "skipped"))


def unfinished_case(log_path):
    """The case a crashed shard was in: the last one started, never ended."""
    current = None
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                if line.startswith("[ RUN      ]"):
                    current = line[12:].strip()
                elif line.startswith(("[       OK ]", "[  FAILED  ]", "[  SKIPPED ]")) and current \
                        and line[12:].strip().startswith(current):
                    current = None
    except OSError:
        return None
    return current


def show_log(log_path, limit=400):
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = log.readlines()
    if len(lines) > limit:
        # The start of a long log holds only passing cases; failures are
        # named again at its end, and a crash's stack is there too.
        failed = [l for l in lines[:-limit] if "Failure" in l or l.startswith("[  FAILED  ]")]
        print(f"   ... {len(lines) - limit} earlier lines in {log_path}")
        for l in failed[:40]:
            print("   " + l, end="")
        lines = lines[-limit:]
    for l in lines:
        print("   " + l, end="")


def burn(stop):
    # Pure arithmetic: a core kept busy without touching the disk or memory
    # the tests themselves need.
    x = 0
    while not stop.is_set():
        for i in range(100000):
            x = (x * 31 + i) & 0xFFFFFFFF


def failed_cases(xml_path):
    return report_cases(xml_path, lambda case: case.find("failure") is not None)


def stress(rounds, load, shards, launch, results):
    """Runs the shards `rounds` times with every core kept busy and lists
    the cases that failed in any round, with the rounds they failed in."""
    stop = multiprocessing.Event()
    burners = [multiprocessing.Process(target=burn, args=(stop,), daemon=True) for _ in range(load)]
    for b in burners:
        b.start()
    failures = {}
    try:
        for round_number in range(1, rounds + 1):
            print(f"== stress round {round_number} of {rounds}, {load} busy processes", flush=True)
            for shard, status, base in launch(shards, 2 * (os.cpu_count() or 1)):
                cases = failed_cases(base + ".xml")
                if status != 0 and not cases:
                    cases = [unfinished_case(base + ".log") or f"{os.path.basename(shard[0])} (exit {status})"]
                for case in cases or []:
                    failures.setdefault(case, []).append(round_number)
                    keep = f"{base}-round{round_number}.log"
                    shutil.copyfile(base + ".log", keep)
                    print(f"   {case} failed; its shard's log is {keep}", flush=True)
    finally:
        stop.set()
        for b in burners:
            b.join(timeout=5)
            if b.is_alive():
                b.kill()
    print()
    if not failures:
        print(f"No case failed in {rounds} loaded rounds.")
        return 0
    for case, failed_rounds in sorted(failures.items()):
        print(f"  {case}: failed in round(s) {', '.join(map(str, failed_rounds))} of {rounds}")
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--label", default="")
    parser.add_argument("--exclude-label", default="")
    parser.add_argument("--results", default="")
    parser.add_argument("--stress", type=int, default=0, metavar="ROUNDS")
    parser.add_argument("--load", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    jobs = max(1, args.jobs)
    results = os.path.abspath(args.results or os.path.join(build, "test-results"))
    shutil.rmtree(results, ignore_errors=True)
    os.makedirs(results)

    programs = read_programs(build, args.label, args.exclude_label)
    if args.stress:
        programs = [(p, w) for p, w in programs
                    if (re.search(args.filter, os.path.basename(p)) if args.filter else w)]
    if not programs:
        print("No test programs to run.")
        return 1

    # Window tests: a virtual display per shard with Xvfb; without it they
    # share $DISPLAY one shard at a time; with neither they skip.
    if shutil.which("Xvfb"):
        display_mode = "xvfb"
    elif os.environ.get("DISPLAY"):
        display_mode = "shared"
    else:
        display_mode = "none"
        if any(w for _, w in programs):
            print("No X server and no Xvfb: the window tests will be skipped.")

    expected = {}
    for program, _ in programs:
        expected[program] = listed_cases(program, build)

    forced = int(os.environ.get("ZQ_TEST_SHARDS", "0") or 0)
    shards = []
    for program, windows in programs:
        count = len(expected[program])
        if count == 0:
            continue
        # A shard start costs about as much as a handful of cases (a few
        # dozen with the windows), so small programs stay whole. Window
        # shards run two per job, each at half speed: twice as many keep
        # each one as short as before.
        per_shard = 8 if windows else 40
        most = jobs * 4 if windows else jobs * 2
        total = forced or max(1, min(most, math.ceil(count / per_shard)))
        weight = count * (5 if windows else 1) / total
        for index in range(total):
            shards.append((weight, (program, windows, index, total)))
    # The longest shards first, so that the last ones to finish are short.
    shards.sort(key=lambda s: -s[0])
    shards = [s for _, s in shards]

    # Two window shards share a core only on small machines: with many
    # cores, that many displays and window systems at once overfill it.
    window_cost = 1 if jobs <= 4 else 2

    def launch(selection, half_cores):
        """Runs the shards, longest first, within `half_cores` halves of a
        core: a window shard takes one (it spends half its time waiting for
        its display and the window system), any other shard two."""
        done = []
        pending = list(selection)
        running = {}
        free = half_cores
        with concurrent.futures.ThreadPoolExecutor(max_workers=half_cores) as pool:
            while pending or running:
                # The longest shard that fits starts next; a core that a
                # whole shard cannot use yet goes to window shards.
                progressed = True
                while progressed:
                    progressed = False
                    for s in pending:
                        cost = window_cost if s[1] else 2
                        # With nothing running, a shard starts whatever it
                        # costs.
                        if cost <= free or not running:
                            pending.remove(s)
                            free -= cost
                            running[pool.submit(run_shard, build, results, s, display_mode)] = cost
                            progressed = True
                            break
                finished_now, _ = concurrent.futures.wait(
                    running, return_when=concurrent.futures.FIRST_COMPLETED)
                for future in finished_now:
                    free += running.pop(future)
                    shard, status, seconds, base = future.result()
                    program, _, index, total = shard
                    state = "ok" if status == 0 else f"FAILED ({status})"
                    print(f"  {os.path.basename(program)} shard {index + 1}/{total}: {state}, {seconds:.0f}s",
                          flush=True)
                    done.append((shard, status, base))
        return done

    started = time.monotonic()
    if args.stress:
        return stress(args.stress, args.load, shards, launch, results)
    if display_mode == "shared":
        finished = launch([s for s in shards if not s[1]], 2 * jobs)
        # One display for all: its shards follow each other.
        finished += launch([s for s in shards if s[1]], 1)
    else:
        finished = launch(shards, 2 * jobs)

    failed = False
    ran = {program: [] for program, _ in programs}
    for shard, status, base in sorted(finished, key=lambda f: (f[0][0], f[0][2])):
        program, _, index, total = shard
        cases = ran_cases(base + ".xml")
        if cases is not None:
            ran[program] += cases
        if status != 0 or cases is None:
            failed = True
            print(f"\n== {os.path.basename(program)} shard {index + 1}/{total} failed (exit {status})")
            crashed = unfinished_case(base + ".log")
            if crashed:
                print(f"   stopped in the middle of {crashed}")
            show_log(base + ".log")

    # Every case a program lists must have run in exactly one of its shards.
    for program, _ in programs:
        missing = sorted(set(expected[program]) - set(ran[program]))
        extra = sorted(set(ran[program]) - set(expected[program]))
        twice = len(ran[program]) - len(set(ran[program]))
        if missing:
            failed = True
            print(f"\n== {os.path.basename(program)}: {len(missing)} case(s) did not run:")
            for name in missing[:50]:
                print("   " + name)
        if extra or twice:
            failed = True
            print(f"\n== {os.path.basename(program)}: cases ran that it does not list, or ran twice: "
                  + ", ".join(extra[:20]) + (f" ({twice} twice)" if twice else ""))

    total_cases = sum(len(v) for v in expected.values())
    total_ran = sum(len(set(v)) for v in ran.values())
    print(f"\n{total_ran} of {total_cases} cases ran in {len(shards)} shards of {len(programs)} programs "
          f"in {time.monotonic() - started:.0f}s; reports in {results}")
    if failed:
        print("Tests FAILED.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
