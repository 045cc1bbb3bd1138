#!/usr/bin/env python3
"""An arrow key held down over a folder of large photos, on the real program:
with プレビュー ticked, Down repeats over sixteen 24-megapixel photos. The file
list must keep up with the key, and the slot must show the last photo soon
after the key is let go, without first showing the photos passed over.

    heldkey.py --exe PATH --artifacts DIR"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import Road, preview_rows  # noqa: E402
from xdesk import StepFailed, px, road_arguments, run_road, wait_until  # noqa: E402

PHOTOS = 16
# Every photo but the last is one colour, the last another: a slot in the last
# colour can only come from the last photo.
PASSED_OVER = (192, 48, 32)
LAST = (40, 90, 200)
PHOTO_SIZE = (6000, 4000)
# The file list, in twips.
FILE_LIST = (2700, 120, 2775, 2790)


def make_photos(folder):
    """Two 24-megapixel JPEGs, the first linked under fifteen names."""
    first = os.path.join(folder, "p01.jpg")
    last = os.path.join(folder, f"p{PHOTOS:02d}.jpg")
    jobs = [subprocess.Popen(["convert", "-size", "x".join(map(str, PHOTO_SIZE)), "xc:#%02x%02x%02x" % colour,
                              "-quality", "90", path])
            for path, colour in ((first, PASSED_OVER), (last, LAST))]
    for job in jobs:
        if job.wait() != 0:
            raise StepFailed("convert could not make the photos (imagemagick: scripts/setup)")
    for i in range(2, PHOTOS):
        os.link(first, os.path.join(folder, f"p{i:02d}.jpg"))


def near(pixel, colour, tolerance=12):
    """JPEG rounding moves a solid colour a little."""
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class HeldKey(Road):
    def slot2_colour(self, prog):
        """The colour in the middle of slot 2's preview, as the screen shows it."""
        shot = self.desk.shot()
        rows = preview_rows(shot, prog.origin(), 2, 60, 60)  # the corner of any preview of a photo
        row = rows[30]
        return tuple(row[3 * 30:3 * 30 + 3]), shot

    def file_list_look(self, dialog):
        x, y, w, h = (px(v) for v in FILE_LIST)
        shot = self.desk.shot()
        return b"".join(shot.row(dialog.y + y + dy, dialog.x + x, dialog.x + x + w) for dy in range(h))

    def part_heldkey(self):
        prog = self.new_program("heldkey")
        photos = os.path.join(prog.folder, "photos")
        os.makedirs(photos)
        with self.step("sixteen 24-megapixel photos"):
            make_photos(photos)
        self.start_up(prog)

        with self.step("the dialog opens on the photos with プレビュー ticked; the first photo shows"):
            dialog = self.preview_first_file(prog, 2)
            chosen = time.monotonic()
            wait_until("slot 2 to show the first photo",
                       lambda: near(self.slot2_colour(prog)[0], PASSED_OVER), timeout=20)
            # The reference: one photo chosen, decoded and shown, now, on this machine as loaded as it is.
            one_photo = time.monotonic() - chosen

        with self.step("Down held over the photos: the list keeps up, the slot then shows the last photo"):
            # Twenty repeats, 30 ms apart: more than the list has rows.
            self.desk.focus(dialog)
            self.desk.run(["xdotool", "key", "--clearmodifiers", "--delay", "30", "--repeat", "20", "Down"])
            released = time.monotonic()
            # A list that kept up shows its last row selected at once; one that lags behind a decode
            # per key is still catching up, for about sixteen photos' time.
            time.sleep(max(0.3, one_photo / 2))
            early = self.file_list_look(dialog)
            colour, shot = wait_until("slot 2 to show the last photo",
                                      lambda: (lambda c: near(c[0], LAST) and c)(self.slot2_colour(prog)),
                                      timeout=20)
            took = time.monotonic() - released
            print(f"    the last photo showed {took:.2f} s after the key was let go (one photo {one_photo:.2f} s)",
                  flush=True)
            if self.file_list_look(dialog) != early:
                raise StepFailed("the file list was still catching up with the key after it was let go")
            # One decode and a render of a 24-megapixel photo take well under a second on an idle
            # machine; sixteen in a row take several. A loaded machine slows the reference alike.
            if took > max(2.0, 4 * one_photo):
                raise StepFailed(f"the last photo showed only {took:.2f} s after the key was let go"
                                 f" (one photo {one_photo:.2f} s)")
            self.keep(shot, "held-key")

        with self.step("Enter keeps the last photo, at once"):
            self.desk.key(dialog, "Return")
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"), timeout=2)
            if not near(self.slot2_colour(prog)[0], LAST):
                raise StepFailed("slot 2 no longer shows the last photo after Enter")

        self.quit_by_key(prog)


def main():
    args = road_arguments(__doc__).parse_args()
    args.part = "heldkey"
    return run_road(HeldKey(args), args.part)


if __name__ == "__main__":
    sys.exit(main())
