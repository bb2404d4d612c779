#!/usr/bin/env python3
"""Checks that hold the tree to its house plan.

    python3 tools/check.py [layers] [format] [levelgen]    (no argument: all three)

layers    every source under src/ includes only its own module, the modules tools/layers.txt
          lets it use and, outside src/platform/, the C++ standard library; no module reaches
          into another's detail/ or internal/ headers; every declaration is inside namespace wf
          (the shared vocabulary) or its module's wf::<module>, none at global scope.
format    clang-format (the root .clang-format) would change no C++ file of src, tests, bench, fuzz.
levelgen  the files tools/levelgen writes are what it writes today.

Prints one line per fault and exits 1 when there is any."""

import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")
CXX = (".h", ".hpp", ".cpp", ".cc")

# The C++20 standard library, the C headers included.
STD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution filesystem format forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rel(path):
    return os.path.relpath(path, ROOT)


def cxx_files(*tops):
    for top in tops:
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for f in sorted(files):
                if f.endswith(CXX):
                    yield os.path.join(dirpath, f)


def read_layers():
    """[(module, [modules it may use])] in file order; faults in the file itself."""
    layers, faults, seen = [], [], set()
    with open(os.path.join(ROOT, "tools", "layers.txt")) as f:
        for n, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            module, uses = words[0], words[1:]
            for u in uses:
                if u not in seen:
                    faults.append("tools/layers.txt:%d: %s uses %s, which is not above it"
                                  % (n, module, u))
            if not os.path.isdir(os.path.join(SRC, module)):
                faults.append("tools/layers.txt:%d: %s is not a folder of src/" % (n, module))
            seen.add(module)
            layers.append((module, uses))
    return layers, faults


def check_layers():
    layers, faults = read_layers()
    allowed = dict(layers)
    # Longest first, so "game/data" wins over a module "game" if there ever is one.
    modules = sorted(allowed, key=len, reverse=True)

    def module_of(path_in_src):
        for m in modules:
            if path_in_src == m or path_in_src.startswith(m + "/"):
                return m
        return None

    for path in cxx_files("src"):
        here = os.path.relpath(path, SRC)
        mine = module_of(here)
        if mine is None:
            faults.append("%s: in no module of tools/layers.txt" % rel(path))
            continue
        faults += global_scope_faults(path)
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, name = m.group(1) == '"', m.group(2)
                where = "%s:%d" % (rel(path), n)
                target = None
                if os.path.isfile(os.path.join(SRC, name)):
                    target = os.path.normpath(name)
                elif quoted and os.path.isfile(os.path.join(os.path.dirname(path), name)):
                    target = os.path.relpath(os.path.join(os.path.dirname(path), name), SRC)
                if target is None:
                    if not mine.startswith("platform/") and name not in STD:
                        faults.append("%s: %s includes <%s>; only platform modules include "
                                      "headers from outside the project" % (where, mine, name))
                    continue
                theirs = module_of(target)
                if theirs == mine:
                    continue
                if theirs not in allowed[mine]:
                    faults.append("%s: %s may not include %s (module %s); tools/layers.txt"
                                  % (where, mine, name, theirs))
                elif re.search(r"(^|/)(detail|internal)/", os.path.relpath(target, theirs)):
                    faults.append("%s: %s includes %s, an inner header of %s"
                                  % (where, mine, name, theirs))
    return faults


NAMESPACE_OPEN = re.compile(r"namespace\s+(wf(::\w+)*)\s*$")


def strip_code(text):
    """The text with comments, strings and preprocessor lines blanked, line breaks kept."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text,
                  flags=re.S)
    text = re.sub(r'R"\((.*?)\)"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'',
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"^[ \t]*#[^\n]*(\\\n[^\n]*)*", lambda m: re.sub(r"[^\n]", " ", m.group(0)),
                  text, flags=re.M)


def global_scope_faults(path):
    """Code outside every namespace wf... block (main() of the executable aside)."""
    platform = rel(path).startswith("src/platform/")
    with open(path, encoding="utf-8") as f:
        text = strip_code(f.read())
    faults, depth, pending, line = [], 0, "", 1
    for ch in text:
        if ch == "\n":
            line += 1
        if depth == 0:
            if ch == "{":
                if NAMESPACE_OPEN.search(pending.strip()):
                    depth, pending = 1, ""
                    continue
                if not re.match(r"\s*int\s+main\s*\(", pending):
                    faults.append("%s:%d: code outside namespace wf" % (rel(path), line))
                    return faults
                depth, pending = 1, ""
                continue
            if ch == ";" and pending.strip():
                # The platform may name its libraries' own global types and variables.
                if platform and re.match(r"\s*((struct|union|class)\s+\w+|extern\b[^{]*)\s*$",
                                         pending):
                    pending = ""
                    continue
                faults.append("%s:%d: code outside namespace wf" % (rel(path), line))
                return faults
            pending += ch
        elif ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
    return faults


def check_format():
    tool = shutil.which("clang-format")
    if not tool:
        return ["clang-format is not installed (scripts/install-deps.sh installs it)"]
    files = list(cxx_files("src", "tests", "bench", "fuzz"))
    faults = []
    for i in range(0, len(files), 100):
        batch = files[i:i + 100]
        run = subprocess.run([tool, "--dry-run", "--Werror", "--style=file"] + batch,
                             cwd=ROOT, capture_output=True, text=True)
        if run.returncode != 0:
            named = sorted({rel(m.group(1)) for m in
                            re.finditer(r"^(.+?):\d+:\d+: (?:error|warning)", run.stderr, re.M)})
            for p in named or [rel(p) for p in batch]:
                faults.append("%s: not formatted (clang-format -i %s)" % (p, p))
    return faults


def check_levelgen():
    sys.path.insert(0, os.path.join(ROOT, "tools", "levelgen"))
    sys.dont_write_bytecode = True
    import generate  # noqa: E402 (its folders of generated files)
    assets = os.path.join(ROOT, "assets")
    faults = []
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "levelgen", "generate.py"),
                              "--out", out], capture_output=True, text=True)
        if run.returncode != 0:
            return ["tools/levelgen/generate.py failed: " + run.stderr.strip()]
        made = set()
        for dirpath, _, files in os.walk(out):
            for f in files:
                p = os.path.relpath(os.path.join(dirpath, f), out)
                made.add(p)
                mine = os.path.join(assets, p)
                if not os.path.isfile(mine):
                    faults.append("assets/%s: missing; run python3 tools/levelgen/generate.py" % p)
                elif not filecmp.cmp(mine, os.path.join(out, p), shallow=False):
                    faults.append("assets/%s: differs from what tools/levelgen writes" % p)
        for folder in generate.OWNED:
            for dirpath, _, files in os.walk(os.path.join(assets, folder)):
                for f in files:
                    p = os.path.relpath(os.path.join(dirpath, f), assets)
                    if p not in made:
                        faults.append("assets/%s: no longer generated; the generator removes it" % p)
    return faults


CHECKS = {"layers": check_layers, "format": check_format, "levelgen": check_levelgen}


def main():
    names = sys.argv[1:] or list(CHECKS)
    unknown = [n for n in names if n not in CHECKS]
    if unknown:
        sys.exit("usage: check.py [%s]..." % "|".join(CHECKS))
    failed = False
    for name in names:
        faults = CHECKS[name]()
        for f in faults:
            print(f)
        print("%s: %s" % (name, "%d fault(s)" % len(faults) if faults else "ok"))
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
