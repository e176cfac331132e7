#!/usr/bin/env python3
"""Lists the test programs a change touches, for the sanitizer run of CI.

A test is touched when a file changed since the commit named in
scripts/sanitizers/changes-since lies in the top-level folder whose
CMakeLists defined the test. Prints one "<test> <build target>" line per
touched test that runs a program of the build (tests run through a shell
script are left to the whole suite), and nothing when the commit is unknown
(a shallow clone) or nothing a test covers changed. The tests named in
scripts/sanitizers/ci-leave-out are left to the whole run.

usage: touched_tests.py <configured build dir> [--exclude folder,folder]
"""
import json
import os
import re
import subprocess
import sys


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
    exclude = set()
    if len(sys.argv) >= 4 and sys.argv[2] == "--exclude":
        exclude = {x for x in sys.argv[3].split(",") if x}
    repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    base = read_base(repo)
    if not base:
        return 0
    left_out = read_left_out(repo)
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
        if folder in folders and not any(p.search(test["name"]) for p in left_out):
            print(test["name"], os.path.basename(program))
    return 0


if __name__ == "__main__":
    sys.exit(main())
