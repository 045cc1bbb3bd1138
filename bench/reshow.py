#!/usr/bin/env python3
"""How long the selection dialog is out of sight on weston's XWayland after a
click on the blocked main window: measured by hand, not by CI or scripts/bench.

weston raises the clicked main window over the dialog, and its X window manager
restacks a window only when it is mapped, so the program shows the dialog anew
as a new window (rt::KeepWithinReach). Each round opens the dialog, reads its
rectangle from the X server that shows weston's output, clicks the main window
away from it and reads the rectangle again as fast as the server answers (a
fraction of a millisecond apart) for 1.5 s. A round's figure is the time from
the first read that differs from the dialog as it was to the first read from
which it is the same again; the rows read back tell what showed meanwhile (the
main window, then weston's new frame with its client area not yet drawn).

    reshow.py --exe PATH [--rounds N]
One JSON line per round, then the median and range on stderr."""

import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from road import make_picture  # noqa: E402
from wayland import DIALOG, SCREEN, TITLE, Session  # noqa: E402
from xdesk import wait_until, watch  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Reader:
    """A rectangle of the X server's root window, read with XGetImage: far
    faster than a screenshot tool, so each frame weston draws is seen."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open {display}")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def rows(self, x, y, w, h):
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        line = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, line * h)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(image)
        return [data[r * line:(r + 1) * line] for r in range(h)]


class Reshow(Session):
    def __init__(self, args):
        args.part, args.artifacts = "xwayland", tempfile.mkdtemp(prefix="tessaly-reshow-")
        super().__init__(args)

    def road(self):
        folder = os.path.join(self.home, "program")
        os.makedirs(os.path.join(folder, "pictures"))
        make_picture(os.path.join(folder, "pictures", "one.bmp"), "one.bmp")
        exe = os.path.join(folder, os.path.basename(self.args.exe))
        shutil.copy2(self.args.exe, exe)
        self.proc = self.comp.launch("program", [exe], cwd=self.home)
        watch("the program", self.proc, lambda: self.comp.log("program"))
        wait_until("the main window on XWayland", lambda: self.x_window(TITLE), timeout=30)
        self.comp.park_pointer()
        self.origin = wait_until("the client area drawn", lambda: self.find_client_origin(self.main_view()))
        reader = Reader(self.comp.x.env["DISPLAY"])
        figures = []
        for round_ in range(self.args.rounds):
            dialog = self.open_dialog()
            x0, y0 = max(dialog.x0, 0), max(dialog.y0, 0)
            area = (x0, y0, min(dialog.x1, SCREEN[0]) - x0, min(dialog.y1, SCREEN[1]) - y0)
            # Settled: the same twice, a little apart.
            shown = wait_until("the dialog drawn", lambda: (lambda a: time.sleep(0.2) or (
                a == reader.rows(*area) and a))(reader.rows(*area)))
            away = (SCREEN[0] * 3 // 4, SCREEN[1] * 3 // 4)
            for at in ((0, 0), away, (away[0] + 1, away[1])):
                self.comp.x.run(["xdotool", "mousemove", "--sync", *map(str, at)])
            clicked = time.monotonic()
            click = subprocess.Popen(["xdotool", "click", "1"], env=self.comp.x.env)
            reads = []
            while time.monotonic() - clicked < 1.5:
                reads.append((time.monotonic() - clicked, reader.rows(*area)))
            click.wait()
            differing = [i for i, (_, rows) in enumerate(reads) if rows != shown]
            if not differing:
                figure = {"round": round_, "out_of_sight_ms": 0.0}
            else:
                first, last = differing[0], differing[-1]
                back = reads[last + 1][0] if last + 1 < len(reads) else float("nan")
                phases = []
                for t, rows in reads[first:last + 2]:
                    same = sum(a == b for a, b in zip(rows, shown))
                    if not phases or phases[-1][1] != same:
                        phases.append((round((t - reads[first][0]) * 1000, 1), same))
                figure = {"round": round_, "from_ms": round(reads[first][0] * 1000, 1),
                          "out_of_sight_ms": round((back - reads[first][0]) * 1000, 1),
                          "rows_same_of": len(shown), "phases": phases}
            figure["reads"] = len(reads)
            print(json.dumps(figure), flush=True)
            figures.append(figure["out_of_sight_ms"])
            self.comp.park_pointer()
            self.comp.key("Escape")
            wait_until("Esc to close the dialog", lambda: not self.program_views(DIALOG))
        print(f"out of sight after a click on the main window: median {statistics.median(figures):.0f} ms, "
              f"{min(figures):.0f} to {max(figures):.0f} ms over {len(figures)} rounds", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--rounds", type=int, default=10)
    Reshow(parser.parse_args()).run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
