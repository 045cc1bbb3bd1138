#!/usr/bin/env python3
"""The program as installed: `cmake --install` into a fresh prefix the user
may not write, started from there by an unprivileged user (nobody, when we are
root) with a HOME of its own, on a private X server. Save must put Tessaly.bmp
into that HOME's Pictures folder and say so, and the selection dialog must
first open there. The windows carry the program's id as their class and its
icon.

    installed.py --build DIR --artifacts DIR"""

import os
import grp
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import CHECK_BOX, TITLE, Program, Road, make_picture  # noqa: E402
from xdesk import Desktop, StepFailed, px, read_bmp, road_arguments, run_road, wait_until, watch  # noqa: E402

APP_ID = "io.github.tessaly.TessalyDudez"
WM_CLASS = f'"tessaly-dudez", "{APP_ID}"'


def user_ids():
    """Whom the program runs as: nobody when we are root, else ourselves."""
    if os.geteuid() != 0:
        return None
    return pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid


class InstalledProgram(Program):
    """The installed executable, run from its prefix by the test's user."""

    def __init__(self, desk, exe, home, runtime, ids):
        self.desk, self.exe, self.cwd, self.folder = desk, exe, home, os.path.dirname(exe)
        self.home, self.runtime, self.ids = home, runtime, ids
        self.proc = None
        self.win = None

    def start(self):
        argv = [self.exe]
        if self.ids:
            argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + argv
        env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"):
            self.desk.env.pop(name, None)
        self.proc = self.desk.launch("program", argv, cwd=self.cwd, env=env)
        watch("the program", self.proc, lambda: self.desk.log("program"))
        self.win = wait_until("the main window to be mapped", self._main_window)
        return self.win


class Installed(Road):
    def run(self):
        shutil.rmtree(self.args.artifacts, ignore_errors=True)
        self.ids = user_ids()
        self.work = tempfile.mkdtemp(prefix="tessaly-installed-")
        os.chmod(self.work, 0o755)  # the program's user must reach the prefix and its home
        # Clients of another user than the server's are accepted only so.
        self.desk = Desktop(self.args.artifacts, xvfb_args=["-ac"] if self.ids else [])
        try:
            self.install()
            with self.step("X server and window manager"):
                self.desk.start()
            self.part_installed()
        finally:
            self.desk.close()
            for d, dirs, files in os.walk(self.work):
                os.chmod(d, 0o755)
            shutil.rmtree(self.work, ignore_errors=True)

    def own(self, path):
        if self.ids:
            os.chown(path, *self.ids)

    def install(self):
        with self.step("cmake --install into a prefix the program's user may not write"):
            self.prefix = os.path.join(self.work, "prefix")
            subprocess.run(["cmake", "--install", self.args.build, "--prefix", self.prefix], check=True,
                           capture_output=True, timeout=120)
            self.exe = os.path.join(self.prefix, "bin", "tessaly-dudez")
            for d, dirs, files in os.walk(self.prefix):
                for f in files:
                    os.chmod(os.path.join(d, f), os.stat(os.path.join(d, f)).st_mode & 0o555)
                os.chmod(d, 0o555)
            self.home = os.path.join(self.work, "home")
            self.runtime = os.path.join(self.work, "runtime")
            for d in (self.home, self.runtime):
                os.mkdir(d, 0o700)
                self.own(d)
            self.pictures = os.path.join(self.home, "Pictures")
            # The condition itself: the program's folder is closed to its user.
            probe = ["test", "-w", os.path.dirname(self.exe)]
            if self.ids:
                probe = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + probe
            if subprocess.run(probe).returncode == 0:
                raise StepFailed(f"{os.path.dirname(self.exe)} is writable for the program's user")

    def check_identity(self, win, what):
        wm_class = self.desk.prop(win.wid, "WM_CLASS")
        if WM_CLASS not in wm_class:
            raise StepFailed(f"{what}: WM_CLASS is {wm_class.strip()!r}, not {WM_CLASS}")
        icon = self.desk.prop(win.wid, "_NET_WM_ICON")
        if "Icon (32 x 32):" not in icon:
            raise StepFailed(f"{what} carries no 32 x 32 icon: {icon[:200]!r}")
        # xprop draws the icon: an empty top row, then the dark-blue picture's
        # black outline from the second to the twenty-first pixel.
        rows = [r.lstrip("\t") for r in icon.split("Icon (32 x 32):", 1)[1].splitlines()[1:33]]
        if len(rows) < 2 or rows[0].strip() or not rows[1].startswith(" " + "\u2588" * 20 + " "):
            raise StepFailed(f"{what} carries another icon than the program's: {rows[:3]}")

    def part_installed(self):
        prog = InstalledProgram(self.desk, self.exe, self.home, self.runtime, self.ids)
        self.start_up(prog)
        with self.step("the main window's class is the program's id, and it carries the icon"):
            self.check_identity(prog.win, "the main window")

        with self.step("Alt+S: the message names Tessaly.bmp in HOME's Pictures folder"):
            self.desk.key(prog.win, "alt+s")
            box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
            self.check_identity(box, "the message window")
            saved = os.path.join(self.pictures, "Tessaly.bmp")
            want = f"[{saved}]という名前で作成しました。"
            text = self.desk.message_text(box)
            if text != want:
                raise StepFailed(f"the message says {text!r}, not {want!r}")
            self.desk.key(box, "Return")
            wait_until("the message window to close", lambda: not prog.others())

        with self.step("Tessaly.bmp is in the Pictures folder, made for it, owned by the user"):
            if not os.path.isfile(saved):
                found = [os.path.join(d, f) for d, _, fs in os.walk(self.work) for f in fs if f == "Tessaly.bmp"]
                raise StepFailed(f"no {saved}; found {found}")
            st = os.stat(saved)
            if self.ids and (st.st_uid, st.st_gid) != self.ids:
                raise StepFailed(f"{saved} belongs to {st.st_uid}:{st.st_gid}")
            image = read_bmp(saved)
            if (image.width, image.height) != self.desk.screen:
                raise StepFailed(f"Tessaly.bmp is {image.width} x {image.height}, the screen {self.desk.screen}")
            strays = [f for f in os.listdir(self.pictures) if f != "Tessaly.bmp"]
            if strays:
                raise StepFailed(f"the Pictures folder holds more than Tessaly.bmp: {strays}")

        with self.step("the dialog first opens on the Pictures folder: its first file shows in slot 2"):
            marker = os.path.join(self.pictures, "one.bmp")
            make_picture(marker, "one.bmp")
            self.own(marker)
            dialog = self.open_dialog(prog, 2)
            self.check_identity(dialog, "the dialog")
            dialog = self.drag_dialog_away(dialog)
            self.desk.focus(dialog)
            unticked = self.check_box_look(self.desk.shot(), dialog)
            x, y, w, h = (px(v) for v in CHECK_BOX)
            self.desk.click(dialog.x + x + h // 2, dialog.y + y + h // 2)
            self.desk.park_pointer()
            wait_until("the box to look ticked", lambda: self.check_box_look(self.desk.shot(), dialog) != unticked)
            # From the box back to the folder list, on to the file list, down to its first file.
            for key in ("shift+Tab", "shift+Tab", "Tab", "Down"):
                self.desk.key(dialog, key)
            wait_until("slot 2 to show one.bmp", lambda: self.look_at_slot2(prog, "one.bmp"))
            self.desk.key(dialog, "Return")
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"))
            wait_until("slot 2 to keep one.bmp", lambda: self.look_at_slot2(prog, "one.bmp"))

        self.quit_by_key(prog)
        with self.step("nothing was written into the prefix or the working folder"):
            written = [os.path.join(d, f) for d, _, fs in os.walk(self.prefix) for f in fs if f == "Tessaly.bmp"]
            written += [f for f in os.listdir(self.home) if f == "Tessaly.bmp"]
            if written:
                raise StepFailed(f"written into the prefix: {written}")


def main():
    args = road_arguments(__doc__, program="--build").parse_args()
    return run_road(Installed(args), "installed")


if __name__ == "__main__":
    sys.exit(main())
