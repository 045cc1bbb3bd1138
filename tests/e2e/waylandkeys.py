#!/usr/bin/env python3
"""The keyboard road and drops in a Wayland session: weston in a private Xvfb,
its seat driven by xdotool, windows read from its scene graph, the screen
judged by screenshots.

    waylandkeys.py --exe PATH --artifacts DIR --part native|xwayland

Keys alone: Tab to slot 3's preview (its focus mark), the Menu key opens its
dialog, Tab and the arrows move in the lists, Enter presses OK and slot 3
shows the file; Shift+F10 on slot 4's preview opens its dialog and Esc
cancels it; Alt+T tiles, Tab to the canvas and Space stop the run with slot
5's copy centred; Alt+S and Enter for Save's message; Alt+Q ends the program.
Then, on XWayland, files dropped on a slot by an XDND source (an X client, as
a file manager there is); natively a drop needs a Wayland drag source
(wl_data_source), which Debian packages none of that a test can drive: that
step is skipped, saying why."""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
import xdnd  # noqa: E402
from road import (SLOT_H, SLOT_W, TITLE, blue_of, check_focus_mark, check_preview_of, check_slots,  # noqa: E402
                  dev, integer_half, make_picture, preview_rows, preview_size, slot_rects)
from xdesk import (OnWeston, TEAL, StepFailed, Steps, ended_well, read_bmp, road_arguments,  # noqa: E402
                   run_road, wait_until, watch)

SCREEN = (1280, 1024)
NO_WAYLAND_DRAG = ("a native drop needs a Wayland drag source (wl_data_source on a surface of its own under the "
                   "pointer); Debian 12 packages no client a test can drive to make one")


class KeyRoad(OnWeston, Steps):
    def __init__(self, args):
        self.args = args
        self.native = args.part == "native"
        self.comp = None
        self.proc = None
        self.home = None
        self.main_surface = None
        self.client_end = None
        self.main_x = None

    # ------------------------------------------------------------ windows

    def program_views(self, title=None):
        return [v for v in self.comp.views() if v.title in ((title,) if title else (TITLE,)) and (
            not self.native or v.pid == self.proc.pid)]

    def others(self, title=TITLE):
        """The program's windows with that title besides the main window, topmost first."""
        return [v for v in self.program_views(title) if v.surface != self.main_surface]

    def one_other(self, title=TITLE):
        found = self.others(title)
        if len(found) != 1:
            raise StepFailed(f"{len(found)} windows titled {title} besides the main window")
        main = [v for v in self.comp.views() if v.surface == self.main_surface]
        order = [v.surface for v in self.comp.views()]
        if not main or order.index(found[0].surface) > order.index(self.main_surface):
            raise StepFailed(f"the window titled {title} is not above the main window")
        return found[0]

    def key(self, keys):
        self.comp.key(keys)

    def keyboard_on(self, title, main=False):
        """Waits for the window titled so (the main window, or another) to have the keyboard.
        XWayland tells where its focus is; natively weston gives a new window the keyboard
        as it shows it, before it shows in the scene graph."""
        if self.native:
            return

        def focused():
            wid = self.comp.x_run(["xdotool", "getactivewindow"], check=False).strip()
            name = wid and self.comp.x_run(["xdotool", "getwindowname", wid], check=False).rstrip("\n")
            if name != title or (wid == self.main_x) != main:
                raise StepFailed(f"the keyboard is on {wid} {name!r}")
            return True

        wait_until(f"{'the main window' if main else title} to have the keyboard", focused)

    def client_origin(self, view):
        return self.comp.teal_origin(view)

    def look_at_slots(self, order, previews, marked=None, shot=None):
        shot = shot or self.comp.shot()
        road.check_buttons(shot, self.origin)
        check_slots(shot, self.origin, order, previews, marked)
        return shot

    def blue_copies(self):
        """The canvas below the buttons: teal and blue copies only (the slots have gone), some
        blue. (Qt's own title bar frames the client area natively: its edges are left out, and
        so is the corner where the parked pointer is drawn.)"""
        shot = self.comp.shot()
        ox, oy = self.origin
        x1, y1 = self.client_end
        px, py = self.comp.parked_pointer_reach()
        blue = 0
        for y in range(oy + road.BUTTON_ROW[3] + 2, y1, 3):
            row = shot.row(y, ox, min(x1, px) if y >= py else x1)
            for r, g, b in zip(row[0::3], row[1::3], row[2::3]):
                if r == 0 and g == 0:
                    blue += 1
                elif (r, g, b) != TEAL:
                    raise StepFailed(f"({r}, {g}, {b}) on the canvas in row {y}: the slots are still shown")
        return blue > 0

    # ------------------------------------------------------------ the road

    def run(self):
        self.on_weston(SCREEN, not self.native, "weston" + ("" if self.native else " with XWayland"), self.road)

    def road(self):
        folder = os.path.join(self.home, "program")
        pictures = os.path.join(folder, "pictures")
        os.makedirs(pictures)
        make_picture(os.path.join(pictures, "one.bmp"), "one.bmp")
        make_picture(os.path.join(pictures, "two.bmp"), "two.bmp")
        exe = os.path.join(folder, os.path.basename(self.args.exe))
        shutil.copy2(self.args.exe, exe)

        with self.step("1 start-up: the main window over the whole output, the five slots"):
            self.proc = self.comp.launch("program", [exe], cwd=self.home)
            watch("the program", self.proc, lambda: self.comp.log("program"))

            def maximised():
                views = self.program_views()
                if len(views) != 1 or views[0].x1 - views[0].x0 < SCREEN[0] or views[0].y1 - views[0].y0 < SCREEN[1]:
                    raise StepFailed(f"the main window is not maximised: {views}")
                return views[0]

            main = wait_until("the main window maximised", maximised)
            self.main_surface = main.surface
            self.comp.park_pointer()
            self.origin = wait_until("the client area drawn", lambda: self.client_origin(main))
            if self.native:
                self.client_end = (SCREEN[0] - 8, SCREEN[1] - 8)
            else:
                # weston frames an X window: its client area is the X window's.
                win = max((w for _, title, w in self.comp.x_windows(self.proc.pid) if title == TITLE),
                          key=lambda w: w.width * w.height)
                if (win.x, win.y) != self.origin:
                    raise StepFailed(f"the teal client area starts at {self.origin}, the X window at {win}")
                self.client_end = (win.x + win.width, win.y + win.height)
                self.main_x = win.wid
            self.keyboard_on(TITLE, main=True)
            start_shot = self.comp.shot()
            self.built_in = preview_rows(start_shot, self.origin, 4)
            road.check_built_in_picture(self.built_in)
            start = [4, 3, 2, 1, 0]
            previews = [self.built_in] * 5
            start_shot = wait_until("the buttons and the five slots", lambda: self.look_at_slots(start, previews))

        with self.step("2 Tab to slot 3's preview: a focus mark around it"):
            # From File: Save, Tiling, Quit, then the slot boxes in tab order.
            for _ in range(9):
                self.key("Tab")
            wait_until("the mark on slot 3's preview", lambda: self.look_at_slots(start, previews, ("preview", 2)))

        caption = "画像 3の選択"
        with self.step("3 the Menu key opens 画像 3の選択 above the main window, with the keyboard"):
            self.key("Menu")
            wait_until(f"a window titled {caption}", lambda: self.one_other(caption))
            self.keyboard_on(caption)

        with self.step("4 Tab to the folders, Down and Enter into pictures, Tab to the files, Down: Enter for OK "
                       "keeps one.bmp in slot 3, which has the focus back"):
            for key in ("Tab", "Down", "Return", "Tab", "Down", "Return"):
                self.key(key)
            wait_until("the dialog to close", lambda: not self.others(caption))
            self.keyboard_on(TITLE, main=True)
            rect = slot_rects(2, *preview_size("one.bmp"))["zoom"]

            def chosen():
                shot = self.comp.shot()
                check_focus_mark(shot, self.origin, rect, "slot 3's preview")
                return shot

            wait_until("slot 3's preview with the focus mark", chosen)
            self.key("Tab")  # the mark moves on to slot 4: slot 3's true pixels

            def moved_on():
                shot = self.comp.shot()
                previews[2] = preview_rows(shot, self.origin, 2, *preview_size("one.bmp"))
                check_preview_of(previews[2], "one.bmp")
                return self.look_at_slots([2, 4, 3, 1, 0], previews, ("preview", 3), shot)

            wait_until("slot 3 showing one.bmp, the mark on slot 4", moved_on)

        with self.step("5 Shift+F10 on slot 4's preview opens 画像 4の選択; Esc cancels, slot 4 in front"):
            self.key("shift+F10")
            wait_until("a window titled 画像 4の選択", lambda: self.one_other("画像 4の選択"))
            self.keyboard_on("画像 4の選択")
            self.key("Escape")
            wait_until("the dialog to close", lambda: not self.others("画像 4の選択"))
            self.keyboard_on(TITLE, main=True)
            wait_until("slot 4 in front with the built-in picture, its preview marked",
                       lambda: self.look_at_slots([3, 2, 4, 1, 0], previews, ("preview", 3)))

        with self.step("6 Alt+T tiles; Tab to the canvas and Space stop the run: slot 5's copy centred"):
            self.key("alt+t")
            wait_until("the canvas to show blue copies", self.blue_copies)
            self.key("Tab")
            self.key("space")
            ox, oy = self.origin
            sx, sy, _, _ = slot_rects(4)["zoom"]
            copy = [blue_of(start_shot.row(oy + sy + dy, ox + sx, ox + sx + SLOT_W)) for dy in range(SLOT_H)]
            # The program centres on its screen, the output; the copy lies in its client area.
            cx = ox + dev(integer_half(round(SCREEN[0] * road.TPP) - SLOT_W * road.TPP))
            cy = oy + dev(integer_half(round(SCREEN[1] * road.TPP) - SLOT_H * road.TPP))

            def stopped():
                shot = self.comp.shot()
                if not all(shot.row(cy + dy, cx, cx + SLOT_W) == copy[dy] for dy in range(SLOT_H)):
                    raise StepFailed(f"no copy of slot 5 centred at ({cx - ox}, {cy - oy}) of the client area")
                return shot

            wait_until("the centred copy", stopped)

        with self.step("7 Alt+S saves; Save's message above the main window takes Enter; Tessaly.bmp as large "
                       "as the output"):
            self.key("alt+s")
            wait_until("the message window", lambda: self.one_other())
            self.keyboard_on(TITLE)
            self.key("Return")
            wait_until("the message window to close", lambda: not self.others())
            self.keyboard_on(TITLE, main=True)
            wait_until("the slot view", lambda: self.look_at_slots([3, 2, 4, 1, 0], previews))
            image = read_bmp(os.path.join(folder, "Tessaly.bmp"))
            if (image.width, image.height) != SCREEN:
                raise StepFailed(f"Tessaly.bmp is {image.width} x {image.height}, the output {SCREEN}")

        self.drops(pictures, previews)

        with self.step("9 Alt+Q ends the program with status 0"):
            self.key("alt+q")
            ended_well(self.proc, "Alt+Q", lambda: self.comp.log("program"))

    def drops(self, pictures, previews):
        if self.native:
            print(f"--- 8 a file dropped on slot 2: skipped: {NO_WAYLAND_DRAG}", flush=True)
            return
        if not xdnd.available():
            print("--- 8 a file dropped on slot 2: skipped: python3-xlib is not installed (scripts/setup installs "
                  "it)", flush=True)
            return
        with self.step("8 two.bmp dropped on slot 2's preview by an XDND source on XWayland: taken as a copy, "
                       "slot 2 shows it on top"):
            source = xdnd.DragSource(self.comp.x_display)
            try:
                zoom = slot_rects(1)["zoom"]
                # The preview's lower left, where no other slot covers it.
                answer = source.drag(self.origin[0] + zoom[0] + 40, self.origin[1] + zoom[1] + 150,
                                     [os.path.join(pictures, "two.bmp")])
            finally:
                source.close()
            if not (answer.status_accepted and answer.finished_accepted and
                    answer.finished_action == "XdndActionCopy"):
                raise StepFailed(f"the drop was not taken as a copy: {answer}")

            def shown():
                shot = self.comp.shot()
                previews[1] = preview_rows(shot, self.origin, 1, *preview_size("two.bmp"))
                check_preview_of(previews[1], "two.bmp")
                return self.look_at_slots([1, 3, 2, 4, 0], previews, shot=shot)

            wait_until("slot 2 showing two.bmp on top", shown)


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", choices=["native", "xwayland"], required=True)
    args = parser.parse_args()
    return run_road(KeyRoad(args), "wayland keys " + args.part)


if __name__ == "__main__":
    sys.exit(main())
