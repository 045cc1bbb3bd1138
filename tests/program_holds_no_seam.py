#!/usr/bin/env python3
"""The program holds no test seam: none of the symbols the test seams library
defines, no symbol or text naming a test hook, and no link-time wrapper.

The check reads the program's symbol table, so it first makes sure there is one
(a symbol every build of the program has); a stripped program would otherwise
pass whatever it held. It then checks that the seams library, read the same way,
shows what the program must not: the check can see a seam where there is one."""
import subprocess
import sys

HOOK_MARKS = ("ForTests", "TestSeam", "__wrap_", "__real_")


def defined_symbols(path):
    out = subprocess.run(["nm", "--defined-only", "--no-sort", path], check=True,
                         capture_output=True, text=True).stdout
    symbols = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] in "TtDdBbRrVvWw":
            symbols.add(parts[2])
    return symbols


def own_symbols(path):
    """What the library itself defines: strong external symbols, without the
    inline functions and templates every object that uses them carries too."""
    out = subprocess.run(["nm", "--defined-only", "--extern-only", "--no-sort", path], check=True,
                         capture_output=True, text=True).stdout
    return {parts[2] for parts in map(str.split, out.splitlines()) if len(parts) >= 3 and parts[1] in "TDBR"}


def demangled(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(sorted(symbols)), check=True,
                         capture_output=True, text=True).stdout
    return out.splitlines()


def main():
    program, seams = sys.argv[1], sys.argv[2]
    failures = []

    in_program = defined_symbols(program)
    if "_ZN2rt11rtcDoEventsEv" not in in_program:
        print(f"{program} shows no symbol table (stripped?); nothing can be said about its seams")
        return 1

    seam_symbols = own_symbols(seams)
    marked = [s for s in demangled(seam_symbols) if any(m in s for m in HOOK_MARKS)]
    if not marked or not any(s.startswith("__wrap_") for s in seam_symbols):
        failures.append(f"the seams library {seams} shows no hook the check would know again")

    for symbol in sorted(seam_symbols & in_program):
        failures.append(f"the program defines the seam symbol {demangled([symbol])[0]}")
    for name in demangled(in_program):
        if any(m in name for m in HOOK_MARKS):
            failures.append(f"the program holds the test hook {name}")

    with open(program, "rb") as f:
        data = f.read()
    for mark in HOOK_MARKS[:2]:
        if mark.encode() in data:
            failures.append(f"the program's bytes name {mark!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
