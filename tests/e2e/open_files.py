#!/usr/bin/env python3
"""Pictures that reach the real program from outside its dialog, on a private
X server: files named on the command line, and files dropped on a slot by a
real XDND drag source (tests/e2e/xdnd.py), as a file manager drops them.

    open_files.py --exe PATH --artifacts DIR --part command-line|drop

Slots are judged by screenshots: every pixel of the slot area against the
slots stacked as expected, each preview against its picture."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
import xdnd  # noqa: E402
from road import TITLE, Road, check_canvas_only, check_preview_of, preview_rows, slot_rects  # noqa: E402
from xdesk import StepFailed, road_arguments, run_road, wait_until, watch  # noqa: E402

# Flat pictures: at 0.75 their previews are 120 x 24 pixels, no higher than the
# step between two slots, so slots showing them never cover one another.
FLAT = {
    "red-green.bmp": (160, 32, [(0, 0, 80, 32, (220, 40, 40)), (80, 0, 80, 32, (40, 200, 60))]),
    "blue-yellow.bmp": (160, 32, [(0, 0, 80, 32, (40, 60, 230)), (80, 0, 80, 32, (240, 230, 30))]),
    "grey-white.bmp": (160, 32, [(0, 0, 80, 32, (128, 128, 128)), (80, 0, 80, 32, (255, 255, 255))]),
}
# A name that is not UTF-8 (Shift_JIS for 画像, then a stray byte), as old archives hold them.
BYTE_NAME = b"\x89\xe6\x91\x9c\xff.bmp"
road.PICTURES.update(FLAT)

# A bitmap whose header is whole but says 7 bits per pixel: no picture comes of it.
DAMAGED = (b"BM" + (70).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") + (40).to_bytes(4, "little") +
           (4).to_bytes(4, "little") * 2 + (1).to_bytes(2, "little") + (7).to_bytes(2, "little") + bytes(24) +
           b"\x12\x34" * 8)


def cannot_load(path):
    return f"[{path}]を画像として読み込めませんでした。"


class OpenFilesRoad(Road):
    def pictures(self, prog, names):
        folder = os.path.join(prog.folder, "pictures")
        os.makedirs(folder, exist_ok=True)
        paths = []
        for name in names:
            path = os.path.join(folder, name)
            if name in road.PICTURES:
                road.make_picture(path, name)
            elif name.startswith("damaged"):
                with open(path, "wb") as f:
                    f.write(DAMAGED)
            paths.append(path)
        return paths

    def byte_named_copy(self, path):
        """A copy of the picture at path under a name that is not UTF-8."""
        copy = os.path.join(os.fsencode(os.path.dirname(path)), BYTE_NAME)
        with open(path, "rb") as src, open(copy, "wb") as dst:
            dst.write(src.read())
        return copy

    def slots_show(self, prog, order, shown):
        """Slots stacked in order (topmost first); shown maps a slot to the picture
        it shows, every other slot shows the built-in one. Returns the shot."""
        shot = self.desk.shot()
        previews = [self.built_in] * 5
        for i, name in shown.items():
            rows = preview_rows(shot, prog.origin(), i, *road.preview_size(name))
            check_preview_of(rows, name)
            previews[i] = rows
        road.check_buttons(shot, prog.origin())
        road.check_slots(shot, prog.origin(), order, previews)
        return shot

    def start(self, prog, files):
        """Starts the program with files on its command line; its main window is
        the maximised one (a message may stand beside it, with the same title)."""
        prog.proc = self.desk.launch("program", [prog.exe, *files], cwd=prog.cwd)
        watch("the program", prog.proc, lambda: self.desk.log("program"))

        def main_window():
            found = [w for w in self.desk.windows(TITLE, prog.proc.pid)
                     if "_NET_WM_STATE_MAXIMIZED_VERT" in self.desk.prop(w.wid, "_NET_WM_STATE")]
            return found[0] if len(found) == 1 else None

        prog.win = wait_until("the maximised main window", main_window)
        wait_until("the window to be maximised", lambda: road.check_maximised(self.desk, prog.refresh()))

    def message(self, prog, first_line):
        """One message titled Tessaly Dudez, its text beginning with first_line; Enter closes it."""
        box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
        text = self.desk.message_text(box)
        if text.splitlines()[0] != first_line:
            raise StepFailed(f"the message says {text!r}, not {first_line!r} first")
        self.desk.key(box, "Return")
        wait_until("the message window to close", lambda: not prog.others())

    def part_command_line(self):
        plain = self.new_program("plain")
        self.start_up(plain)
        self.quit_by_key(plain)

        prog = self.new_program("two-files")
        one, two = self.pictures(prog, ["red-green.bmp", "blue-yellow.bmp"])
        with self.step("started with two files: slot 1 shows the first, slot 2 the second, slot 2 on top"):
            self.start(prog, [one, two])
            wait_until("the two pictures in slots 1 and 2", lambda: self.slots_show(
                prog, [1, 0, 4, 3, 2], {0: "red-green.bmp", 1: "blue-yellow.bmp"}))
            if prog.others():
                raise StepFailed("a window besides the main window is open")
        self.quit_by_key(prog)

        prog = self.new_program("missing-file")
        (one,) = self.pictures(prog, ["red-green.bmp"])
        missing = os.path.join(prog.folder, "pictures", "missing.bmp")
        with self.step("started with a missing file and a picture: the dialog's message names the missing one"):
            self.start(prog, [missing, one])
            self.message(prog, cannot_load(missing))
        with self.step("then slot 1 keeps the built-in picture and slot 2 shows the picture"):
            wait_until("the picture in slot 2", lambda: self.slots_show(prog, [1, 4, 3, 2, 0], {1: "red-green.bmp"}))
        self.quit_by_key(prog)

    def drop(self, prog, at, files):
        """Drags files from the test's source onto the screen point at (client
        coordinates) and drops them; what the program answered."""
        ox, oy = prog.origin()
        return self.source.drag(ox + at[0], oy + at[1], files)

    def part_drop(self):
        if not xdnd.available():
            # CI installs python3-xlib; a machine without it cannot drag.
            print("e2e drop: SKIPPED: python3-xlib is not installed (scripts/setup installs it)")
            sys.exit(77)
        prog = self.new_program("drop")
        paths = dict(zip(FLAT, self.pictures(prog, list(FLAT))))
        (damaged,) = self.pictures(prog, ["damaged.bmp"])
        self.start_up(prog)
        self.source = xdnd.DragSource(self.desk.display)
        try:
            self.drops(prog, paths, damaged)
        finally:
            self.source.close()
        self.quit_by_key(prog)

    def drops(self, prog, paths, damaged):
        zoom = slot_rects(1)["zoom"]
        with self.step("one file dropped on slot 2's preview: taken as a copy, slot 2 shows it on top"):
            # The preview's lower left, where no other slot covers it.
            answer = self.drop(prog, (zoom[0] + 40, zoom[1] + 150), [paths["red-green.bmp"]])
            if not (answer.status_accepted and answer.status_action == "XdndActionCopy" and
                    answer.finished_accepted and answer.finished_action == "XdndActionCopy"):
                raise StepFailed(f"the drop was not taken as a copy: {answer}")
            wait_until("the picture in slot 2", lambda: self.slots_show(prog, [1, 4, 3, 2, 0],
                                                                        {1: "red-green.bmp"}))

        three = ["blue-yellow.bmp", "grey-white.bmp", "red-green.bmp"]
        with self.step("three files dropped on slot 2's blue copy, one named in bytes that are not UTF-8: "
                       "slots 2, 3 and 4 show them in order"):
            col = slot_rects(1, 120, 24)["col"]
            files = [paths[n] for n in three]
            files[1] = self.byte_named_copy(files[1])
            answer = self.drop(prog, (col[0] + 60, col[1] + 12), files)
            if not answer.finished_accepted:
                raise StepFailed(f"the drop was refused: {answer}")
            shown = {1: three[0], 2: three[1], 3: three[2]}
            wait_until("the three pictures", lambda: self.slots_show(prog, [3, 2, 1, 4, 0], shown))

        with self.step("a damaged file dropped on slot 2: the dialog's message, and slot 2 keeps its picture"):
            answer = self.drop(prog, (zoom[0] + 60, zoom[1] + 12), [damaged])
            if not answer.finished_accepted:
                raise StepFailed(f"the drop was refused: {answer}")
            self.message(prog, cannot_load(damaged))
            self.slots_show(prog, [3, 2, 1, 4, 0], shown)

        with self.step("while slot 2's dialog is open a drop on slot 5 is refused; Esc puts slot 2 back on top"):
            dialog = self.open_dialog(prog, 1, at=(60, 12))
            # Right of the dialog, where slot 5's preview shows.
            answer = self.drop(prog, (slot_rects(4)["zoom"][0] + 200, slot_rects(4)["zoom"][1] + 6),
                               [paths["grey-white.bmp"]])
            if answer.status_accepted or answer.finished_accepted:
                raise StepFailed(f"the drop was taken while the dialog was open: {answer}")
            self.desk.key(dialog, "Escape")
            wait_until("the dialog to close", lambda: not prog.others("画像 2の選択"))
            wait_until("the slots as they were, slot 2 on top",
                       lambda: self.slots_show(prog, [1, 3, 2, 4, 0], shown))

        with self.step("a drop on slot 2's place during a tiling run is refused, and changes no slot"):
            origin = prog.origin()
            self.desk.key(prog.win, "alt+t")
            wait_until("the canvas to show blue copies",
                       lambda: check_canvas_only(self.desk.shot(), self.desk, origin)[1] > 0)
            answer = self.drop(prog, (zoom[0] + 60, zoom[1] + 12), [paths["grey-white.bmp"]])
            if answer.status_accepted or answer.finished_accepted:
                raise StepFailed(f"the drop was taken during the run: {answer}")
            w, h = self.desk.screen
            self.desk.click(origin[0] + (w - origin[0]) * 3 // 4, origin[1] + (h - origin[1]) * 3 // 4)
            self.desk.key(prog.win, "alt+f")
            self.desk.park_pointer()
            wait_until("the slots as they were", lambda: self.slots_show(prog, [1, 3, 2, 4, 0], shown))
            if prog.others():
                raise StepFailed("a window besides the main window is open")


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", required=True, choices=["command-line", "drop"])
    args = parser.parse_args()
    name = args.part
    args.part = name.replace("-", "_")
    return run_road(OpenFilesRoad(args), name)


if __name__ == "__main__":
    sys.exit(main())
