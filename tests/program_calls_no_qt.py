#!/usr/bin/env python3
"""Fails when the program's own code (app/, canvas/, dialog/) can reach Qt.

Its sources are compiled with no include folder of Qt and none of Qt's
definitions: a Qt include or name fails their compile. This check reads the
flags each is built with (compile_commands.json) and fails when one has Qt's
include folders or definitions after all. Then each source is run through the preprocessor with the flags it is built with
(compile_commands.json), and only the tokens that come from the program's own
files are read, whatever header brought Qt along: a Qt class, function or macro
used there (QString::fromStdString, qMax, Q_EMIT) is found even though no
include of Qt is written in the file. Comments are gone after preprocessing and
string literals are skipped.

    program_calls_no_qt.py BUILD_DIR SOURCE_DIR [STAMP]
    program_calls_no_qt.py --probe BUILD_DIR SOURCE_DIR FILE CODE
    program_calls_no_qt.py --compile-probe BUILD_DIR SOURCE_DIR FILE CODE
the second form checks FILE with the declaration CODE appended (its ";" too),
built as FILE is; the third compiles it so (after FILE alone, which must
compile) and prints the compiler's errors: CODE may be an #include line."""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from functools import lru_cache

PROGRAM_FOLDERS = ("app", "canvas", "dialog")
QT_NAME = re.compile(r"\b(?:Q[A-Z][A-Za-z0-9_]*|q[A-Z][A-Za-z0-9_]*|Q_[A-Z_]+|QT_[A-Z_]+)\b")
LITERALS = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')
MARKER = re.compile(r'^# (\d+) "([^"]*)"')
# A folder of Qt's headers or of its build settings for a platform: /usr/include/x86_64-linux-gnu/qt6/QtCore
# and the like.
QT_FOLDER = re.compile(r"(?i)^(?:qt[0-9]*|qt[a-z]+|mkspecs)$")
INCLUDE_OPTIONS = ("-I", "-isystem", "-iquote", "-idirafter")


@lru_cache(maxsize=None)
def program_file(path, source_dir):
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(source_dir))
    return rel.split(os.sep)[0] in PROGRAM_FOLDERS


def arguments(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def qt_flags(entry):
    """The include folders of Qt and Qt's definitions among the source's flags."""
    found, args = [], arguments(entry)
    for i, a in enumerate(args):
        for option in INCLUDE_OPTIONS:
            if a.startswith(option):
                folder = a[len(option):] or (args[i + 1] if i + 1 < len(args) else "")
                parts = os.path.normpath(os.path.join(entry["directory"], folder)).split(os.sep)
                if any(QT_FOLDER.match(part) for part in parts):
                    found.append(f"{option} {folder}")
                break
        if a.startswith("-DQT_") or a.startswith("-DQ_"):
            found.append(a)
    return found


def command(entry, source, extra):
    args = arguments(entry)
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == entry["file"]:
            continue
        out.append(a)
    return out + extra + [source or entry["file"]]


def preprocess(entry, source=None):
    return subprocess.run(command(entry, source, ["-E"]), cwd=entry["directory"], check=True,
                          capture_output=True, text=True).stdout


def compile_errors(entry, source=None):
    """The compiler's errors for the source built as the entry's file; empty when it compiles."""
    done = subprocess.run(command(entry, source, ["-fsyntax-only"]), cwd=entry["directory"],
                          capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    return "" if done.returncode == 0 else (done.stderr or "the compiler failed and said nothing")


def qt_uses(text, source_dir, main_file):
    uses, current = [], None
    for line in text.splitlines():
        m = MARKER.match(line)
        if m:
            current = m.group(2)
            number = int(m.group(1)) - 1
            continue
        number = number + 1 if current else 0
        if current is None or line.startswith("#"):
            continue
        if not (current == main_file or program_file(current, source_dir)):
            continue
        for name in QT_NAME.findall(LITERALS.sub('""', line)):
            uses.append(f"{os.path.relpath(current, source_dir)}:{number}: {name}")
    return uses


def entries(build_dir, source_dir):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        commands = json.load(f)
    for entry in commands:
        path = entry["file"]
        rel = os.path.relpath(os.path.realpath(path), os.path.realpath(source_dir)).split(os.sep)
        # The program's own sources, not what Qt's tools generate for them.
        if rel[0] in PROGRAM_FOLDERS and "autogen" not in path:
            yield entry


def probe_source(build_dir, source_dir, probed, code, check):
    entry = next(e for e in entries(build_dir, source_dir) if os.path.samefile(e["file"], probed))
    with open(probed) as f:
        text = f.read()
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", dir=build_dir, prefix="probe-") as probe:
        probe.write(text + "\n" + code + ("\n" if code.startswith("#") else ";\n"))
        probe.flush()
        return check(entry, probe.name)


def main(argv):
    if argv[1] == "--compile-probe":
        build_dir, source_dir, probed, code = argv[2:6]
        entry = next(e for e in entries(build_dir, source_dir) if os.path.samefile(e["file"], probed))
        if compile_errors(entry):
            print(f"{probed} does not compile as it is; the probe would tell nothing")
            return 1
        errors = probe_source(build_dir, source_dir, probed, code, compile_errors)
        print(errors or "the probe compiled: Qt is reachable from the program")
        return 0 if errors else 1
    if argv[1] == "--probe":
        build_dir, source_dir, probed, code = argv[2:6]
        uses = probe_source(build_dir, source_dir, probed, code,
                            lambda entry, name: qt_uses(preprocess(entry, name), source_dir, name))
        print("\n".join(uses) or "no use of Qt found")
        return 1 if uses else 0
    build_dir, source_dir = argv[1], argv[2]
    sources = list(entries(build_dir, source_dir))
    flags = [f"{os.path.relpath(e['file'], source_dir)}: {flag}" for e in sources for flag in qt_flags(e)]
    for flag in flags:
        print(f"{flag}: the program is built with Qt's flags; it links the run time without them")
    if flags:
        return 1
    with ThreadPoolExecutor(max_workers=4) as pool:
        found = pool.map(lambda e: qt_uses(preprocess(e), source_dir, e["file"]), sources)
    uses = [use for each in found for use in each]
    if not sources:
        print("no source of app/, canvas/ or dialog/ in compile_commands.json")
        return 1
    for use in sorted(set(uses)):
        print(f"{use}: the program's own code names Qt; Qt stays behind runtime/")
    if uses:
        return 1
    if len(argv) > 3:
        open(argv[3], "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
