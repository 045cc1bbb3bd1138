#!/usr/bin/env python3
"""The program's command line and its start without a display, as processes:
exit status, standard output and standard error. No display is needed.

    command_line.py --exe PATH --version X.Y.Z --case NAME"""

import argparse
import contextlib
import os
import socket
import subprocess
import sys
import tempfile

USAGE_LINES = ["使い方: tessaly-dudez [--help | --version] [ファイル...]", "Usage: tessaly-dudez [--help | --version] [FILE...]",
               "  --help     この説明を表示して終了します / show this help and exit",
               "  --version  名前と版数を表示して終了します / show the name and version and exit",
               "  --         これ以降の引数はすべてファイルです / every argument after it is a file"]
NO_DISPLAY = ("tessaly-dudez: グラフィカルなデスクトップ (X11 または Wayland) が必要ですが、見つかりません / "
              "needs a graphical desktop (X11 or Wayland), and none was found\n")


# A 1 x 1 white 24-bit bitmap.
BMP_1x1 = (b"BM" + (58).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") + (40).to_bytes(4, "little") +
           (1).to_bytes(4, "little") * 2 + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) +
           (4).to_bytes(4, "little") + bytes(16) + b"\xff\xff\xff\x00")


def free_display():
    """A display number no X server listens on."""
    for n in range(150, 400):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free display number")


@contextlib.contextmanager
def gone_display():
    """A display whose server is gone, as a crashed X server leaves it: its
    socket is there, bound once, and nothing listens any more."""
    for n in range(400, 600):
        path = f"/tmp/.X11-unix/X{n}"
        if not os.path.exists(path) and not os.path.exists(f"/tmp/.X{n}-lock"):
            break
    else:
        raise SystemExit("no free display number")
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    s = socket.socket(socket.AF_UNIX)
    s.bind(path)
    s.close()
    try:
        yield f":{n}"
    finally:
        os.unlink(path)


def bare_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("QT_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
    env["LANG"] = "C.UTF-8"
    # Without a runtime folder nobody can guess a Wayland socket either.
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="tessaly-runtime-")
    env.update(extra)
    return env


def run(exe, args, env, timeout=20):
    with tempfile.TemporaryDirectory() as cwd:
        try:
            return subprocess.run([exe] + args, env=env, cwd=cwd, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{args} did not end within {timeout} s")


def expect(cond, what, result=None):
    if not cond:
        detail = ""
        if result is not None:
            detail = (f"\n  status {result.returncode}\n  stdout {result.stdout.decode(errors='replace')!r}"
                      f"\n  stderr {result.stderr.decode(errors='replace')!r}")
        raise AssertionError(what + detail)


def check_usage(text, result):
    for line in USAGE_LINES:
        expect(line in text.splitlines(), f"usage line missing: {line!r}", result)


def case_help(exe, version):
    r = run(exe, ["--help"], bare_env())
    expect(r.returncode == 0, "--help exits 0", r)
    expect(r.stderr == b"", "--help writes nothing to standard error", r)
    check_usage(r.stdout.decode(), r)


def case_version(exe, version):
    r = run(exe, ["--version"], bare_env())
    expect(r.returncode == 0, "--version exits 0", r)
    expect(r.stdout.decode() == f"Tessaly Dudez {version}\n", "--version prints the name and version", r)
    expect(r.stderr == b"", "--version writes nothing to standard error", r)


def case_unknown(exe, version):
    # Qt's own options are not the program's either.
    # An unknown option stops the start wherever it stands, among files too.
    for args in (["--frobnicate"], ["-x"], ["-platform", "offscreen"], ["--help", "--nonsense"][::-1],
                 ["-x", "picture.bmp"]):
        r = run(exe, args, bare_env(QT_QPA_PLATFORM="offscreen"))
        expect(r.returncode == 2, f"{args} exits 2", r)
        expect(r.stdout == b"", f"{args} writes nothing to standard output", r)
        err = r.stderr.decode()
        expect(err.splitlines()[0] == f"tessaly-dudez: 不明なオプション / unknown option: {args[0]}",
               f"{args} names the option", r)
        check_usage(err, r)
    r = run(exe, ["picture.bmp", "--bogus"], bare_env(QT_QPA_PLATFORM="offscreen"))
    expect(r.returncode == 2 and r.stderr.decode().splitlines()[0] ==
           "tessaly-dudez: 不明なオプション / unknown option: --bogus", "an option after a file is still checked", r)


def case_files(exe, version):
    """Files on the command line start the program; past the fifth they are left
    out, named on standard error. After "--" a name may start with "-"."""
    env = bare_env(QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as cwd:
        names = ["--", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "-6.bmp", b"\xff7.bmp", "--8.bmp"]
        for name in names[1:]:
            with open(os.path.join(os.fsencode(cwd), os.fsencode(name)), "wb") as f:
                f.write(BMP_1x1)
        proc = subprocess.Popen([exe] + names, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        want = "tessaly-dudez: 枠は 5 つなので、次のファイルは開きません / only five slots, left out: ".encode() + \
            b"-6.bmp \xff7.bmp --8.bmp"
        try:
            lines = []
            # The line comes before any picture loads; the program then runs on.
            for line in proc.stderr:
                lines.append(line.rstrip(b"\n"))
                if lines[-1] == want:
                    break
            expect(lines and lines[-1] == want, f"the files left out named on standard error; got {lines!r}")
            expect(proc.poll() is None, f"the program ended with status {proc.returncode} after naming them")
        finally:
            proc.kill()
            out, _ = proc.communicate()
        expect(out == b"", f"nothing on standard output: {out!r}")


def check_no_display(r, what):
    expect(r.returncode == 1, f"{what}: exits with status 1", r)
    expect(r.stderr.decode() == NO_DISPLAY, f"{what}: one line on standard error and nothing else", r)
    expect(r.stdout == b"", f"{what}: nothing on standard output", r)


def case_no_display(exe, version):
    check_no_display(run(exe, [], bare_env()), "DISPLAY unset")
    check_no_display(run(exe, [], bare_env(QT_QPA_PLATFORM="xcb")), "xcb asked for, DISPLAY unset")
    # --help and --version still answer.
    expect(run(exe, ["--version"], bare_env()).returncode == 0, "--version without a display")


def case_gone_display(exe, version):
    check_no_display(run(exe, [], bare_env(DISPLAY=free_display())), "DISPLAY names no server")
    with gone_display() as display:
        check_no_display(run(exe, [], bare_env(DISPLAY=display)), "DISPLAY names a server that is gone")


def case_offscreen(exe, version):
    # An explicitly chosen platform without a display is not refused: the
    # program comes up and runs until it is ended.
    env = bare_env(QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as cwd:
        proc = subprocess.Popen([exe], env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = proc.communicate(timeout=3)
            raise AssertionError(f"the program ended on the offscreen platform with status {proc.returncode}: "
                                 f"{err.decode(errors='replace')!r}")
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()


CASES = {"help": case_help, "version": case_version, "unknown": case_unknown, "files": case_files,
         "no-display": case_no_display, "gone-display": case_gone_display, "offscreen": case_offscreen}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    try:
        CASES[args.case](os.path.abspath(args.exe), args.version)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
