#!/usr/bin/env python3
"""The real program in a Wayland session: weston inside a private Xvfb, its
seat driven by xdotool, its windows read from weston's scene graph (places
and stacking), the screen judged by screenshots.

    wayland.py --exe PATH --artifacts DIR --part native|xwayland

native: a session with no X display (DISPLAY names a server that is gone), so
the program runs on Wayland itself.
xwayland: a session with XWayland beside it, as GNOME and KDE give one, and
no QT_QPA_PLATFORM: the program runs on XWayland.

Both walk the same road: start-up maximised on the whole output; the dialog
above the main window, with its preview; a click on the blocked main window,
after which Esc still reaches the dialog; on XWayland a minimise request on
the dialog, after which the dialog is still there to answer Esc, natively the
program's own title bar on the dialog, which offers nothing to ask it with; a
message box over its window, which also keeps the keyboard through a click on
the main window; natively the own title bars of the box and the dialog
dragged and closed; Tessaly.bmp as large as the output; Alt+Q."""

import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import CHECK_BOX, TITLE, check_preview_of, make_picture, preview_rows, preview_size, slot_rects  # noqa: E402
from xdesk import (OnWeston, StepFailed, Steps, ended_well, px, read_bmp, road_arguments, run_road,  # noqa: E402
                   wait_until, watch)

SCREEN = (1280, 1024)
DIALOG = "画像 3の選択"
# The dialog's client area and the preview's corner of slot 2, in pixels.
DIALOG_SIZE = (373, 238)
SLOT2_CORNER = (160, 53)


class Session(OnWeston, Steps):
    def __init__(self, args):
        self.args = args
        self.part = args.part
        self.comp = None
        self.proc = None
        self.home = None
        self.origin = None

    # ------------------------------------------------------------ windows

    def program_views(self, title):
        """The program's windows with that title, topmost first. An X window's
        view belongs to XWayland, so there the title alone tells."""
        return [v for v in self.comp.views()
                if v.title == title and (self.part == "xwayland" or v.pid == self.proc.pid)]

    def main_view(self):
        views = self.program_views(TITLE)
        return max(views, key=lambda v: v.size[0] * v.size[1]) if views else None

    def stacking(self):
        return [v for v in self.comp.views() if v.title in (TITLE, DIALOG)]

    def x_window(self, title):
        found = [w for _, t, w in self.comp.x_windows(self.proc.pid) if t == title]
        return found

    def check_above_main(self, view, what):
        order = self.stacking()
        surfaces = [v.surface for v in order]
        main = self.main_view()
        if view.surface not in surfaces or surfaces.index(view.surface) > surfaces.index(main.surface):
            raise StepFailed(f"{what} is not above the main window: {order}")
        return True

    def find_client_origin(self, view):
        """The main window's client area starts where its teal background does."""
        return self.comp.teal_origin(view)

    # ------------------------------------------------------------ steps

    def run(self):
        xwayland = self.part == "xwayland"
        self.on_weston(SCREEN, xwayland, "weston" + (" with XWayland" if xwayland else ""), self.road)

    def road(self):
        folder = os.path.join(self.home, "program")
        pictures = os.path.join(folder, "pictures")
        os.makedirs(pictures)
        for name in ("one.bmp", "two.bmp"):
            make_picture(os.path.join(pictures, name), name)
        exe = os.path.join(folder, os.path.basename(self.args.exe))
        shutil.copy2(self.args.exe, exe)
        self.folder = folder

        with self.step("1 start-up: the main window maximised over the whole output"):
            # Natively with a DISPLAY left over from another session, whose server is gone:
            # it must not keep the program off the Wayland session it runs in.
            stale = {"DISPLAY": ":65000"} if self.part == "native" else {}
            self.proc = self.comp.launch("program", [exe], cwd=self.home, env=stale)
            watch("the program", self.proc, lambda: self.comp.log("program"))
            if self.part == "xwayland":
                wait_until("the main window on XWayland", lambda: self.x_window(TITLE),
                           timeout=30)
            main = wait_until("the main window", self.main_view)
            if self.part == "native":
                def maximised():
                    main = self.main_view()
                    if (main.x0, main.y0, main.x1, main.y1) != (0, 0, *SCREEN):
                        raise StepFailed(f"the main window is not maximised: {main}")
                    return main
            else:
                def maximised():
                    win = self.x_window(TITLE)[0]
                    state = self.comp.x_run(["xprop", "-id", win.wid, "_NET_WM_STATE"], check=False)
                    if "MAXIMIZED_VERT" not in state or "MAXIMIZED_HORZ" not in state:
                        raise StepFailed(f"the main window is not maximised: {state.strip()}")
                    # The compositor's frame keeps its borders and title bar; the client has the rest.
                    if not (0 <= win.x and win.x + win.width <= SCREEN[0] and win.y + win.height <= SCREEN[1]
                            and win.width >= SCREEN[0] - 16 and win.height >= SCREEN[1] - 40):
                        raise StepFailed(f"the maximised client area is {win}, on a {SCREEN} output")
                    return self.main_view()
            main = wait_until("the window to be maximised", maximised)
            self.comp.park_pointer()
            self.origin = wait_until("the client area drawn", lambda: self.find_client_origin(main))
            if self.part == "xwayland":
                win = self.x_window(TITLE)[0]
                if self.origin != (win.x, win.y):
                    raise StepFailed(f"the teal client area starts at {self.origin}, the X window at {win}")
            self.built_in = wait_until("slot 4's preview", lambda: preview_rows(self.comp.shot(), self.origin, 4))

        with self.step("2 a right click on slot 2 opens the dialog above the main window"):
            dialog = self.open_dialog()
            if self.part == "xwayland":
                win = self.x_window(DIALOG)[0]
                if (win.width, win.height) != DIALOG_SIZE:
                    raise StepFailed(f"the dialog's client area is {win.width} x {win.height}, not {DIALOG_SIZE}")
                # The frame's corner at the preview's. weston's views carry a shadow around
                # the frame, as wide as the maximised main window's reaches past the output.
                self.check_corner(dialog)

        with self.step("3 the dialog has the keyboard: プレビュー ticked, a file chosen, Enter keeps it in slot 2"):
            for key in ("Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab", "Down", "Return", "Tab", "Down"):
                self.comp.key(key)
            # The dialog lies over slot 2 where it can be placed: the slot is judged once it has closed.
            self.comp.key("Return")
            wait_until("Enter to close the dialog", lambda: not self.program_views(DIALOG))
            self.chosen = wait_until("slot 2 to show one.bmp", lambda: (lambda rows: check_preview_of(
                rows, "one.bmp") or rows)(preview_rows(self.comp.shot(), self.origin, 2, *preview_size("one.bmp"))))

        with self.step("4 a click on the blocked main window: the dialog stays above it and keeps the keyboard"):
            dialog = self.open_dialog()
            self.click_main_away_from(dialog)
            self.check_above_main(self.program_views(DIALOG)[0], "the dialog")
            if self.part == "xwayland":
                # Where the compositor raised the main window over it, it came back where it was.
                wait_until("the dialog above the main window, where it was", lambda: (lambda views: views and
                           self.check_above_main(views[0], "the dialog") and self.check_corner(views[0]))(
                    self.program_views(DIALOG)))
            self.comp.key("Escape")
            wait_until("Esc to close the dialog", lambda: not self.program_views(DIALOG))
            wait_until("slot 2 still showing one.bmp", lambda: preview_rows(
                self.comp.shot(), self.origin, 2, *preview_size("one.bmp")) == self.chosen)

        if self.part == "native":
            with self.step("5 the dialog's own title bar: its caption and a close box alone, the controls at their "
                           "designed places below it; clicks where Qt's maximise and minimise buttons were, and a "
                           "double click on it, change nothing"):
                dialog = self.open_dialog()
                if dialog.size != (DIALOG_SIZE[0], DIALOG_SIZE[1] + self.STRIP):
                    raise StepFailed(f"the dialog is {dialog.size[0]} x {dialog.size[1]}, not its client area "
                                     f"{DIALOG_SIZE} with a title bar {self.STRIP} high above it")
                wait_until("the dialog's own title bar", lambda: self.check_own_title_bar(dialog))
                self.check_client_places(dialog)
                for x in (dialog.x1 - 40, dialog.x1 - 63):
                    self.comp.click(x, dialog.y0 + 15)
                self.comp.x.run(["xdotool", "click", "--repeat", "2", "1"])
                self.comp.park_pointer()
                # The program takes the clicks before the keys that tick プレビュー anew: once its box
                # has changed, whatever the clicks asked weston for has been asked.
                x, y, w, h = (px(v) for v in CHECK_BOX)
                check_box = (dialog.x0 + x, dialog.y0 + self.STRIP + y, w, h)
                before = self.comp.shot()
                for key in ("Tab", "Tab", "Tab", "space"):
                    self.comp.key(key)
                wait_until("プレビュー ticked anew", lambda: not self.comp.shot().crop_equal(before, *check_box))
                views = self.program_views(DIALOG)
                if [(v.surface, v.x0, v.y0, v.size) for v in views] != [
                        (dialog.surface, dialog.x0, dialog.y0, dialog.size)]:
                    raise StepFailed(f"the dialog {dialog} became {views} after the clicks on its title bar")
                self.comp.key("Escape")
                wait_until("Esc to close the dialog", lambda: not self.program_views(DIALOG))
        else:
            with self.step("5 a minimise request on the dialog: it stays within reach, as it was, and answers Esc"):
                dialog = self.open_dialog()
                self.minimise(dialog)
                wait_until("the dialog above the main window", lambda: (lambda views: views and self.check_above_main(
                    views[0], "the dialog"))(self.program_views(DIALOG)))
                self.comp.key("Escape")
                wait_until("Esc to close the dialog", lambda: not self.program_views(DIALOG))

        with self.step("6 Alt+S: the message box over the main window keeps the keyboard through a click"):
            main = self.main_view()
            self.comp.key("alt+s")

            def message_box():
                boxes = [v for v in self.program_views(TITLE) if v.surface != main.surface]
                return boxes[0] if boxes else None

            box = wait_until("the message box", message_box)
            self.check_above_main(box, "the message box")
            if not (main.contains(box.x0, box.y0) and main.contains(box.x1 - 1, box.y1 - 1)):
                raise StepFailed(f"the message box {box} does not lie over the main window {main}")
            self.click_main_away_from(box)
            self.check_above_main(wait_until("the message box", message_box), "the message box")
            self.comp.key("Return")
            wait_until("Enter to close the message box", lambda: not message_box())

        if self.part == "native":
            with self.step("6b the message box's own title bar: its caption and a close box alone; "
                           "a drag moves the box, the close box closes it"):
                self.comp.key("alt+s")
                box = wait_until("the message box", message_box)
                # The scene graph may show a place before the screen does: judged once it does.
                wait_until("the box's own title bar", lambda: self.check_own_title_bar(box))
                # Dragged by its title bar: weston moves it with the pointer.
                self.drag_title_bar(box)
                moved = wait_until("the box moved by the drag", lambda: (lambda b: b and (b.x0, b.y0) == (
                    box.x0 + 40, box.y0 + 40) and b)(message_box()))
                wait_until("the moved box's own title bar", lambda: self.check_own_title_bar(moved))
                self.comp.click(moved.x1 - self.STRIP // 2, moved.y0 + self.STRIP // 2)
                self.comp.park_pointer()
                wait_until("the close box to close the message box", lambda: not message_box())

        if self.part == "native":
            with self.step("6c the dialog's own title bar: a drag moves the dialog, its close box closes it as the "
                           "desktop's would, and the main window then has the keyboard"):
                dialog = self.open_dialog()
                wait_until("the dialog's own title bar", lambda: self.check_own_title_bar(dialog))
                # Dragged below the slots, where it hides none of them.
                by = ((SCREEN[0] // 2 - dialog.x0) // 8 * 8, (SCREEN[1] // 2 - dialog.y0) // 8 * 8)
                self.drag_title_bar(dialog, by)
                moved = wait_until("the dialog moved by the drag", lambda: (lambda v: v and (v[0].x0, v[0].y0) == (
                    dialog.x0 + by[0], dialog.y0 + by[1]) and v[0])(self.program_views(DIALOG)))
                wait_until("the moved dialog's own title bar", lambda: self.check_own_title_bar(moved))
                # プレビュー ticked again (step 5 unticked it), two.bmp previewed in slot 2: the close box
                # keeps it there as the desktop's close box does, where キャンセル would put one.bmp back.
                for key in ("Tab", "Tab", "Tab", "space", "shift+Tab", "Down", "Down"):
                    self.comp.key(key)
                two = lambda: check_preview_of(preview_rows(  # noqa: E731
                    self.comp.shot(), self.origin, 2, *preview_size("two.bmp")), "two.bmp") or True
                wait_until("slot 2 previewing two.bmp", two)
                self.comp.click(moved.x1 - self.STRIP // 2, moved.y0 + self.STRIP // 2)
                self.comp.park_pointer()
                wait_until("the close box to close the dialog", lambda: not self.program_views(DIALOG))
                wait_until("slot 2 still showing two.bmp, the last preview", two)
                # Step 8's Alt+Q goes where weston put the keyboard: to the main window, or nowhere.

        with self.step("7 Tessaly.bmp is as large as the output"):
            path = os.path.join(self.folder, "Tessaly.bmp")
            if not os.path.exists(path):
                raise StepFailed(f"no {path}")
            image = read_bmp(path)
            if (image.width, image.height) != SCREEN:
                raise StepFailed(f"Tessaly.bmp is {image.width} x {image.height}, the output {SCREEN}")

        with self.step("8 Alt+Q ends the program with status 0"):
            self.comp.key("alt+q")
            ended_well(self.proc, "Alt+Q", lambda: self.comp.log("program"))

    def open_dialog(self):
        x, y, _, _ = slot_rects(2)["zoom"]
        # Near the preview's corner: uncovered whatever picture slot 2 shows, as slot 2 is on top.
        at = (self.origin[0] + x + 40, self.origin[1] + y + 60)
        for attempt in range(3):
            self.comp.click(*at, button=3)
            self.comp.park_pointer()
            try:
                dialog = wait_until(f"a window titled {DIALOG}", lambda: (lambda v: v[0] if len(v) == 1 else None)(
                    self.program_views(DIALOG)), timeout=10)
                break
            except StepFailed:
                # A press that comes with the pointer's first entry may be lost on a busy machine.
                if attempt == 2:
                    raise
                print("    no dialog after the right click; once more", flush=True)
        if self.part == "xwayland":
            wait_until("the dialog on XWayland", lambda: self.x_window(DIALOG))
        wait_until("the dialog above the main window", lambda: self.check_above_main(
            self.program_views(DIALOG)[0], "the dialog"))
        return self.program_views(DIALOG)[0]

    def check_corner(self, dialog):
        """On X11 the dialog's frame has its corner at the preview's. weston's views carry a
        shadow around the frame, as wide as the maximised main window's reaches past the output."""
        shadow = -self.main_view().x0
        corner = (dialog.x0 + shadow, dialog.y0 + shadow)
        if corner != SLOT2_CORNER:
            raise StepFailed(f"the dialog's frame lies at {corner}, expected the preview's place in the "
                             f"client area, {SLOT2_CORNER} ({dialog}, a shadow of {shadow})")
        return True

    # The program's own title bar on native Wayland: navy, with one grey close box at its right end.
    STRIP = 22
    CAPTION = (0x00, 0x00, 0x80)
    BOX = (0xc0, 0xc0, 0xc0)

    def check_own_title_bar(self, view):
        """Qt's title bar would lie around the window with its shadow and offer three buttons:
        here the window's top rows are the program's strip, corner to corner, and the right
        half of a row through its close box holds one grey run, the close box, at its right end."""
        shot = self.comp.shot()
        y = view.y0 + 2
        top = [shot.at(x, y) for x in range(view.x0, view.x1)]
        if any(c != self.CAPTION for c in top):
            raise StepFailed(f"the top row of {view} is not the caption colour alone: {sorted(set(top))[:6]}")
        y = view.y0 + 4  # the close box's top rows, above its cross
        runs, last = [], None
        for x in range((view.x0 + view.x1) // 2, view.x1):
            c = shot.at(x, y)
            if c == self.BOX and last != self.BOX:
                runs.append([x, x])
            if c == self.BOX:
                runs[-1][1] = x
            last = c
        if len(runs) != 1 or runs[0][1] != view.x1 - 4:
            raise StepFailed(f"the title bar of {view} holds grey runs at {runs}, not one close box at its right end")
        return True

    # Controls of the dialog whose frames are plain grey lines on its grey face, in
    # client pixels: the folder list and the file list.
    FRAMED = {"Dir1": (8, 36, 161, 160), "File1": (180, 8, 185, 186)}

    def check_client_places(self, dialog):
        """Each framed control's edges lie at its designed place in the client area, which
        starts below the title bar: face colour just outside each edge, the frame on it."""
        shot = self.comp.shot()
        cx, cy = dialog.x0, dialog.y0 + self.STRIP
        face = shot.at(cx + 2, cy + 2)
        for name, (x, y, w, h) in self.FRAMED.items():
            mid_x, mid_y = cx + x + w // 2, cy + y + h // 2
            edges = {"left": ((cx + x - 1, mid_y), (cx + x, mid_y)),
                     "right": ((cx + x + w, mid_y), (cx + x + w - 1, mid_y)),
                     "top": ((mid_x, cy + y - 1), (mid_x, cy + y)),
                     "bottom": ((mid_x, cy + y + h), (mid_x, cy + y + h - 1))}
            for edge, (outside, on) in edges.items():
                if shot.at(*outside) != face or shot.at(*on) == face:
                    raise StepFailed(f"{name}'s {edge} edge is not at its designed place {(x, y, w, h)} in the "
                                     f"client area at {(cx, cy)}: {shot.at(*outside)} outside, {shot.at(*on)} on it "
                                     f"(the face is {face})")
        return True

    def click_main_away_from(self, view):
        """A click on the main window's empty client area, away from view."""
        for x, y in ((SCREEN[0] * 3 // 4, SCREEN[1] * 3 // 4), (SCREEN[0] // 4, SCREEN[1] * 3 // 4),
                     (SCREEN[0] * 3 // 4, SCREEN[1] // 2)):
            if not view.contains(x, y):
                self.comp.click(x, y)
                self.comp.park_pointer()
                return
        raise AssertionError(view)

    def drag_title_bar(self, view, by=(40, 40)):
        """A press on view's title bar, a move by (in eight equal moves), the release."""
        grab = (view.x0 + 20, view.y0 + 10)
        self.comp.x.run(["xdotool", "mousemove", "--sync", "0", "0"])
        self.comp.x.run(["xdotool", "mousemove", "--sync", *map(str, grab)])
        self.comp.x.run(["xdotool", "mousedown", "1"])
        for step in range(1, 9):
            self.comp.x.run(["xdotool", "mousemove", "--sync", str(grab[0] + by[0] * step // 8),
                             str(grab[1] + by[1] * step // 8)])
        self.comp.x.run(["xdotool", "mouseup", "1"])
        self.comp.park_pointer()

    def minimise(self, dialog):
        """What a taskbar or a window menu sends: WM_CHANGE_STATE to iconic."""
        win = self.x_window(DIALOG)[0]
        self.comp.x_run(["xdotool", "windowminimize", win.wid])
        # weston's window manager takes X events in order: once it shows a title set after
        # the request, it has dealt with the request (granted or refused it).
        for title in ("minimise request handled", DIALOG):
            self.comp.x_run(["xdotool", "set_window", "--name", title, win.wid])
            wait_until(f"weston to show the title {title!r}", lambda: any(
                v.title == title for v in self.comp.views()))

def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", choices=["native", "xwayland"], required=True)
    args = parser.parse_args()
    return run_road(Session(args), "wayland " + args.part)


if __name__ == "__main__":
    sys.exit(main())
