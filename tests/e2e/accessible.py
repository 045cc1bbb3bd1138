#!/usr/bin/env python3
"""What a screen reader finds in the real program: its accessibility tree, read
over AT-SPI on a private session bus while the program runs on a private X
server and is driven by the keyboard alone.

    accessible.py --exe PATH --artifacts DIR

The script runs itself again inside dbus-run-session, with a Python that has
python3-pyatspi (Debian's, when the one on PATH lacks it). It skips with status
77, saying why, when AT-SPI cannot be reached: no dbus-run-session, no
pyatspi, or no accessibility registry answering on the bus."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import PICTURES, Program, make_picture  # noqa: E402
from xdesk import Desktop, StepFailed, road_arguments, run_road, wait_until  # noqa: E402

SKIP = 77
ON_PRIVATE_BUS = "TESSALY_E2E_PRIVATE_BUS"
HOW_TO_CHOOSE = "右クリックかメニューキーで別の画像を選べます。"


def skip(why):
    print(f"e2e accessible: skipped: {why}")
    sys.exit(SKIP)


def has_pyatspi(python):
    return subprocess.run([python, "-c", "import pyatspi"], capture_output=True).returncode == 0


def onto_private_bus():
    """Runs this script again on a session bus of its own; returns only there."""
    if os.environ.get(ON_PRIVATE_BUS) == "1":
        return
    if not shutil.which("dbus-run-session"):
        skip("dbus-run-session is not installed (Debian package dbus; scripts/setup installs it)")
    python = next((p for p in (sys.executable, "/usr/bin/python3") if os.path.exists(p) and has_pyatspi(p)), None)
    if not python:
        skip("no Python here has pyatspi (Debian package python3-pyatspi; scripts/setup installs it)")
    env = {**os.environ, ON_PRIVATE_BUS: "1"}
    sys.exit(subprocess.run(["dbus-run-session", "--", python, os.path.abspath(__file__)] + sys.argv[1:],
                            env=env).returncode)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node, depth=6):
    out = []
    for child in children(node):
        if child is None:
            continue
        out.append(child)
        if depth > 1:
            out.extend(descendants(child, depth - 1))
    return out


class AccessibleRoad:
    def __init__(self, args, pyatspi):
        self.args = args
        self.at = pyatspi
        self.desk = None
        self.failed_step = None

    def showing(self, node):
        return self.at.STATE_SHOWING in node.getState().getStates()

    def state(self, node, state):
        return state in node.getState().getStates()

    def step(self, name):
        road = self

        class Step:
            def __enter__(self):
                print(f"--- {name}", flush=True)

            def __exit__(self, kind, error, trace):
                if error is not None and not isinstance(error, SystemExit):
                    road.failed_step = name
                    print(f"FAILED: {name}: {error}", flush=True)
                    if road.desk and road.desk.env:
                        road.desk.keep(road.desk.shot(), "failed")
                        print(road.desk.log("program"))
                    return False
                print("    ok", flush=True)

        return Step()

    def application(self, pid):
        for app in children(self.at.Registry.getDesktop(0)):
            if app is not None and app.get_process_id() == pid:
                return app
        raise StepFailed("the program is not on the accessibility bus")

    def window(self, app, role, name):
        for node in children(app):
            if node.getRole() == role and node.name == name and self.showing(node):
                return node
        raise StepFailed(f"no window {name!r} with role {role}; the program shows "
                         f"{[(n.getRoleName(), n.name) for n in children(app)]}")

    def named(self, root, role, name):
        for node in descendants(root):
            if node.getRole() == role and node.name == name:
                return node
        raise StepFailed(f"nothing named {name!r} with role {role} in {root.name!r}")

    def run(self):
        home = tempfile.mkdtemp(prefix="tessaly-e2e-at-")
        self.desk = Desktop(self.args.artifacts)
        try:
            self.walk(home)
        finally:
            self.desk.close()
            shutil.rmtree(home, ignore_errors=True)

    def walk(self, home):
        at = self.at
        with self.step("X server, window manager and the accessibility registry"):
            self.desk.start()
            # The accessibility bus is started on demand by the session bus (at-spi2-core's launcher).
            if shutil.which("dbus-send") and subprocess.run(
                    ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.a11y.Bus.GetAddress"], capture_output=True, timeout=30).returncode != 0:
                skip("the session bus cannot start the accessibility bus (Debian package at-spi2-core)")
            try:
                at.Registry.getDesktop(0).childCount
            except Exception as e:  # the bus launcher or the registry is missing
                skip(f"the accessibility registry does not answer on the session bus: {e}")
            # A screen reader asks Qt to talk on the bus; without one running, this does.
            self.desk.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

        prog = Program(self.desk, self.args.exe, home)
        os.makedirs(os.path.join(prog.folder, "pictures"))
        make_picture(os.path.join(prog.folder, "pictures", "one.bmp"), "one.bmp")
        assert "one.bmp" in PICTURES

        with self.step("the main window is a frame titled Tessaly Dudez; every slot box a named picture"):
            win = prog.start()
            app = wait_until("the program on the accessibility bus", lambda: self.application(prog.proc.pid))
            frame = wait_until("the frame", lambda: self.window(app, at.ROLE_FRAME, "Tessaly Dudez"))
            if self.state(frame, at.STATE_MODAL):
                raise StepFailed("the main window says it is modal")
            for i in range(5):
                for kind in ("のプレビュー", "の青いコピー"):
                    box = self.named(frame, at.ROLE_IMAGE, f"画像 {i + 1}{kind}")
                    if not self.showing(box):
                        raise StepFailed(f"{box.name} is not showing")
                    if box.description != "表示中: 組み込みの画像。" + HOW_TO_CHOOSE:
                        raise StepFailed(f"{box.name} is described as {box.description!r}")
            unnamed = [(n.getRoleName(), n.name) for n in children(frame) if self.showing(n) and not n.name]
            if unnamed:
                raise StepFailed(f"the main window shows unnamed things: {unnamed}")

        with self.step("Shift+Tab five times: the focus is on 画像 3のプレビュー"):
            for _ in range(5):
                self.desk.key(win, "shift+Tab")
            preview = self.named(frame, at.ROLE_IMAGE, "画像 3のプレビュー")
            wait_until("画像 3のプレビュー to have the focus", lambda: self.state(preview, at.STATE_FOCUSED))

        with self.step("the Menu key: a modal dialog 画像 3の選択, its lists named for what they hold"):
            self.desk.key(win, "Menu")
            dialog = wait_until("the dialog", lambda: self.window(app, at.ROLE_DIALOG, "画像 3の選択"))
            if not self.state(dialog, at.STATE_MODAL):
                raise StepFailed("the dialog is not modal to assistive technology")
            drives = self.named(dialog, at.ROLE_COMBO_BOX, "ドライブ")
            folders = self.named(dialog, at.ROLE_LIST, "フォルダー")
            self.named(dialog, at.ROLE_LIST, "画像ファイル")
            wait_until("the drive list, the dialog's first control, to have the focus",
                       lambda: self.state(drives, at.STATE_FOCUSED))
            items = [n.name for n in children(folders) if n is not None and n.getRole() == at.ROLE_LIST_ITEM]
            # The chain down to the program's folder, then its one subfolder.
            if items[-2:] != ["program", "pictures"] or any(name != name.strip() for name in items):
                raise StepFailed(f"the folders are named {items}")

        with self.step("a file chosen from the keyboard: the slot's description names it"):
            dialog_window = wait_until("the dialog's window", lambda: (lambda found: found[0] if len(found) == 1
                                                                       else None)(prog.others("画像 3の選択")))
            for key in ("Tab", "Down", "Return", "Tab", "Down", "Return"):
                self.desk.key(dialog_window, key)
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"))
            for kind in ("のプレビュー", "の青いコピー"):
                box = self.named(frame, at.ROLE_IMAGE, f"画像 3{kind}")

                def described():
                    if box.description != "表示中: one.bmp。" + HOW_TO_CHOOSE:
                        raise StepFailed(f"{box.name} is described as {box.description!r}")
                    return True

                wait_until(f"{box.name} to name one.bmp", described)

        with self.step("Alt+Q ends the program"):
            self.desk.key(win, "alt+q")
            prog.wait_exit("Alt+Q", timeout=5)


def main():
    onto_private_bus()
    try:
        import pyatspi
    except ImportError as e:
        skip(f"pyatspi cannot be imported: {e}")
    args = road_arguments(__doc__).parse_args()
    return run_road(AccessibleRoad(args, pyatspi), "accessible")


if __name__ == "__main__":
    sys.exit(main())
