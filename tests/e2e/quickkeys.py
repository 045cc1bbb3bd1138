#!/usr/bin/env python3
"""The real program against quick hands and files that change behind it.

    quickkeys.py --exe PATH --artifacts DIR --part keys|stale

keys: Alt+T and at once Alt+F (or Alt+S), as xdotool types them: an access key
clicks its button a moment later, after the run has disabled it, and that click
must do nothing; the canvas click then brings back buttons that all work. Alt+S
and at once Alt+T: Tiling's click comes while Save's message blocks the window,
and must do nothing either.
stale: a previewed picture overwritten by another of the same size and time
(cp -p): OK keeps what the file holds now."""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import BUTTONS, Road, button_rect, check_canvas_only, preview_rows  # noqa: E402
from xdesk import StepFailed, road_arguments, run_road, wait_until, write_bmp  # noqa: E402

RED = (220, 30, 30)
BLUE = (30, 60, 220)
# Both pictures 160 x 120; the slot shows them at 120 x 90.
PICTURE_SIZE = (160, 120)


def near(pixel, colour, tolerance=4):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def button_faces(shot, origin, inset=3):
    """The buttons without their rounded corners, through which the canvas shows."""
    ox, oy = origin
    faces = {}
    for name in BUTTONS:
        x, y, w, h = button_rect(name)
        faces[name] = b"".join(shot.row(oy + yy, ox + x + inset, ox + x + w - inset)
                               for yy in range(y + inset, y + h - inset))
    return faces


class QuickKeys(Road):
    def canvas_with_copies(self, origin):
        shot = self.desk.shot()
        return check_canvas_only(shot, self.desk, origin)[1] > 0 and shot

    def tiling_then(self, prog, start_shot, key, what):
        origin = prog.origin()
        enabled = button_faces(start_shot, origin)
        with self.step(f"Alt+T and at once Alt+{key.upper()}: the run goes on, {what} does nothing"):
            self.desk.focus(prog.win)
            self.desk.run(["xdotool", "key", "--clearmodifiers", "--delay", "20", "alt+t", f"alt+{key}"])
            first = wait_until("the canvas to show blue copies", lambda: self.canvas_with_copies(origin))
            self.check_slots_gone(first, start_shot, origin)
            # A few frames on, the second key's click (100 ms after it) has come.
            shot = first
            for _ in range(3):
                shot = self.wait_canvas_change(shot, origin)
            check_canvas_only(shot, self.desk, origin)
            self.check_slots_gone(shot, start_shot, origin)
            if prog.others():
                raise StepFailed(f"a window opened after Alt+T Alt+{key.upper()}")
            if os.path.exists(os.path.join(prog.folder, "Tessaly.bmp")):
                raise StepFailed("Save wrote Tessaly.bmp while the run had it disabled")
            self.keep(shot, f"tiling-then-{key}")

        with self.step("a click on the canvas stops the run; the buttons look enabled again"):
            ox, oy = origin
            w, h = self.desk.screen
            self.desk.click(ox + (w - ox) * 3 // 4, oy + (h - oy) * 3 // 4)
            self.desk.park_pointer()
            wait_until("the buttons to look enabled",
                       lambda: button_faces(self.desk.shot(), origin) == enabled)

        with self.step("Alt+F brings the slots back"):
            self.desk.key(prog.win, "alt+f")
            wait_until("the slot view", lambda: self.look_at_slots(prog, [4, 3, 2, 1, 0]))

    def save_then_tiling(self, prog, start_shot):
        origin = prog.origin()
        enabled = button_faces(start_shot, origin)
        with self.step("Alt+S and at once Alt+T: Save's message opens, Tiling does nothing behind it"):
            self.desk.focus(prog.win)
            self.desk.run(["xdotool", "key", "--clearmodifiers", "--delay", "20", "alt+s", "alt+t"])
            box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
            self.desk.key(box, "Return")
            wait_until("the message window to close", lambda: not prog.others())
            wait_until("the slot view", lambda: self.look_at_slots(prog, [4, 3, 2, 1, 0]))
            wait_until("the buttons to look enabled", lambda: button_faces(self.desk.shot(), origin) == enabled)

    def part_keys(self):
        prog = self.new_program("keys")
        start_shot = self.start_up(prog)
        self.tiling_then(prog, start_shot, "f", "File")
        self.tiling_then(prog, start_shot, "s", "Save")
        self.save_then_tiling(prog, start_shot)
        self.quit_by_key(prog)

    def slot2_shows(self, prog, colour):
        """The middle of slot 2's preview has colour, or StepFailed says what it has."""
        width, height = (v * 3 // 4 for v in PICTURE_SIZE)
        row = preview_rows(self.desk.shot(), prog.origin(), 2, width, height)[height // 2]
        seen = tuple(row[3 * (width // 2):3 * (width // 2) + 3])
        if not near(seen, colour):
            raise StepFailed(f"slot 2 shows {seen}")
        return True

    def part_stale(self):
        prog = self.new_program("stale")
        pictures = os.path.join(prog.folder, "pictures")
        os.makedirs(pictures)
        shown, kept = os.path.join(pictures, "a.bmp"), os.path.join(pictures, "b.bmp")
        for path, colour in ((shown, RED), (kept, BLUE)):
            write_bmp(path, *PICTURE_SIZE, lambda x, y, c=colour: c)
            # Two pictures of one archive: the same size and the same time.
            os.utime(path, ns=(1_500_000_000 * 10**9, 1_500_000_000 * 10**9))
        self.start_up(prog)

        with self.step("the dialog with プレビュー ticked previews the red a.bmp"):
            dialog = self.preview_first_file(prog, 2)
            wait_until("slot 2 to show red", lambda: self.slot2_shows(prog, RED))

        with self.step("cp -p puts the blue b.bmp over a.bmp; Enter keeps the blue picture"):
            shutil.copy2(kept, shown)  # content and times, as cp -p: same inode, size and mtime
            stat = os.stat(shown)
            if (stat.st_size, stat.st_mtime_ns) != (os.stat(kept).st_size, 1_500_000_000 * 10**9):
                raise StepFailed("the copy did not keep the size and modification time")
            self.desk.key(dialog, "Return")
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"))
            wait_until("slot 2 to show blue", lambda: self.slot2_shows(prog, BLUE), timeout=10)

        self.quit_by_key(prog)


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", choices=["keys", "stale"], required=True)
    args = parser.parse_args()
    return run_road(QuickKeys(args), args.part)


if __name__ == "__main__":
    sys.exit(main())
