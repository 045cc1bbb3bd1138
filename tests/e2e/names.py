#!/usr/bin/env python3
"""The real program started from folders whose names are not UTF-8 and whose
path is past PATH_MAX: Save writes Tessaly.bmp beside it, and nothing at the
root of the file system or in the working folder.

    names.py --exe PATH --artifacts DIR

The program is a copy of the built executable, made and started through folder
handles, since no single call takes a path past PATH_MAX; it is driven by
xdotool on a private X server, as the road is."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import TITLE, Program, Road  # noqa: E402
from xdesk import StepFailed, road_arguments, run_road, wait_until  # noqa: E402


def make_folders(base, parts):
    """Makes base/parts[0]/parts[1]/... one level at a time; an open handle on the last."""
    fd = os.open(base, os.O_PATH | os.O_DIRECTORY)
    for part in parts:
        os.mkdir(part, 0o755, dir_fd=fd)
        sub = os.open(part, os.O_PATH | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = sub
    return fd


def stat_at(fd, name):
    try:
        return os.stat(name, dir_fd=fd, follow_symlinks=False)
    except FileNotFoundError:
        return None


class FolderProgram(Program):
    """A copy of the executable in a folder reached only through a handle."""

    def __init__(self, desk, exe, home, parts):
        self.desk = desk
        self.cwd = os.path.join(home, "elsewhere")  # the file must not land here
        os.makedirs(self.cwd, exist_ok=True)
        self.fd = make_folders(home, parts)
        self.length = len(os.fsencode(home)) + sum(len(p) + 1 for p in parts)
        name = os.path.basename(exe)
        with open(exe, "rb") as src:
            data = src.read()
        out = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o755,
                      dir_fd=os.open(".", os.O_RDONLY | os.O_DIRECTORY, dir_fd=self.fd))
        os.write(out, data)
        os.close(out)
        # The kernel resolves our handle for the child; its /proc/self/exe names the real path.
        self.exe = f"/proc/{os.getpid()}/fd/{self.fd}/{name}"
        self.folder = None
        self.proc = None
        self.win = None


class NamesRoad(Road):
    def save_beside(self, prog, what):
        root_before = stat_at(os.open("/", os.O_PATH), "Tessaly.bmp")
        with self.step(f"{what}: start-up"):
            prog.start()
            wait_until("the window to be maximised", lambda: prog.refresh().width > 400)
        with self.step(f"{what}: Alt+S shows one message titled {TITLE}; Enter closes it"):
            self.desk.key(prog.win, "alt+s")
            box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
            self.desk.key(box, "Return")
            wait_until("the message window to close", lambda: not prog.others())
        with self.step(f"{what}: Tessaly.bmp beside the program, screen-sized; nothing at / or in the working folder"):
            saved = wait_until("Tessaly.bmp", lambda: stat_at(prog.fd, "Tessaly.bmp"))
            w, h = self.desk.screen
            expected = 54 + ((w * 3 + 3) // 4 * 4) * h
            if saved.st_size != expected:
                raise StepFailed(f"Tessaly.bmp has {saved.st_size} bytes, a {w} x {h} bitmap {expected}")
            root_after = stat_at(os.open("/", os.O_PATH), "Tessaly.bmp")
            if (root_before is None) != (root_after is None) or (
                    root_after is not None and (root_after.st_ino, root_after.st_mtime_ns) !=
                    (root_before.st_ino, root_before.st_mtime_ns)):
                raise StepFailed("/Tessaly.bmp was written")
            if os.path.exists(os.path.join(prog.cwd, "Tessaly.bmp")):
                raise StepFailed("Tessaly.bmp was written to the working folder")
        self.quit_by_key(prog)

    def part_names(self):
        # Stray bytes and Shift_JIS (画像), short enough for one call.
        home = os.path.join(self.home, "short")
        os.makedirs(home)
        self.save_beside(FolderProgram(self.desk, self.args.exe, home, [b"\xff\xfe", b"\x89\xe6\x91\x9c"]),
                         "a folder whose name is not UTF-8")
        # Past PATH_MAX, with stray bytes on the way.
        home = os.path.join(self.home, "long")
        os.makedirs(home)
        parts = [b"\xff" + bytes([ord("a") + i]) * 199 for i in range(22)]
        prog = FolderProgram(self.desk, self.args.exe, home, parts)
        if prog.length <= 4096:
            raise StepFailed(f"the long folder is only {prog.length} bytes")
        self.save_beside(prog, f"a folder of {prog.length} bytes")


def main():
    args = road_arguments(__doc__).parse_args()
    args.part = "names"
    return run_road(NamesRoad(args), args.part)


if __name__ == "__main__":
    sys.exit(main())
