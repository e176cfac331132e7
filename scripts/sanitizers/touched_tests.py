#!/usr/bin/env python3
"""Lists the test programs a change touches, for the sanitizer run of CI.

A test is touched when a file changed since the commit named in
scripts/sanitizers/changes-since lies in the top-level folder whose
CMakeLists defined the test. Prints one "<test> <build target>" line per
touched test that runs a program of the build (tests run through a shell
script are left to the whole suite), and nothing when the commit is unknown
(a shallow clone) or nothing a test covers changed. The tests named in
scripts/sanitizers/ci-leave-out are left to the whole run.

With --left-out-slice it lists instead one slice of the tests that
ci-leave-out names (those outside the excluded folders that run a program of
the build): they are dealt into SLICES slices of about equal time under the
sanitizers (scripts/sanitizers/left-out-minutes, measured; an unmeasured test
counts DEFAULT_MINUTES), and the slice is the one of the commit: the number of
first-parent commits of HEAD, modulo SLICES. Each landing on the main line adds
one, so consecutive landings run consecutive slices and SLICES of them run
every left-out program once (in a shallow clone, whose count is not the main
line's, the commit's hash chooses instead). It says on standard error which
slice it chose. With --left-out-slice all it lists every left-out test.

With --record-minutes it writes scripts/sanitizers/left-out-minutes from the
times the build's last runs took (ctest's Testing/Temporary/CTestCostData.txt),
for the left-out tests that ran; the others keep their line.

usage: touched_tests.py <configured build dir> [--exclude folder,folder]
                        [--left-out-slice [all] | --record-minutes]
"""
import json
import os
import re
import subprocess
import sys

# CI runs one slice per landing beside the readers: three slices of the
# left-out programs keep each under about a third of their whole time.
SLICES = 3
DEFAULT_MINUTES = 1.0


def changed_folders(repo, base):
    try:
        subprocess.run(["git", "-C", repo, "cat-file", "-e", base + "^{commit}"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (subprocess.CalledProcessError, OSError):
        print(f"touched_tests: commit {base} is not in this clone; no touched tests", file=sys.stderr)
        return set()
    names = subprocess.run(["git", "-C", repo, "diff", "--name-only", base, "HEAD"], check=True,
                           capture_output=True, text=True).stdout.split()
    return {n.split("/", 1)[0] for n in names if "/" in n}


def read_base(repo):
    path = os.path.join(repo, "scripts", "sanitizers", "changes-since")
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    return line.split()[0]
    except OSError:
        pass
    return None


def read_left_out(repo):
    path = os.path.join(repo, "scripts", "sanitizers", "ci-leave-out")
    patterns = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    patterns.append(re.compile(line))
    except OSError:
        pass
    return patterns


def minutes_path(repo):
    return os.path.join(repo, "scripts", "sanitizers", "left-out-minutes")


def read_minutes(repo):
    path = minutes_path(repo)
    minutes = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.split("#", 1)[0].split()
                if len(fields) == 2:
                    minutes[fields[0]] = float(fields[1])
    except (OSError, ValueError):
        pass
    return minutes


def deal_slices(tests, minutes):
    """The tests dealt into SLICES lists of about equal time, longest first."""
    slices = [[] for _ in range(SLICES)]
    totals = [0.0] * SLICES
    for test in sorted(tests, key=lambda t: (-minutes.get(t, DEFAULT_MINUTES), t)):
        i = min(range(SLICES), key=lambda k: (totals[k], k))
        slices[i].append(test)
        totals[i] += minutes.get(test, DEFAULT_MINUTES)
    return slices, totals


def git_output(repo, *args):
    try:
        return subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True,
                              text=True).stdout.strip()
    except (subprocess.CalledProcessError, OSError):
        return ""


def commit_number(repo):
    """The number that picks the commit's slice, and what it is."""
    if git_output(repo, "rev-parse", "--is-shallow-repository") != "true":
        count = git_output(repo, "rev-list", "--count", "--first-parent", "HEAD")
        if count.isdigit():
            return int(count), f"commit {count} of the main line"
    head = git_output(repo, "rev-parse", "HEAD")
    try:
        return int(head, 16), f"commit {head[:8]} of a clone without the main line's count, by its hash"
    except ValueError:
        return 0, "no commit known"


def recorded_costs(build):
    """Minutes per test of the build's last runs, as ctest keeps them."""
    costs = {}
    try:
        with open(os.path.join(build, "Testing", "Temporary", "CTestCostData.txt"), encoding="utf-8") as f:
            for line in f:
                fields = line.split()
                if fields == ["---"]:
                    break
                if len(fields) == 3:
                    costs[fields[0]] = float(fields[2]) / 60.0
    except (OSError, ValueError):
        pass
    return costs


def record_minutes(repo, tests, costs):
    minutes = read_minutes(repo)
    measured = {t: costs[t] for t in tests if t in costs}
    minutes.update(measured)
    header = []
    try:
        with open(minutes_path(repo), encoding="utf-8") as f:
            header = [line for line in f if line.startswith("#")]
    except OSError:
        pass
    with open(minutes_path(repo), "w", encoding="utf-8") as f:
        f.writelines(header)
        for test in sorted(minutes):
            f.write(f"{test} {minutes[test]:.2f}\n")
    print(f"touched_tests: minutes recorded for {' '.join(sorted(measured)) or 'no test'}", file=sys.stderr)


def registered_programs(build):
    """The program each test of the build runs, as its test files give it."""
    found = {}
    pattern = re.compile(r'^add_test\(\[=\[(.+?)\]=\] "([^"]+)"')
    for root, _, names in os.walk(build):
        if "CTestTestfile.cmake" not in names:
            continue
        with open(os.path.join(root, "CTestTestfile.cmake"), encoding="utf-8") as f:
            for line in f:
                m = pattern.match(line)
                if m:
                    found[m.group(1)] = m.group(2)
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    args = sys.argv[2:]
    exclude = set()
    if len(args) >= 2 and args[0] == "--exclude":
        exclude = {x for x in args[1].split(",") if x}
        args = args[2:]
    slice_mode = None
    if args and args[0] == "--left-out-slice":
        slice_mode = args[1] if len(args) > 1 else "commit"
    elif args and args[0] == "--record-minutes":
        slice_mode = "record"
    repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    left_out = read_left_out(repo)
    if slice_mode is None:
        base = read_base(repo)
        if not base:
            return 0
        folders = changed_folders(repo, base) - exclude
        if not folders:
            return 0
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    data = json.loads(listing)
    graph = data.get("backtraceGraph", {})
    files, nodes = graph.get("files", []), graph.get("nodes", [])

    def origin(node):
        # The first frame outside the shared cmake/ helpers names the folder
        # that registered the test.
        while node is not None:
            rel = os.path.relpath(files[nodes[node]["file"]], repo)
            if not rel.startswith("cmake" + os.sep):
                return rel
            node = nodes[node].get("parent")
        return ""

    programs = registered_programs(build)
    chosen = {}
    for test in data.get("tests", []):
        # ctest names the program only once it is built; the test files name
        # it from the start.
        command = test.get("command") or []
        program = os.path.abspath(command[0]) if command else programs.get(test["name"], "")
        if not program:
            continue
        if not program.startswith(build + os.sep):
            continue
        folder = origin(test.get("backtrace")).split(os.sep, 1)[0]
        is_left_out = any(p.search(test["name"]) for p in left_out)
        if slice_mode is None and folder in folders and not is_left_out:
            print(test["name"], os.path.basename(program))
        elif slice_mode is not None and is_left_out and folder not in exclude:
            chosen[test["name"]] = os.path.basename(program)
    if slice_mode is None:
        return 0
    if slice_mode == "record":
        record_minutes(repo, chosen, recorded_costs(build))
        return 0
    if slice_mode == "all":
        names = sorted(chosen)
        print(f"touched_tests: every left-out program: {' '.join(names)}", file=sys.stderr)
    else:
        slices, totals = deal_slices(chosen, read_minutes(repo))
        number, which = commit_number(repo)
        index = number % SLICES
        names = sorted(slices[index])
        print(f"touched_tests: left-out slice {index + 1} of {SLICES} ({which}, about "
              f"{totals[index]:.0f} of {sum(totals):.0f} minutes under the sanitizers): {' '.join(names)}",
              file=sys.stderr)
    for name in names:
        print(name, chosen[name])
    return 0


if __name__ == "__main__":
    sys.exit(main())
