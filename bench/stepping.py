#!/usr/bin/env python3
"""Stepping through photos on the real program, as a person does: Xvfb with
openbox, the dialog over a folder of twenty 24-megapixel photos with プレビュー
ticked, Down pressed through the X server's test extension, and the slot's
pixels read back from the screen every fraction of a millisecond.

Per round (a program of its own): three single presses 1.5 s after the last,
two 3 s after the last, then fourteen presses 300 ms apart. Reported: the time
from a press until its photo is visible, and the presses whose photo never
showed before the next press (the last: within 2 s).

    stepping.py --exe PATH --photos DIR [--rounds N]    one JSON line per figure"""

import argparse
import ctypes
import json
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from road import ZOOM_LEFT, ZOOM_TOP, Road, dev  # noqa: E402
from xdesk import StepFailed, wait_until  # noqa: E402

ROWS = 20
SOURCES = 6
# A block of the photo's top left corner in a colour of its own: the preview
# shows it three quarters as large, so the slot's pixel names the photo.
MARKS = [(255, 0, 0), (0, 200, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255), (0, 255, 255)]
MARK_PIXELS = 600
# The presses of a round: the gap before each, in seconds.
GAPS = [1.5] * 3 + [3.0] * 2 + [0.3] * 14
# The base photos made by tessaly-bench make-inputs.
BASE = ["photo-24mp-0.jpg", "photo-24mp-1.jpg", "photo-24mp-2.jpg", "photo-24mp-3.jpg", "photo-24mp-4.jpg",
        "photo-24mp-5.jpg"]


def marked_photos(inputs):
    """Six photo-like 24-megapixel JPEGs with their marks, made once; twenty names."""
    folder = os.path.join(inputs, "stepping")
    os.makedirs(folder, exist_ok=True)
    jobs = []
    for k in range(SOURCES):
        path = os.path.join(folder, f"mark-{k}.jpg")
        if not os.path.exists(path):
            r, g, b = MARKS[k]
            jobs.append((path, subprocess.Popen(
                ["convert", os.path.join(inputs, BASE[k]), "-fill", f"rgb({r},{g},{b})", "-draw",
                 f"rectangle 0,0,{MARK_PIXELS - 1},{MARK_PIXELS - 1}", "-quality", "90", path + ".part"])))
    for path, job in jobs:
        if job.wait() != 0:
            raise StepFailed("convert could not mark the photos (imagemagick: scripts/setup)")
        os.rename(path + ".part", path)
    return [os.path.join(folder, f"mark-{k}.jpg") for k in range(SOURCES)]


class Screen:
    """The X server's pixels and keys, straight through Xlib: a read of one pixel
    takes a fraction of a millisecond, where a screenshot takes a hundred."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise StepFailed(f"cannot open display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.down = x.XKeysymToKeycode(self.dpy, x.XStringToKeysym(b"Down"))

    def pixel(self, px_, py_):
        image = self.x11.XGetImage(self.dpy, self.root, px_, py_, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return (0, 0, 0)
        value = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)

    def press_down(self):
        """The time just before the press is sent."""
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, self.down, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, self.down, 0, 0)
        self.x11.XFlush(self.dpy)
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def mark_of(pixel):
    """The photo whose mark this pixel shows, or None."""
    best = min(range(SOURCES), key=lambda k: sum((a - b) ** 2 for a, b in zip(pixel, MARKS[k])))
    return best if sum((a - b) ** 2 for a, b in zip(pixel, MARKS[best])) < 40 ** 2 else None


class Stepping(Road):
    single_press_must_show = True

    def __init__(self, args, photos):
        super().__init__(args)
        self.photos = photos
        self.single = []     # (gap, ms) of the presses after a rest
        self.paced = []      # ms of the paced presses that showed
        self.never = 0       # paced presses whose photo never showed
        self.paced_count = 0

    def part_stepping(self):
        for r in range(self.args.rounds):
            self.one_round(r)

    def one_round(self, r):
        prog = self.new_program(f"round{r}")
        folder = os.path.join(prog.folder, "photos")
        os.makedirs(folder)
        for i in range(ROWS):
            os.link(self.photos[i % SOURCES], os.path.join(folder, f"p{i:02d}.jpg"))
        self.start_up(prog)
        screen = Screen(self.desk.env["DISPLAY"])
        ox, oy = prog.origin()
        # Inside the mark of slot 2's preview, which comes to the front with the dialog.
        spot = (ox + dev(ZOOM_LEFT[2]) + MARK_PIXELS * 3 // 8, oy + dev(ZOOM_TOP[2]) + MARK_PIXELS * 3 // 8)
        try:
            with self.step(f"round {r + 1}: the dialog on the photos, プレビュー ticked, the first photo shown"):
                dialog = self.preview_first_file(prog, 2)
                wait_until("slot 2 to show the first photo", lambda: mark_of(screen.pixel(*spot)) == 0, timeout=30)
            with self.step(f"round {r + 1}: {len(GAPS)} presses"):
                self.desk.focus(dialog)
                self.presses(screen, spot)
            with self.step(f"round {r + 1}: cancel closes the dialog"):
                self.desk.key(dialog, "Escape")
                wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"), timeout=5)
        finally:
            screen.close()
        self.quit_by_key(prog)

    def presses(self, screen, spot):
        row = 0
        pressed = time.monotonic()
        for k, gap in enumerate(GAPS):
            # Waiting for the press, the slot is watched: a photo that shows late still counts.
            due = pressed + gap
            while time.monotonic() < due:
                time.sleep(0.0005)
            row += 1
            want = row % SOURCES
            # Six photos take turns: a slot six rows behind shows the same mark, which
            # must go first. Read before the press: a photo shown before the first read
            # after it is this press's photo, not a stale one.
            stale = mark_of(screen.pixel(*spot)) == want
            pressed = screen.press_down()
            window = GAPS[k + 1] if k + 1 < len(GAPS) else 2.0
            following = pressed + window
            # The next press may come before this photo shows: polled until then.
            seen = None
            while time.monotonic() < following:
                shows = mark_of(screen.pixel(*spot))
                if shows == want and not stale:
                    seen = time.monotonic()
                    break
                stale = stale and shows == want
                time.sleep(0.0002)  # a read every fraction of a millisecond, leaving the cores to the program
            ms = None if seen is None else (seen - pressed) * 1000
            if gap >= 1.0:
                if ms is None and self.single_press_must_show:
                    raise StepFailed(f"press {k + 1}: its photo did not show within {window:.1f} s")
                self.single.append((gap, ms))
            else:
                self.paced_count += 1
                if ms is None:
                    self.never += 1
                else:
                    self.paced.append(ms)
            print(f"    press {k + 1} ({gap:.1f} s after the last): "
                  + ("never shown" if ms is None else f"{ms:.1f} ms"), file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--inputs", required=True, help="the benchmark's inputs (tessaly-bench make-inputs)")
    parser.add_argument("--bench", default=None,
                        help="tessaly-bench, to measure the reference: one synchronous preview of these photos")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--artifacts", default="/tmp/tessaly-bench-stepping")
    args = parser.parse_args()
    args.keep_all = False
    args.part = "stepping"
    photos = marked_photos(args.inputs)
    ref = None
    if args.bench:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        out = subprocess.run([args.bench, "single-preview", *photos], stdout=subprocess.PIPE, text=True, env=env,
                             check=True).stdout
        ref = json.loads(out.strip().splitlines()[-1])["reference_ms"]
    road = Stepping(args, photos)
    road.run()
    for gap in (1.5, 3.0):
        values = [ms for g, ms in road.single if g == gap]
        print(json.dumps({"figure": f"stepping: one press {gap:g} s after the last, photo visible", "unit": "ms",
                          "median": round(statistics.median(values), 3), "baseline": ref, "ratio": None,
                          "target": 100.0, "samples": [round(v, 1) for v in values]}), flush=True)
    quartiles = statistics.quantiles(road.paced, n=4) if len(road.paced) >= 2 else [None] * 3
    print(json.dumps({"figure": "stepping: presses 300 ms apart, photo visible", "unit": "ms",
                      "median": round(statistics.median(road.paced), 3) if road.paced else None, "baseline": ref,
                      "ratio": None, "target": 100.0, "iqr": quartiles[0:3:2],
                      "max": round(max(road.paced), 1) if road.paced else None}), flush=True)
    print(json.dumps({"figure": "stepping: presses 300 ms apart, never shown", "unit": "presses",
                      "median": road.never, "baseline": None, "ratio": None, "target": 0.0,
                      "presses": road.paced_count}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
