#!/usr/bin/env python3
"""Injects realistic single faults into a source file, one at a time, and reports which of them
the tests that cover the file catch.

Each source file has a list beside this script, named after it (platform/AnsiText.cpp ->
AnsiText.faults). A list starts with a header:

    source: platform/AnsiText.cpp
    tests: platform_ansi_text_test console_color_test

and holds faults, each a title line, the lines to find (each prefixed "< ") and the lines to put
in their place (each prefixed "> "; none deletes the lines):

    fault: a parameter list ending in ';' keeps an empty parameter
    <         if (Digits.empty())
    >         if (!Digits.empty())

"fault[tsan]:" or "fault[asan]:" runs that fault's tests in the sanitizer's build. A fault that
cannot change behaviour is listed as "equivalent: title -- why" with its lines, and is applied
only to check that it still matches. The text to find must occur exactly once in the source.

For each fault the script edits the file, rebuilds the test targets in a build folder of its own,
runs them, and puts the file back, whatever happens. A fault the tests fail on is caught; one
that does not compile is reported apart and counted in neither column. After each fault it checks
that /dev/null, /dev/full and /dev/zero are still the devices they were, so that a mutated file
routine run as root cannot go on damaging the machine unnoticed.
"""

import argparse
import dataclasses
import os
import pathlib
import signal
import stat
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PRESET_FLAGS = {
    "debug": [],
    "asan": ["-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer "
             "-fno-sanitize-recover=undefined",
             "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"],
    "tsan": ["-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer",
             "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"],
}
DEVICES = {"/dev/null": (1, 3), "/dev/zero": (1, 5), "/dev/full": (1, 7)}


@dataclasses.dataclass
class Fault:
    title: str
    preset: str
    find: str
    replace: str
    equivalent: bool
    line: int


@dataclasses.dataclass
class FaultList:
    path: pathlib.Path
    source: pathlib.Path
    tests: list
    faults: list


class ListError(Exception):
    pass


def parse_list(path):
    source, tests, faults = None, [], []
    current = None

    def finish():
        if current is None:
            return
        if not current["find"]:
            raise ListError(f"{path}:{current['line']}: a fault without lines to find")
        faults.append(Fault(current["title"], current["preset"], "\n".join(current["find"]),
                            "\n".join(current["replace"]), current["equivalent"],
                            current["line"]))

    for number, raw in enumerate(path.read_text().splitlines(), 1):
        if raw.startswith("< ") or raw == "<":
            if current is None or current["replace"]:
                raise ListError(f"{path}:{number}: '<' lines belong right after a title")
            current["find"].append(raw[2:])
        elif raw.startswith("> ") or raw == ">":
            if current is None or not current["find"]:
                raise ListError(f"{path}:{number}: '>' lines follow the '<' lines")
            current["replace"].append(raw[2:])
        elif raw.startswith("fault") or raw.startswith("equivalent:"):
            finish()
            head, _, title = raw.partition(":")
            preset = "debug"
            if head.startswith("fault[") and head.endswith("]"):
                preset = head[len("fault["):-1]
            elif head not in ("fault", "equivalent"):
                raise ListError(f"{path}:{number}: unknown heading {head!r}")
            if preset not in PRESET_FLAGS:
                raise ListError(f"{path}:{number}: unknown build {preset!r}")
            current = {"title": title.strip(), "preset": preset, "find": [], "replace": [],
                       "equivalent": head == "equivalent", "line": number}
        elif raw.startswith("source:"):
            source = ROOT / raw.partition(":")[2].strip()
        elif raw.startswith("tests:"):
            tests = raw.partition(":")[2].split()
        elif raw.strip() and not raw.startswith("#"):
            raise ListError(f"{path}:{number}: cannot read {raw!r}")
    finish()
    if source is None or not tests:
        raise ListError(f"{path}: the header needs 'source:' and 'tests:'")
    return FaultList(path, source, tests, faults)


def list_for(argument):
    path = pathlib.Path(argument)
    if path.suffix == ".faults":
        return parse_list(path if path.is_absolute() else pathlib.Path.cwd() / path)
    candidate = HERE / (path.stem + ".faults")
    if not candidate.exists():
        raise ListError(f"no fault list for {argument} ({candidate.name} beside {HERE})")
    return parse_list(candidate)


def device_numbers(path):
    info = os.lstat(path)
    if not stat.S_ISCHR(info.st_mode):
        return None
    return os.major(info.st_rdev), os.minor(info.st_rdev)


def check_devices():
    broken = [p for p, numbers in DEVICES.items() if device_numbers(p) != numbers]
    if broken:
        sys.exit(f"stopped: {', '.join(broken)} no longer the device it was; restore it "
                 f"(mknod -m 666 PATH c MAJOR MINOR) before going on")


class Builds:
    def __init__(self, folder, jobs):
        self.folder = folder
        self.jobs = jobs
        self.configured = set()

    def path(self, preset):
        return self.folder / preset

    def configure(self, preset):
        if preset in self.configured:
            return
        command = ["cmake", "-S", str(ROOT), "-B", str(self.path(preset)), "-G", "Ninja",
                   "-DCMAKE_BUILD_TYPE=Debug", "-DTEXTCONSOLEKIT_BUILD_BENCHMARKS=OFF",
                   "-DTEXTCONSOLEKIT_BUILD_DEMO=OFF", *PRESET_FLAGS[preset]]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        self.configured.add(preset)

    def build(self, preset, targets):
        self.configure(preset)
        result = subprocess.run(["cmake", "--build", str(self.path(preset)), "-j",
                                 str(self.jobs), "--target", *targets],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return result.returncode == 0, result.stdout

    def executable(self, preset, target):
        found = list(self.path(preset).glob(f"tests/**/{target}"))
        if not found:
            raise ListError(f"no test executable {target} in {self.path(preset)}")
        return found[0]


def run_tests(builds, preset, targets, timeout):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment.setdefault("TSAN_OPTIONS", f"suppressions={ROOT}/tests/tsan.supp:halt_on_error=1")
    environment.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    environment.setdefault("LSAN_OPTIONS", f"suppressions={ROOT}/tests/lsan.supp")
    environment.setdefault("UBSAN_OPTIONS", "halt_on_error=1")
    for target in targets:
        try:
            result = subprocess.run([str(builds.executable(preset, target))], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=timeout, cwd=builds.path(preset))
        except subprocess.TimeoutExpired:
            return f"{target} hung past {timeout} s"
        if result.returncode != 0:
            return f"{target} failed"
    return None


class Restorer:
    """Puts the file back on every way out: a return, an exception, SIGINT or SIGTERM."""

    def __init__(self, path):
        self.path = path
        self.original = path.read_bytes()

    def __enter__(self):
        self.handlers = {s: signal.signal(s, self.on_signal)
                         for s in (signal.SIGINT, signal.SIGTERM)}
        return self

    def on_signal(self, number, _frame):
        self.restore()
        sys.exit(128 + number)

    def restore(self):
        if self.path.read_bytes() != self.original:
            self.path.write_bytes(self.original)

    def __exit__(self, *_):
        self.restore()
        for number, handler in self.handlers.items():
            signal.signal(number, handler)


def mutate(fault_list, builds, timeout, wanted):
    text = fault_list.source.read_text()
    report = {"caught": [], "missed": [], "unbuilt": [], "stale": [], "equivalent": []}
    presets_run = set()
    for index, fault in enumerate(fault_list.faults, 1):
        if wanted and index not in wanted:
            continue
        label = f"#{index} {fault.title} ({fault_list.path.name}:{fault.line})"
        if text.count(fault.find) != 1:
            report["stale"].append(label + f": its lines occur {text.count(fault.find)} times")
            continue
        if fault.equivalent:
            report["equivalent"].append(label)
            continue
        presets_run.add(fault.preset)
        with Restorer(fault_list.source):
            fault_list.source.write_text(text.replace(fault.find, fault.replace))
            built, output = builds.build(fault.preset, fault_list.tests)
            outcome = run_tests(builds, fault.preset, fault_list.tests, timeout) if built else None
        check_devices()
        if not built:
            report["unbuilt"].append(label + ": " + last_error(output))
        elif outcome:
            report["caught"].append(label + ": " + outcome)
        else:
            report["missed"].append(label)
        print(f"  {label}: {'caught' if outcome else 'MISSED' if built else 'did not build'}",
              flush=True)
    # The tests' own binaries are rebuilt from the file as it is, so that a later run starts
    # from the real code.
    for preset in presets_run:
        builds.build(preset, fault_list.tests)
    return report


def last_error(output):
    errors = [line for line in output.splitlines() if "error:" in line]
    return errors[0].strip() if errors else "the build failed"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", help="source files or .faults lists")
    parser.add_argument("--build", default=str(ROOT / "build" / "mutate"),
                        help="the build folders' parent (default build/mutate)")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", os.cpu_count())))
    parser.add_argument("--timeout", type=int, default=300, help="seconds a test may run")
    parser.add_argument("--only", default="", help="comma-separated fault numbers")
    arguments = parser.parse_args()
    wanted = {int(n) for n in arguments.only.split(",") if n}
    check_devices()
    builds = Builds(pathlib.Path(arguments.build), arguments.jobs)
    totals = []
    try:
        lists = [list_for(f) for f in arguments.files]
    except ListError as error:
        sys.exit(str(error))
    for fault_list in lists:
        print(f"{fault_list.source.relative_to(ROOT)}: {len(fault_list.faults)} faults", flush=True)
        totals.append((fault_list, mutate(fault_list, builds, arguments.timeout, wanted)))
    print_table(totals)
    stale = any(report["stale"] for _, report in totals)
    return 1 if stale else 0


def print_table(totals):
    print(f"\n{'file':40} {'caught':>7} {'missed':>7} {'rate':>6} {'equiv':>6} {'unbuilt':>8}")
    caught_all = missed_all = 0
    for fault_list, report in totals:
        caught, missed = len(report["caught"]), len(report["missed"])
        caught_all, missed_all = caught_all + caught, missed_all + missed
        print(f"{str(fault_list.source.relative_to(ROOT)):40} {caught:7} {missed:7} "
              f"{rate(caught, missed):>6} {len(report['equivalent']):6} "
              f"{len(report['unbuilt']):8}")
    print(f"{'all':40} {caught_all:7} {missed_all:7} {rate(caught_all, missed_all):>6}")
    for fault_list, report in totals:
        for kind in ("missed", "stale", "unbuilt"):
            for label in report[kind]:
                print(f"{kind}: {fault_list.source.name} {label}")


def rate(caught, missed):
    return f"{100 * caught / (caught + missed):.0f}%" if caught + missed else "-"


if __name__ == "__main__":
    sys.exit(main())
