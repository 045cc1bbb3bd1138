#!/usr/bin/env python3
"""The selection dialog on real disks and under a real window manager, on the
real program:

    dialogdisks.py --exe PATH --artifacts DIR --part bigfolder|frame

bigfolder: a folder of 70,000 files; a row past 32,767, found by typing its
name into the file list, is the file that a click on OK puts into the slot.
frame: the dialog is not resized by a drag of its frame corner or a resize
request, not maximised by a double click on its title bar, not minimised by a
minimise request; it stays the modal window that answers, and once it is
closed the main window answers again."""

import os
import sys

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import DIALOG_SIZE, Road, dev, make_picture  # noqa: E402
from xdesk import StepFailed, road_arguments, run_road, wait_until  # noqa: E402

FILES = 70000
# The dialog's OK button, in twips.
OK_BUTTON = (3000, 3120, 1035, 315)
# A 16-bit index turns row 65,537 into row 1: the two hold different pictures.
ROW = 65537
WRONG_ROW = 1


def name_of(row):
    return f"p{row:05d}.bmp"


class DialogDisks(Road):
    def part_bigfolder(self):
        prog = self.new_program("bigfolder")
        big = os.path.join(prog.folder, "big")
        os.makedirs(big)
        with self.step(f"a folder of {FILES:,} files"):
            for row in range(FILES):
                os.close(os.open(os.path.join(big, name_of(row)), os.O_WRONLY | os.O_CREAT, 0o644))
            make_picture(os.path.join(big, name_of(ROW)), "two.bmp")
            make_picture(os.path.join(big, name_of(WRONG_ROW)), "one.bmp")
        self.start_up(prog)

        with self.step("the dialog opens on the program's folder"):
            dialog = self.open_dialog(prog, 2)
            dialog = self.drag_dialog_away(dialog)
            wait_until("slot 2 on top", lambda: self.look_at_slot2(prog, None))

        with self.step(f"into the big folder; row {ROW:,} chosen by typing its name; a click on OK"):
            # From the drive list to the folder list, down to big, open it; on to the files.
            self.desk.key(dialog, "Tab")
            self.desk.key(dialog, "Down")
            self.desk.key(dialog, "Return")
            self.desk.key(dialog, "Tab")
            self.desk.focus(dialog)
            self.desk.run(["xdotool", "type", "--clearmodifiers", "--delay", "60", name_of(ROW)[:6]])
            x, y, w, h = (dev(v) for v in OK_BUTTON)
            self.desk.click(dialog.x + x + w // 2, dialog.y + y + h // 2)
            self.desk.park_pointer()
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"), timeout=20)
            shot = wait_until(f"slot 2 to show {name_of(ROW)}", lambda: self.look_at_slot2(prog, "two.bmp"))
            self.keep(shot, "big-folder")

        self.quit_by_key(prog)

    def check_dialog_unchanged(self, prog, caption, size, what):
        found = prog.others(caption)
        if len(found) != 1:
            raise StepFailed(f"after {what} the dialog is not shown")
        dialog = found[0]
        if (dialog.width, dialog.height) != size:
            raise StepFailed(f"after {what} the dialog is {dialog.width} x {dialog.height}, not {size[0]} x {size[1]}")
        return dialog

    def part_frame(self):
        prog = self.new_program("frame")
        self.start_up(prog)
        caption = "画像 3の選択"
        size = tuple(dev(v) for v in DIALOG_SIZE)

        with self.step("the dialog opens at its designed size"):
            dialog = self.open_dialog(prog, 2)
            dialog = self.drag_dialog_away(dialog)
            dialog = self.check_dialog_unchanged(prog, caption, size, "opening")

        with self.step("a drag of the frame's corner and a resize request leave its size"):
            left, right, top, bottom = self.desk.frame_extents(dialog.wid)
            corner = (dialog.x + dialog.width + right - 1, dialog.y + dialog.height + bottom - 1)
            self.desk.run(["xdotool", "mousemove", "--sync", *map(str, corner), "mousedown", "1", "sleep", "0.1",
                           "mousemove", "--sync", str(corner[0] + 150), str(corner[1] + 120), "sleep", "0.1",
                           "mouseup", "1"])
            self.desk.park_pointer()
            self.desk.run(["xdotool", "windowsize", dialog.wid, "700", "500"])
            # Once the box has changed its look, the program has handled all before the click.
            self.click_preview_box(dialog)
            dialog = self.check_dialog_unchanged(prog, caption, size, "a resize")

        with self.step("a double click on the title bar does not maximise it"):
            left, right, top, bottom = self.desk.frame_extents(dialog.wid)
            self.desk.run(["xdotool", "mousemove", "--sync", str(dialog.x + 40), str(dialog.y - top // 2 - 1),
                           "click", "--repeat", "2", "--delay", "80", "1"])
            self.desk.park_pointer()
            self.click_preview_box(dialog)
            dialog = self.check_dialog_unchanged(prog, caption, size, "a double click on the title bar")

        with self.step("a minimise request leaves it shown, the window that answers"):
            self.desk.run(["xdotool", "windowminimize", dialog.wid])
            dialog = wait_until("the dialog to be shown again",
                                lambda: (lambda found: found[0] if len(found) == 1 else None)(prog.others(caption)),
                                timeout=10)
            self.click_preview_box(dialog)
            dialog = self.check_dialog_unchanged(prog, caption, size, "a minimise request")

        with self.step("Esc closes it, and the main window answers again"):
            self.desk.key(dialog, "Escape")
            wait_until("the dialog to close", lambda: not prog.others(caption))
            dialog = self.open_dialog(prog, 0)
            self.desk.key(dialog, "Escape")
            wait_until("the second dialog to close", lambda: not prog.others("画像 1の選択"))

        self.quit_by_key(prog)


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", choices=["bigfolder", "frame"], required=True)
    args = parser.parse_args()
    return run_road(DialogDisks(args), args.part)


if __name__ == "__main__":
    sys.exit(main())
