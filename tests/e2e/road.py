#!/usr/bin/env python3
"""Walks the real program the way a person does, on a private X server:
start-up, slots, the selection dialog, tiling, saving, quitting.

    road.py --exe PATH --artifacts DIR --part road|dialog|close|restore|captions|keyboard

The program is a copy of the built executable in a fresh folder, started with
nothing but a display; it is driven only by xdotool and judged by screenshots,
window titles and the file it writes. Screenshots of a failed step are kept in
DIR."""

import math
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import (TEAL, TWIPS_PER_PIXEL, Desktop, StepFailed, Steps, ended_well, px, read_bmp, road_arguments, run_road,  # noqa: E402
                   wait_until, watch, write_bmp)

TITLE = "Tessaly Dudez"

# The window design, in twips.
BUTTONS = {"File": (30, 0, 975, 375), "Tiling": (1080, 0, 975, 375),
           "Save": (2160, 0, 975, 375), "Quit": (3240, 0, 975, 375)}
ZOOM_LEFT = [0, 1200, 2400, 3600, 4800]
ZOOM_TOP = [1530, 1170, 795, 435, 60]
# The built-in picture is 320 x 240 pixels; a slot shows it at 0.75.
SLOT_W, SLOT_H = 240, 180
# The main window's restored client area.
CLIENT_SIZE = (8790, 10140)
# The selection dialog: its client area and its preview check box, in twips.
DIALOG_SIZE = (5595, 3570)
CHECK_BOX = (180, 3120, 1575, 255)

# Pictures the dialog part offers: size and coloured blocks (x, y, w, h, colour).
PICTURES = {
    "one.bmp": (160, 120, [(0, 0, 80, 60, (255, 255, 255)), (80, 0, 80, 60, (255, 255, 0)),
                           (0, 60, 80, 60, (100, 100, 100)), (80, 60, 80, 60, (200, 60, 150))]),
    "two.bmp": (200, 100, [(0, 0, 100, 100, (30, 220, 90)), (100, 0, 100, 100, (90, 40, 240))]),
}

# The part of the window the slot checks look at: the slots and teal around them.
SLOT_AREA = (0, 0, 860, 320)


# The desktop's scale (QT_SCALE_FACTOR) the road runs at: a twip is 1/1440 inch
# at the screen's resolution, so twips per device pixel are 15 / SCALE.
SCALE = 1.0
TPP = TWIPS_PER_PIXEL
# Buttons are drawn by the style in logical pixels: at a fractional scale
# their edges may lie a device pixel off the twips' (the slots may not).
SLACK = 0


def dev(twips, vertical=False):
    """Twips of the window design to whole device pixels, a half up."""
    return int(twips / TPP + 0.5)


def set_scale(scale):
    global SCALE, TPP, SLACK, SLOT_AREA, BUTTON_ROW
    SCALE, TPP = scale, TWIPS_PER_PIXEL / scale
    SLACK = 0 if scale == int(scale) else 1
    SLOT_AREA = (0, 0, round(860 * scale), round(320 * scale))
    BUTTON_ROW = (0, 0, max(button_rect(b)[0] + button_rect(b)[2] for b in BUTTONS) + SLACK,
                  max(button_rect(b)[3] for b in BUTTONS) + SLACK)


def integer_half(v):
    return int(round(v)) // 2 if v >= 0 else -(int(round(-v)) // 2)


def slot_rects(i, width=SLOT_W, height=SLOT_H):
    """The preview of slot i and its blue copy, flush right, for a preview of that size."""
    left, top = dev(ZOOM_LEFT[i]), dev(ZOOM_TOP[i])
    return {"zoom": (left, top, width, height), "col": (left + width, top, width, height)}


def preview_rows(shot, origin, i, width=SLOT_W, height=SLOT_H):
    """What the screen shows where slot i's preview of that size lies."""
    ox, oy = origin
    x, y, w, h = slot_rects(i, width, height)["zoom"]
    return [shot.row(oy + y + dy, ox + x, ox + x + w) for dy in range(h)]


def button_rect(name):
    return tuple(dev(v) for v in BUTTONS[name])


BUTTON_ROW = (0, 0, max(button_rect(b)[0] + button_rect(b)[2] for b in BUTTONS),
              max(button_rect(b)[3] for b in BUTTONS))


class Program:
    """One run of a copy of the executable in a folder of its own."""

    def __init__(self, desk, exe, home):
        self.desk = desk
        self.folder = os.path.join(home, "program")
        self.cwd = os.path.join(home, "elsewhere")  # the file must not land here
        os.makedirs(self.folder, exist_ok=True)
        os.makedirs(self.cwd, exist_ok=True)
        self.exe = os.path.join(self.folder, os.path.basename(exe))
        shutil.copy2(exe, self.exe)
        self.proc = None
        self.win = None

    def start(self):
        self.proc = self.desk.launch("program", [self.exe], cwd=self.cwd)
        watch("the program", self.proc, lambda: self.desk.log("program"))
        self.win = wait_until("the main window to be mapped", self._main_window)
        return self.win

    def _main_window(self):
        found = self.desk.windows(TITLE, self.proc.pid)
        return found[0] if len(found) == 1 else None

    def refresh(self):
        self.win = self.desk.geometry(self.win.wid) or self.win
        return self.win

    def origin(self):
        return self.win.x, self.win.y

    def others(self, title=TITLE):
        """Visible windows of the program with that title, besides the main window."""
        return [w for w in self.desk.windows(title, self.proc.pid) if w.wid != self.win.wid]

    def wait_exit(self, what, timeout=10):
        ended_well(self.proc, what, lambda: self.desk.log("program"), timeout)
        # The exit status may come before the X server has handled the closed connection.
        wait_until("the main window to go with the program", lambda: not self.desk.windows(TITLE, self.proc.pid),
                   timeout=10)


# ---------------------------------------------------------------- checks


def check_maximised(desk, win):
    state = desk.prop(win.wid, "_NET_WM_STATE")
    if "_NET_WM_STATE_MAXIMIZED_VERT" not in state or "_NET_WM_STATE_MAXIMIZED_HORZ" not in state:
        raise StepFailed(f"the window is not maximised: {state.strip()}")
    left, right, top, bottom = desk.frame_extents(win.wid)
    wx, wy, ww, wh = desk.work_area()
    want = (wx + left, wy + top, ww - left - right, wh - top - bottom)
    got = (win.x, win.y, win.width, win.height)
    if got != want:
        raise StepFailed(f"client area is {got}; a maximised window on work area {(wx, wy, ww, wh)} "
                         f"with frame {(left, right, top, bottom)} has {want}")
    return True


def runs_of_non_teal(shot, y, x0, x1):
    runs, start = [], None
    for x in range(x0, x1 + 1):
        inside = x < x1 and shot.at(x, y) != TEAL
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            runs.append((start - x0, x - x0))
            start = None
    return runs


def check_buttons(shot, origin):
    """The four buttons, to the pixel, on the teal window background."""
    ox, oy = origin
    spans = sorted((b[0], b[0] + b[2]) for b in map(button_rect, BUTTONS))
    height = BUTTON_ROW[3]
    # Rounded corners take more rows at a larger scale.
    corner = max(1, int(SCALE))

    def near(runs):
        return len(runs) == len(spans) and all(abs(r0 - a) <= SLACK and abs(r1 - b) <= SLACK
                                               for (r0, r1), (a, b) in zip(runs, spans))

    # Below the buttons, up to the highest slot left of slot 4, only background.
    for y in range(height + 4):
        runs = runs_of_non_teal(shot, oy + y, ox, ox + BUTTON_ROW[2] + 4)
        if y >= height:
            if runs:
                raise StepFailed(f"row {y} below the buttons is not background: {runs}")
        elif corner <= y < height - 1 - corner - SLACK:
            if not near(runs):
                raise StepFailed(f"row {y}: buttons span {runs}, expected {spans}" +
                                 (f" within {SLACK} px" if SLACK else ""))
        elif (runs or not SLACK) and (len(runs) != len(spans) or any(not (a - SLACK <= r0 and r1 <= b + SLACK)
                                                                     for (r0, r1), (a, b) in zip(runs, spans))):
            # The corners are rounded: the first and last rows lie within the spans.
            raise StepFailed(f"row {y}: buttons span {runs}, expected within {spans}")
    return True


def button_images(shot, origin):
    ox, oy = origin
    out = {}
    for name in BUTTONS:
        x, y, w, h = button_rect(name)
        out[name] = b"".join(shot.row(oy + yy, ox + x, ox + x + w) for yy in range(y, y + h))
    return out


def blue_of(row):
    out = bytearray(len(row))
    out[2::3] = row[2::3]
    return bytes(out)


BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def focus_ring(x, y, rect):
    """The focus mark's colour at (x, y) for a box at rect: a black ring along
    its edge and a white one inside it, one pixel each; None elsewhere."""
    rx, ry, rw, rh = rect
    if not (rx <= x < rx + rw and ry <= y < ry + rh):
        return None
    return {0: BLACK, 1: WHITE}.get(min(x - rx, y - ry, rx + rw - 1 - x, ry + rh - 1 - y))


def check_focus_mark(shot, origin, rect, what):
    """The focus mark drawn whole around the box at rect of the client area at origin."""
    x, y, w, h = rect
    for yy in range(y, y + h):
        for xx in range(x, x + w):
            want = focus_ring(xx, yy, rect)
            if want and shot.at(origin[0] + xx, origin[1] + yy) != want:
                raise StepFailed(f"{what} shows no focus mark at ({xx}, {yy})")


def check_slots(shot, origin, order, previews, marked=None):
    """The slots stacked in order (topmost first), each blue copy above its
    preview, on the teal background. previews[i] holds the rows slot i's
    preview must show; its blue copy shows their blue channel with red and
    green 0. marked, ("preview" or "blue copy", i), is the box with the focus
    mark: the mark shows where the box is uncovered."""
    ox, oy = origin
    ax, ay, aw, ah = SLOT_AREA
    expected = [bytearray(bytes(TEAL) * aw) for _ in range(ah)]
    owner = [[None] * aw for _ in range(ah)]
    layers = []
    for i in order:
        rows = previews[i]
        rects = slot_rects(i, len(rows[0]) // 3, len(rows))
        layers.append(("blue copy", i, rects["col"], [blue_of(r) for r in rows]))
        layers.append(("preview", i, rects["zoom"], rows))
    for name, i, (x, y, w, h), rows in reversed(layers):
        for dy in range(h):
            expected[y + dy - ay][(x - ax) * 3:(x - ax + w) * 3] = rows[dy]
            owner[y + dy - ay][x - ax:x - ax + w] = [(name, i)] * w
    for name, i, rect, rows in layers:
        if (name, i) != marked:
            continue
        x, y, w, h = rect
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                colour = focus_ring(xx, yy, rect)
                if colour and owner[yy - ay][xx - ax] == marked:
                    expected[yy - ay][(xx - ax) * 3:(xx - ax) * 3 + 3] = bytes(colour)
    bx, by, bw, bh = BUTTON_ROW
    for dy in range(bh):  # the buttons are checked on their own
        expected[by + dy - ay][(bx - ax) * 3:(bx - ax + bw) * 3] = shot.row(oy + by + dy, ox + bx, ox + bx + bw)

    bad = []
    for dy in range(ah):
        actual = shot.row(oy + ay + dy, ox + ax, ox + ax + aw)
        if actual == expected[dy]:
            continue
        for dx in range(aw):
            a = actual[dx * 3:dx * 3 + 3]
            e = expected[dy][dx * 3:dx * 3 + 3]
            if a != e:
                bad.append((ax + dx, ay + dy, tuple(a), tuple(e), owner[dy][dx]))
    if bad:
        sample = "; ".join(f"({x},{y}) is {a}, expected {e} of {o[0] + ' ' + str(o[1]) if o else 'background'}"
                           for x, y, a, e, o in bad[:4])
        raise StepFailed(f"{len(bad)} pixels differ from slots stacked {order}: {sample}")
    return True


def three_quarters(path):
    """Rows of the bitmap at path shrunk to 0.75 by area, computed here: a target
    pixel covers 4/3 x 4/3 source pixels, so in thirds of a pixel target t spans
    [4t, 4t + 4) and source s [3s, 3s + 3); the overlaps weigh the mean (in 16ths)."""
    src = read_bmp(path)
    w, h = src.width * 3 // 4, src.height * 3 // 4

    def overlaps(t):
        return [(s, min(3 * s + 3, 4 * t + 4) - max(3 * s, 4 * t)) for s in range(4 * t // 3, (4 * t + 4 + 2) // 3)
                if min(3 * s + 3, 4 * t + 4) > max(3 * s, 4 * t)]

    rows = []
    for ty in range(h):
        row = bytearray()
        for tx in range(w):
            total = [0, 0, 0]
            for sy, wy in overlaps(ty):
                for sx, wx in overlaps(tx):
                    for c, v in enumerate(src.at(sx, sy)):
                        total[c] += wx * wy * v
            row += bytes(int(t / 16 + 0.5) for t in total)
        rows.append(bytes(row))
    return rows


def check_three_quarters(rows, expected, what):
    """rows as shown against the 0.75 shrink computed here. A mean of sixteenths
    may be rounded either way (or cut), so a channel may differ by 1; nothing more."""
    if len(rows) != len(expected) or len(rows[0]) != len(expected[0]):
        raise StepFailed(f"{what} is {len(rows[0]) // 3} x {len(rows)}, expected {len(expected[0]) // 3} x "
                         f"{len(expected)}")
    worst, where = 0, None
    for y, (got, want) in enumerate(zip(rows, expected)):
        if got == want:
            continue
        for i, (a, b) in enumerate(zip(got, want)):
            if abs(a - b) > worst:
                worst, where = abs(a - b), (i // 3, y, tuple(got[i - i % 3:i - i % 3 + 3]),
                                            tuple(want[i - i % 3:i - i % 3 + 3]))
    if worst > 1:
        raise StepFailed(f"{what} is not the built-in picture shrunk to 0.75 pixel for pixel: at {where[:2]} it "
                         f"shows {where[2]}, expected {where[3]} (a channel differs by {worst})")


def ink_columns(shot, x, y, w, h, inset):
    """Columns inside the control, inset from its edges, holding dark caption pixels."""
    cols = set()
    for yy in range(y + inset, y + h - inset):
        row = shot.row(yy, x + inset, x + w - inset)
        for i in range(0, len(row), 3):
            if max(row[i], row[i + 1], row[i + 2]) < 100:
                cols.add(x + inset + i // 3)
    return sorted(cols)


def check_caption_whole(shot, rect, what, centred=True):
    """A caption that does not fit runs into the control's edges; a whole one
    leaves clear face on both sides (a check box's caption: on the right)."""
    x, y, w, h = rect
    inset = math.ceil(SCALE) + 1 + SLACK  # past the control's border
    cols = ink_columns(shot, x, y, w, h, inset)
    if not cols:
        raise StepFailed(f"the caption of {what} is not drawn")
    first, last = cols[0], cols[-1]
    if (centred and first <= x + inset) or last >= x + w - inset - 1:
        raise StepFailed(f"the caption of {what} is cut off: its pixels reach from {first - x} to {last - x} "
                         f"of {w}")
    if centred and abs((first - x) - (x + w - 1 - last)) > 2 * math.ceil(SCALE) + 1:
        raise StepFailed(f"the caption of {what} is not centred: from {first - x} to {last - x} of {w}")


def check_built_in_picture(rows):
    """The built-in picture is a green marbled texture."""
    n = r = g = b = green_first = 0
    colours = set()
    for row in rows:
        for i in range(0, len(row), 3):
            pr, pg, pb = row[i], row[i + 1], row[i + 2]
            r, g, b, n = r + pr, g + pg, b + pb, n + 1
            green_first += pg > pr and pg > pb
            colours.add((pr, pg, pb))
    r, g, b = r / n, g / n, b / n
    if not (g > r + 30 and g > b + 30 and green_first > n / 2 and len(colours) > 200):
        raise StepFailed(f"the preview does not show the green built-in picture: mean RGB ({r:.0f}, {g:.0f}, "
                         f"{b:.0f}), green strongest in {green_first} of {n}, {len(colours)} colours")


def picture_colour(blocks, x, y):
    for bx, by, bw, bh, colour in blocks:
        if bx <= x < bx + bw and by <= y < by + bh:
            return colour
    raise AssertionError((x, y))


def make_picture(path, name):
    width, height, blocks = PICTURES[name]
    write_bmp(path, width, height, lambda x, y: picture_colour(blocks, x, y))


def preview_size(name):
    # 0.75 of the picture, in whole pixels (the test pictures scale exactly).
    width, height, _ = PICTURES[name]
    return width * 3 // 4, height * 3 // 4


def check_preview_of(rows, name):
    """rows show picture name at 0.75: every pixel away from a colour edge has
    the colour of its block (how edges are resampled is the program's choice)."""
    width, height, blocks = PICTURES[name]
    bad = []
    for y, row in enumerate(rows):
        for x in range(len(row) // 3):
            sx, sy = (x + 0.5) / 0.75, (y + 0.5) / 0.75
            around = {picture_colour(blocks, min(max(int(sx + dx), 0), width - 1), min(max(int(sy + dy), 0), height - 1))
                      for dx in (-1.5, 1.5) for dy in (-1.5, 1.5)}
            if len(around) == 1 and tuple(row[x * 3:x * 3 + 3]) != next(iter(around)):
                bad.append((x, y, tuple(row[x * 3:x * 3 + 3]), next(iter(around))))
    if bad:
        raise StepFailed(f"slot preview does not show {name}: {len(bad)} pixels differ, first at {bad[0][:2]}: "
                         f"{bad[0][2]}, expected {bad[0][3]}")


def canvas_region(desk, origin):
    """The canvas as seen: the client area below and beside the buttons."""
    ox, oy = origin
    return ox, oy, desk.screen[0] - ox, desk.screen[1] - oy


def canvas_stats(shot, desk, origin):
    """Counts canvas pixels (outside the button row) that are desktop teal,
    blue copy (red = green = 0) or anything else."""
    ox, oy, w, h = canvas_region(desk, origin)
    teal = blue = other = 0
    bx, by, bw, bh = BUTTON_ROW
    for y in range(h):
        x0 = bw if y < bh else 0
        row = shot.row(oy + y, ox + x0, ox + w)
        for r, g, b in zip(row[0::3], row[1::3], row[2::3]):
            if r == 0 and g == 0:
                blue += 1
            elif r == 0 and g == 128 and b == 128:
                teal += 1
            else:
                other += 1
    return teal, blue, other


def check_canvas_only(shot, desk, origin):
    teal, blue, other = canvas_stats(shot, desk, origin)
    if other:
        raise StepFailed(f"{other} pixels of the client area are neither desktop teal nor blue copy")
    return teal, blue


def canvas_changed(a, b, desk, origin):
    ox, oy, w, h = canvas_region(desk, origin)
    return any(a.row(oy + y, ox, ox + w) != b.row(oy + y, ox, ox + w) for y in range(BUTTON_ROW[3], h))


# ---------------------------------------------------------------- steps


class Road(Steps):
    def __init__(self, args):
        self.args = args
        self.desk = None
        self.home = None

    def keep_evidence(self, name):
        if not self.desk or not self.desk.env:
            return
        slug = "failed-" + "".join(c if c.isalnum() else "-" for c in name).strip("-")
        try:
            print(f"    screenshot: {self.desk.keep(self.desk.shot(), slug)}", flush=True)
        except Exception as e:  # the evidence must not hide the failure
            print(f"    no screenshot: {e}", flush=True)
        for log in ("program", "openbox", "xvfb"):
            text = self.desk.log(log)
            if text.strip():
                print(f"    {log} log:\n" + "\n".join("      " + line for line in text.splitlines()[-30:]))

    def keep(self, shot, name):
        if self.args.keep_all:
            self.desk.keep(shot, name)

    def box_to_first_file(self, dialog):
        """From the preview box back to the folder list, down to the first
        folder and into it; on to the file list, down to its first file."""
        for key in ("shift+Tab", "shift+Tab", "Down", "Return", "Tab", "Down"):
            self.desk.key(dialog, key)

    def run(self):
        shutil.rmtree(self.args.artifacts, ignore_errors=True)
        self.home = tempfile.mkdtemp(prefix="tessaly-e2e-")
        screen = getattr(self.args, "screen", "1280x1024")
        self.desk = Desktop(self.args.artifacts, *(int(v) for v in screen.split("x")))
        try:
            with self.step("X server and window manager"):
                self.desk.start()
                if getattr(self.args, "scale", None) is not None:
                    # The program's only setting from outside: the desktop's scale.
                    self.desk.env["QT_SCALE_FACTOR"] = f"{self.args.scale:g}"
                if getattr(self.args, "desktop_font", None):
                    self.use_desktop_font(self.args.desktop_font)
            getattr(self, "part_" + self.args.part)()
        finally:
            self.desk.close()
            shutil.rmtree(self.home, ignore_errors=True)

    def use_desktop_font(self, points):
        """A desktop whose font is points large, as a KDE user sets it: Qt reads
        the font from kdeglobals when the session says it is KDE's."""
        config = os.path.join(self.home, "config")
        os.makedirs(config, exist_ok=True)
        # fontconfig's alias: whatever sans-serif family the machine has.
        with open(os.path.join(config, "kdeglobals"), "w") as f:
            f.write(f"[General]\nfont=Sans Serif,{points:g},-1,5,50,0,0,0,0,0\n")
        self.desk.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5", "XDG_CONFIG_HOME": config})

    def new_program(self, name):
        return Program(self.desk, self.args.exe, os.path.join(self.home, name))

    # 1
    def start_up(self, prog):
        with self.step("1 start-up: maximised window titled Tessaly Dudez, buttons and slots in place"):
            win = prog.start()
            if self.desk.title(win.wid) != TITLE:
                raise StepFailed(f"title is {self.desk.title(win.wid)!r}")
            wait_until("the window to be maximised", lambda: check_maximised(self.desk, prog.refresh()))
            self.desk.park_pointer()

            def start_view():
                shot = self.desk.shot()
                # Slot 4 lies on top, its preview wholly visible: every preview must look like it.
                built_in = preview_rows(shot, prog.origin(), 4)
                check_built_in_picture(built_in)
                check_buttons(shot, prog.origin())
                check_slots(shot, prog.origin(), [4, 3, 2, 1, 0], [built_in] * 5)
                return shot

            shot = wait_until("the buttons and the five slots", start_view)
            self.keep(shot, "start-up")
            self.built_in = preview_rows(shot, prog.origin(), 4)
            if getattr(self.args, "builtin", None):
                check_three_quarters(self.built_in, three_quarters(self.args.builtin), "slot 4's preview")
            return shot

    def look_at_slots(self, prog, order, previews=None, marked=None, shot=None):
        shot = shot or self.desk.shot()
        check_buttons(shot, prog.origin())
        check_slots(shot, prog.origin(), order, previews or [self.built_in] * 5, marked)
        return shot

    # 2
    def left_click_slot0(self, prog):
        with self.step("2 a left click on slot 0's visible part brings it to the front"):
            ox, oy = prog.origin()
            zx, zy, _, _ = slot_rects(0)["zoom"]
            # Left of slot 1 (Left 80), slot 0's preview is uncovered.
            self.desk.click(ox + zx + 40, oy + zy + 150)
            self.desk.park_pointer()
            wait_until("slot 0 above the others", lambda: self.look_at_slots(prog, [0, 4, 3, 2, 1]))
            if prog.others():
                raise StepFailed("a left click opened a window")

    # 4
    def tiling(self, prog, start_shot):
        with self.step("4 Alt+T: slots vanish, blue copies scatter over teal, buttons do not react"):
            origin = prog.origin()
            enabled_buttons = button_images(start_shot, origin)
            self.desk.key(prog.win, "alt+t")
            self.tiling_started = time.monotonic()
            first = self.first_blue_copies(origin)
            # Neither the buttons nor their access keys act while the run goes on. They come
            # at once, while the run is young: a run ends by itself after 1000 pictures, and
            # a loaded machine slows these checks more than it slows the run.
            ox, oy = origin
            for name in BUTTONS:
                x, y, w, h = button_rect(name)
                self.desk.click(ox + x + w // 2, oy + y + h // 2)
            self.desk.park_pointer()
            for keys in ("alt+f", "alt+s", "alt+t", "alt+q"):
                self.desk.key(prog.win, keys)
            # Two pictures more: the run has handled them, and goes on.
            last = self.wait_canvas_change(first, origin)
            last = self.wait_canvas_change(last, origin)
            if prog.proc.poll() is not None:
                raise StepFailed("Alt+Q ended the program while the buttons were disabled")
            if prog.others():
                raise StepFailed("an access key opened a window while the buttons were disabled")
            self.disabled_buttons = button_images(last, origin)
            for name in BUTTONS:
                if self.disabled_buttons[name] == enabled_buttons[name]:
                    raise StepFailed(f"the {name} button does not look disabled while the tiling runs")
            _, blue = check_canvas_only(last, self.desk, origin)
            self.check_slots_gone(first, start_shot, origin)
            self.check_slots_gone(last, start_shot, origin)
            if not blue > check_canvas_only(first, self.desk, origin)[1]:
                raise StepFailed("the blue copies do not spread over the canvas")
            self.keep(last, "tiling")

        with self.step("4 a click on the canvas stops the tiling; slot 4's copy appears centred"):
            self.stop_by_click(prog, origin, start_shot)
            # Nothing is painted after the finishing picture.
            stopped = self.desk.shot()
            time.sleep(0.5)
            again = self.desk.shot()
            if canvas_changed(stopped, again, self.desk, origin):
                raise StepFailed("the canvas still changes after the centred copy")
            check_canvas_only(again, self.desk, origin)
            self.check_slots_gone(again, start_shot, origin)
            if button_images(again, origin) == self.disabled_buttons:
                raise StepFailed("the buttons still look disabled after the click")
            self.keep(again, "stopped")
            return again

    def first_blue_copies(self, origin):
        """The first screenshot of a run whose canvas shows blue copies, and only canvas."""
        return wait_until("the canvas to show blue copies",
                          lambda: (lambda s: check_canvas_only(s, self.desk, origin)[1] > 0 and s)(self.desk.shot()))

    def centred_copy(self, origin, start_shot):
        """Whether a shot shows slot 4's blue copy (as start_shot's slot view had it) where a
        stopped run centres it, and that corner in the client area: the program's screen
        size and copy in twips, the corner back in device pixels."""
        ox, oy = origin
        w, h = self.desk.screen
        sx, sy, _, _ = slot_rects(4)["zoom"]
        copy = [blue_of(start_shot.row(oy + sy + dy, ox + sx, ox + sx + SLOT_W)) for dy in range(SLOT_H)]
        cx = ox + dev(integer_half(round(w * TPP) - SLOT_W * TPP))
        cy = oy + dev(integer_half(round(h * TPP) - SLOT_H * TPP))
        return (lambda shot: all(shot.row(cy + dy, cx, cx + SLOT_W) == copy[dy] for dy in range(SLOT_H)),
                (cx - ox, cy - oy))

    def stop_by_click(self, prog, origin, start_shot):
        """A click on the canvas, and slot 4's copy centred. A run that ended by itself
        before the click (a click then only enables the buttons, and the canvas stays as
        it is) is followed by a new one, clicked as soon as it paints."""
        ox, oy = origin
        w, h = self.desk.screen
        centred, (cx, cy) = self.centred_copy(origin, start_shot)

        def click():
            # Well away from the buttons and from the centre.
            self.desk.click(ox + (w - ox) * 3 // 4, oy + (h - oy) * 3 // 4)
            self.desk.park_pointer()

        def not_centred():
            return StepFailed(f"no copy of slot 4 at ({cx}, {cy}) of the client area "
                              f"{time.monotonic() - self.tiling_started:.0f} s after Alt+T")

        seen = []

        def stopped_or_ended():
            shot = self.desk.shot()
            if centred(shot):
                return "stopped"
            # A stopped run shows its enabled buttons with its last pictures; enabled buttons
            # over a canvas that stays as it was mean the run had ended before the click.
            if (button_images(shot, origin) != self.disabled_buttons and seen and
                    not canvas_changed(seen[-1], shot, self.desk, origin)):
                return "ended"
            seen[:] = [shot]
            raise not_centred()

        def stopped():
            if not centred(self.desk.shot()):
                raise not_centred()
            return True

        click()
        if wait_until("the centred copy", stopped_or_ended) == "stopped":
            return
        print(f"    {time.monotonic() - self.tiling_started:.0f} s after Alt+T the click enabled the buttons and the "
              "canvas stayed as it was: the run had ended by itself before it (or the click stopped it without "
              "the centred copy); a new run is clicked as soon as it paints", flush=True)
        ended_teal, _ = check_canvas_only(seen[-1], self.desk, origin)
        self.desk.key(prog.win, "alt+t")
        self.tiling_started = time.monotonic()

        def new_run():
            teal, blue = check_canvas_only(self.desk.shot(), self.desk, origin)
            return teal > ended_teal and blue > 0

        wait_until("a new run on a teal canvas", new_run)
        click()
        wait_until("the centred copy", stopped)

    def check_slots_gone(self, shot, start_shot, origin):
        ox, oy = origin
        for i in range(5):
            for kind, (x, y, w, h) in slot_rects(i).items():
                if all(shot.row(oy + yy, ox + x, ox + x + w) == start_shot.row(oy + yy, ox + x, ox + x + w)
                       for yy in range(y + h - 20, y + h)):
                    raise StepFailed(f"the {kind} of slot {i} is still shown on the canvas")

    def wait_canvas_change(self, before, origin):
        def changed():
            shot = self.desk.shot()
            return shot if canvas_changed(before, shot, self.desk, origin) else None

        return wait_until("the tiling to paint more", changed, timeout=15)

    # 5
    def save(self, prog, canvas_shot, order):
        with self.step("5 Alt+S: a message titled Tessaly Dudez; Enter closes it; slot view back"):
            origin = prog.origin()
            self.desk.key(prog.win, "alt+s")
            box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
            if box.width >= prog.win.width or box.height >= prog.win.height:
                raise StepFailed(f"the message window is as large as the main window: {box}")
            self.keep(self.desk.shot(), "saved-message")
            self.desk.key(box, "Return")
            wait_until("the message window to close", lambda: not prog.others())
            wait_until("the slot view", lambda: self.look_at_slots(prog, order))

        with self.step("5 Tessaly.bmp beside the program: screen-sized, the canvas as it was seen"):
            path = os.path.join(prog.folder, "Tessaly.bmp")
            if not os.path.exists(path):
                found = [os.path.join(d, f) for d, _, fs in os.walk(self.home) for f in fs if f == "Tessaly.bmp"]
                raise StepFailed(f"no {path}; found {found}")
            if os.path.exists(os.path.join(prog.cwd, "Tessaly.bmp")):
                raise StepFailed("Tessaly.bmp was also written to the working folder")
            image = read_bmp(path)
            if (image.width, image.height) != self.desk.screen:
                raise StepFailed(f"Tessaly.bmp is {image.width} x {image.height}, the screen {self.desk.screen}")
            ox, oy, w, h = canvas_region(self.desk, origin)
            bad = 0
            first = None
            for y in range(h):
                x0 = BUTTON_ROW[2] if y < BUTTON_ROW[3] else 0  # the buttons lie above the canvas
                if image.row(y, x0, w) != canvas_shot.row(oy + y, ox + x0, ox + w):
                    for x in range(x0, w):
                        if image.at(x, y) != canvas_shot.at(ox + x, oy + y):
                            bad += 1
                            first = first or (x, y, image.at(x, y), canvas_shot.at(ox + x, oy + y))
            if bad:
                self.desk.keep(image, "saved-file")
                self.desk.keep(canvas_shot, "canvas-seen")
                raise StepFailed(f"{bad} pixels of Tessaly.bmp differ from the canvas seen; first at {first[:2]}: "
                                 f"file {first[2]}, screen {first[3]}")
            # Below the client area the file holds canvas too: teal and blue copies only.
            for y in range(h, image.height):
                row = image.row(y, 0, image.width)
                for r, g, b in zip(row[0::3], row[1::3], row[2::3]):
                    if not (r == 0 and (g == 0 or (g, b) == (128, 128))):
                        raise StepFailed(f"row {y} of Tessaly.bmp, below the visible canvas, has ({r}, {g}, {b})")

    # 6
    def quit_by_key(self, prog):
        with self.step("6 Alt+Q ends the program with status 0"):
            self.desk.key(prog.win, "alt+q")
            prog.wait_exit("Alt+Q", timeout=5)

    def close_by_button(self, prog, what):
        with self.step(f"6 the window's close button ends the program {what}"):
            x, y = self.desk.close_button(prog.refresh())
            self.desk.click(x, y)
            prog.wait_exit("a click on the close button", timeout=5)

    # 3
    def open_dialog(self, prog, slot, at=(40, -30)):
        ox, oy = prog.origin()
        x, y, w, h = slot_rects(slot)["zoom"]
        # By default the preview's lower left, uncovered whatever the stacking of
        # the slots' previews; at counts from the right or bottom edge when negative.
        dx, dy = (v if v >= 0 else size + v for v, size in zip(at, (w, h)))
        self.desk.click(ox + x + dx, oy + y + dy, button=3)
        caption = f"画像 {slot + 1}の選択"
        dialog = wait_until(f"a window titled {caption}",
                            lambda: (lambda found: found[0] if len(found) == 1 else None)(prog.others(caption)))
        self.desk.park_pointer()
        return dialog

    def check_dialog_place(self, dialog, slot):
        left, right, top, bottom = self.desk.frame_extents(dialog.wid)
        size = tuple(dev(v) for v in DIALOG_SIZE)
        # Windows lie on logical pixels: at a fractional scale a device pixel off.
        if abs(dialog.width - size[0]) > SLACK or abs(dialog.height - size[1]) > SLACK:
            raise StepFailed(f"the dialog's client area is {dialog.width} x {dialog.height}, expected {size}")
        x, y, _, _ = slot_rects(slot)["zoom"]
        if abs(dialog.x - left - x) > SLACK or abs(dialog.y - top - y) > SLACK:
            raise StepFailed(f"the dialog's window lies at ({dialog.x - left}, {dialog.y - top}) of the screen, "
                             f"expected the preview's place in the client area, ({x}, {y})")

    def drag_dialog_away(self, dialog):
        """A person moves the dialog off the slots by its title bar."""
        self.desk.focus(dialog)  # managed and framed by now
        left, right, top, bottom = self.desk.frame_extents(dialog.wid)
        to = (SLOT_AREA[2] + 40 + 60, SLOT_AREA[3] + 120)

        def moved():
            now = self.desk.geometry(dialog.wid)
            return now if now and now.x > SLOT_AREA[2] and now.y > SLOT_AREA[3] else None

        for attempt in range(3):
            grab = (dialog.x + 60, dialog.y - top // 2 - 1)
            self.desk.run(["xdotool", "mousemove", "--sync", *map(str, grab), "mousedown", "1", "sleep", "0.1",
                           "mousemove", "--sync", str(grab[0] + 10), str(grab[1] + 10), "sleep", "0.1",
                           "mousemove", "--sync", *map(str, to), "sleep", "0.1", "mouseup", "1"])
            self.desk.park_pointer()
            try:
                return wait_until("the dialog to move off the slots", moved, timeout=5)
            except StepFailed:
                if attempt == 2:
                    raise
                print("    the drag did not move the dialog; once more", flush=True)
                dialog = self.desk.geometry(dialog.wid) or dialog

    def check_box_look(self, shot, dialog):
        # The tick box itself, left of the caption (the caption may carry a focus frame).
        x, y, w, h = (dev(v) for v in CHECK_BOX)
        return b"".join(shot.row(dialog.y + y + dy, dialog.x + x, dialog.x + x + h) for dy in range(h))

    def click_preview_box(self, dialog, what="the box to change its look"):
        """A click on プレビュー's tick box, waited for until the box looks different."""
        x, y, w, h = (dev(v) for v in CHECK_BOX)
        return self.desk.click_and_wait(dialog, x + h // 2, y + h // 2,
                                        lambda: self.check_box_look(self.desk.shot(), dialog), what)

    def preview_first_file(self, prog, slot):
        """The slot's dialog opened and moved off the slots, プレビュー ticked, and by
        keys the first file of the first folder chosen; the dialog is returned."""
        dialog = self.drag_dialog_away(self.open_dialog(prog, slot))
        self.click_preview_box(dialog, "the box to look ticked")
        self.box_to_first_file(dialog)
        return dialog

    def look_at_slot2(self, prog, name):
        """Slot 2 on top showing picture name (None: the built-in one)."""
        shot = self.desk.shot()
        previews = [self.built_in] * 5
        if name:
            rows = preview_rows(shot, prog.origin(), 2, *preview_size(name))
            check_preview_of(rows, name)
            previews[2] = rows
        check_buttons(shot, prog.origin())
        check_slots(shot, prog.origin(), [2, 4, 3, 1, 0], previews)
        return shot

    def part_dialog(self):
        prog = self.new_program("dialog")
        pictures = os.path.join(prog.folder, "pictures")
        os.makedirs(pictures)
        for name in PICTURES:
            make_picture(os.path.join(pictures, name), name)
        with open(os.path.join(pictures, "notes.txt"), "w") as f:
            f.write("not a picture\n")
        self.start_up(prog)

        with self.step("3 a right click on slot 2 opens 画像 3の選択 at the preview's place"):
            dialog = self.open_dialog(prog, 2)
            self.check_dialog_place(dialog, 2)
            self.keep(self.desk.shot(), "dialog")
            dialog = self.drag_dialog_away(dialog)
            wait_until("slot 2 on top", lambda: self.look_at_slot2(prog, None))

        with self.step("3 a click ticks プレビュー; the main window meanwhile takes no click"):
            self.desk.focus(dialog)
            unticked = self.check_box_look(self.desk.shot(), dialog)
            # A click on slot 0 first: it must change nothing. Once the tick shows, the
            # program has handled that earlier click too.
            ox, oy = prog.origin()
            x, y, _, h = slot_rects(0)["zoom"]
            self.desk.click(ox + x + 40, oy + y + h - 30)
            x, y, w, h = (dev(v) for v in CHECK_BOX)
            self.desk.click(dialog.x + x + h // 2, dialog.y + y + h // 2)
            self.desk.park_pointer()
            ticked = wait_until("the box to look ticked", lambda: (lambda look: look != unticked and look)(
                self.check_box_look(self.desk.shot(), dialog)))
            if not prog.others("画像 3の選択"):
                raise StepFailed("the dialog is gone (or hidden) after a click on the main window")
            # Ticking with no file selected loads nothing.
            self.look_at_slot2(prog, None)

        with self.step("3 a file chosen with the keyboard shows in slot 2 at once"):
            # Back from the box to the folder list, down to the suite's folder, open it;
            # on to the file list, down to its first picture.
            self.box_to_first_file(dialog)
            shot = wait_until("slot 2 to show one.bmp", lambda: self.look_at_slot2(prog, "one.bmp"))
            self.keep(shot, "dialog-preview")

        with self.step("3 Esc cancels: the dialog closes and slot 2 shows its old picture again"):
            self.desk.key(dialog, "Escape")
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"))
            wait_until("the built-in picture back in slot 2", lambda: self.look_at_slot2(prog, None))

        with self.step("3 a second opening remembers the folder and the ticked box"):
            dialog = self.open_dialog(prog, 2)
            self.check_dialog_place(dialog, 2)
            look = wait_until("the box to be drawn", lambda: (lambda look: look != unticked and look)(
                self.check_box_look(self.desk.shot(), dialog)))
            if look != ticked:
                raise StepFailed("the preview box does not look ticked at the second opening")
            dialog = self.drag_dialog_away(dialog)
            # The first file of the remembered folder comes in at once.
            self.desk.key(dialog, "Tab")
            self.desk.key(dialog, "Tab")
            self.desk.key(dialog, "Down")
            wait_until("slot 2 to show one.bmp", lambda: self.look_at_slot2(prog, "one.bmp"))
            self.desk.key(dialog, "Down")
            wait_until("slot 2 to show two.bmp", lambda: self.look_at_slot2(prog, "two.bmp"))

        with self.step("3 Enter presses OK: the dialog closes and slot 2 keeps the chosen file"):
            self.desk.key(dialog, "Return")
            wait_until("the dialog to close", lambda: not prog.others("画像 3の選択"))
            shot = wait_until("slot 2 to keep two.bmp", lambda: self.look_at_slot2(prog, "two.bmp"))
            self.keep(shot, "dialog-ok")

        self.quit_by_key(prog)

    def captions(self, prog, shot):
        with self.step("8 every caption whole: the main window's buttons and the selection dialog's"):
            ox, oy = prog.origin()
            for name in BUTTONS:
                x, y, w, h = button_rect(name)
                check_caption_whole(shot, (ox + x, oy + y, w, h), f"the {name} button")
            # Slot 4's upper right: slot 0's blue copy, on top now, covers its lower left.
            dialog = self.open_dialog(prog, 4, at=(-20, 20))
            self.desk.focus(dialog)
            self.check_dialog_place(dialog, 4)

            def whole():
                look = self.desk.shot()
                for what, twips, centred in (("OK", (3000, 3120, 1035, 315), True),
                                             ("キャンセル(C)", (4200, 3120, 1275, 315), True),
                                             ("プレビュー", CHECK_BOX, False)):
                    x, y, w, h = (dev(v) for v in twips)
                    check_caption_whole(look, (dialog.x + x, dialog.y + y, w, h), what, centred)
                return look

            self.keep(wait_until("the dialog's captions", whole), "dialog-captions")
            self.desk.key(dialog, "Escape")
            wait_until("the dialog to close", lambda: not prog.others("画像 5の選択"))

    # 7
    def restore(self, prog):
        with self.step("7 a double click on the title bar restores the window, centred with its frame"):
            win = prog.refresh()
            left, right, top, bottom = self.desk.frame_extents(win.wid)
            # On the title bar, well clear of its buttons on the right.
            grab = (win.x + 150, win.y - top // 2 - 1)
            self.desk.run(["xdotool", "mousemove", "--sync", *map(str, grab),
                           "click", "--repeat", "2", "--delay", "100", "1"])
            self.desk.park_pointer()
            wait_until("the window to be restored",
                       lambda: "_NET_WM_STATE_MAXIMIZED" not in self.desk.prop(win.wid, "_NET_WM_STATE"))
            size = (dev(CLIENT_SIZE[0]), dev(CLIENT_SIZE[1], vertical=True))
            sw, sh = self.desk.screen

            def centred():
                now = prog.refresh()
                left, right, top, bottom = self.desk.frame_extents(now.wid)
                frame = (now.x - left, now.y - top, now.width + left + right, now.height + top + bottom)
                want = ((sw - frame[2]) / 2, (sh - frame[3]) / 2)
                if abs(now.width - size[0]) > SLACK or abs(now.height - size[1]) > SLACK:
                    raise StepFailed(f"the restored client area is {now.width} x {now.height}, designed {size}")
                if abs(frame[0] - want[0]) > 1 or abs(frame[1] - want[1]) > 1:
                    raise StepFailed(f"the window's frame, {frame[2]} x {frame[3]}, lies at {frame[:2]}; "
                                     f"centred on the {sw} x {sh} screen it lies at {want}")
                return frame

            wait_until("the restored window centred", centred, timeout=10)
            # It stays there: nothing moves it once more.
            self.desk.run(["xdotool", "sync"], check=False)
            centred()
            self.keep(self.desk.shot(), "restored")

    # 9
    def check_canvas_mark(self, shot, prog):
        """The focused canvas: the mark along the client area's edge, where the
        buttons do not cover it."""
        ox, oy = prog.origin()
        w, h = prog.win.width, prog.win.height
        bx, by, bw, bh = BUTTON_ROW
        edge = [(x, y) for x in range(w) for y in (0, 1, h - 2, h - 1)] + \
               [(x, y) for y in range(2, h - 2) for x in (0, 1, w - 2, w - 1)]
        for x, y in edge:
            if x < bx + bw and y < by + bh:
                continue
            want = focus_ring(x, y, (0, 0, w, h))
            if shot.at(ox + x, oy + y) != want:
                raise StepFailed(f"({x}, {y}) of the client area is {shot.at(ox + x, oy + y)}; the canvas's focus "
                                 f"mark there is {want}")
        return True

    def part_keyboard(self):
        """A picture for slot 3, Tiling, a stop, Save and Quit, with the keyboard alone."""
        prog = self.new_program("keyboard")
        pictures = os.path.join(prog.folder, "pictures")
        os.makedirs(pictures)
        make_picture(os.path.join(pictures, "one.bmp"), "one.bmp")
        start_shot = self.start_up(prog)
        start = [4, 3, 2, 1, 0]

        with self.step("9 Tab to slot 3's preview: a focus mark around it, every other pixel as before"):
            # From File: Save, Tiling, Quit, then the slot boxes in tab order.
            for _ in range(9):
                self.desk.key(prog.win, "Tab")
            self.keep(wait_until("the mark on slot 3's preview",
                                 lambda: self.look_at_slots(prog, start, marked=("preview", 2))), "keyboard-mark")

        with self.step("9 the mark follows the focus: Tab to slot 4's preview, Shift+Tab back"):
            self.desk.key(prog.win, "Tab")
            wait_until("the mark on slot 4's preview", lambda: self.look_at_slots(prog, start, marked=("preview", 3)))
            self.desk.key(prog.win, "shift+Tab")
            wait_until("the mark on slot 3's preview", lambda: self.look_at_slots(prog, start, marked=("preview", 2)))

        caption = "画像 3の選択"
        with self.step("9 the Menu key opens 画像 3の選択 at the preview's place"):
            self.desk.key(prog.win, "Menu")
            dialog = wait_until(f"a window titled {caption}",
                                lambda: (lambda found: found[0] if len(found) == 1 else None)(prog.others(caption)))
            self.check_dialog_place(dialog, 2)

        with self.step("9 Tab to the folders, Down and Enter into pictures, Tab to the files, Down, Enter for OK"):
            for key in ("Tab", "Down", "Return", "Tab", "Down", "Return"):
                self.desk.key(dialog, key)
            wait_until("the dialog to close", lambda: not prog.others(caption))
            # Slot 3 on top; its preview has the focus back, and the mark.
            ox, oy = prog.origin()
            rect = slot_rects(2, *preview_size("one.bmp"))["zoom"]

            def marked():
                shot = self.desk.shot()
                check_focus_mark(shot, (ox, oy), rect, "slot 3's preview")
                return shot

            with_mark = wait_until("slot 3's preview with one.bmp and the mark", marked)
            # Its true pixels, once the mark has moved on to slot 4.
            self.desk.key(prog.win, "Tab")
            previews = [self.built_in] * 5

            def moved_on():
                shot = self.desk.shot()
                previews[2] = preview_rows(shot, prog.origin(), 2, *preview_size("one.bmp"))
                check_preview_of(previews[2], "one.bmp")
                return self.look_at_slots(prog, [2, 4, 3, 1, 0], previews, marked=("preview", 3), shot=shot)

            wait_until("slot 3 showing one.bmp, the mark on slot 4", moved_on)
            self.look_at_slots(prog, [2, 4, 3, 1, 0], previews, marked=("preview", 2), shot=with_mark)
            self.keep(with_mark, "keyboard-chosen")

        with self.step("9 Shift+F10 on slot 4's preview opens 画像 4の選択; Esc closes it, slot 4 in front"):
            self.desk.key(prog.win, "shift+F10")
            dialog = wait_until("a window titled 画像 4の選択",
                                lambda: (lambda found: found[0] if len(found) == 1 else None)(prog.others("画像 4の選択")))
            self.check_dialog_place(dialog, 3)
            self.desk.key(dialog, "Escape")
            wait_until("the dialog to close", lambda: not prog.others("画像 4の選択"))
            wait_until("slot 4 in front, its preview marked",
                       lambda: self.look_at_slots(prog, [3, 2, 4, 1, 0], previews, marked=("preview", 3)))

        with self.step("9 Alt+T tiles; Tab to the canvas and Space stop the run: slot 5's copy centred"):
            origin = prog.origin()
            self.desk.key(prog.win, "alt+t")
            self.first_blue_copies(origin)
            self.desk.key(prog.win, "Tab")
            self.desk.key(prog.win, "space")
            ox, oy = origin
            centred, (cx, cy) = self.centred_copy(origin, start_shot)

            def stopped():
                shot = self.desk.shot()
                if not centred(shot):
                    raise StepFailed(f"no copy of slot 5 centred at ({cx}, {cy}) of the client area")
                self.check_canvas_mark(shot, prog)
                return shot

            canvas_shot = wait_until("the centred copy and the canvas's focus mark", stopped)
            self.keep(canvas_shot, "keyboard-stopped")

        with self.step("9 Alt+S saves and Enter closes the message; the file holds the canvas without the mark"):
            self.desk.key(prog.win, "alt+s")
            box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
            self.desk.key(box, "Return")
            wait_until("the message window to close", lambda: not prog.others())
            wait_until("the slot view", lambda: self.look_at_slots(prog, [3, 2, 4, 1, 0], previews))
            image = read_bmp(os.path.join(prog.folder, "Tessaly.bmp"))
            w, h = prog.win.width, prog.win.height
            bx, by, bw, bh = BUTTON_ROW
            for y in range(h):
                for x in range(bw if y < bh else 0, w):
                    got, seen = image.at(x, y), canvas_shot.at(ox + x, oy + y)
                    if focus_ring(x, y, (0, 0, w, h)):
                        r, g, b = got
                        if not (r == 0 and (g == 0 or (g, b) == (128, 128))):
                            raise StepFailed(f"Tessaly.bmp has {got} at ({x}, {y}), where the screen showed the "
                                             f"focus mark: the mark reached the file")
                    elif got != seen:
                        raise StepFailed(f"Tessaly.bmp has {got} at ({x}, {y}), the canvas showed {seen}")

        self.quit_by_key(prog)

    # ------------------------------------------------------------ parts

    def part_road(self):
        prog = self.new_program("road")
        start_shot = self.start_up(prog)
        self.left_click_slot0(prog)
        canvas = self.tiling(prog, start_shot)
        self.save(prog, canvas, [0, 4, 3, 2, 1])
        if getattr(self.args, "scale", None) is not None:
            self.captions(prog, start_shot)
        self.quit_by_key(prog)

    def part_captions(self):
        prog = self.new_program("captions")
        shot = self.start_up(prog)
        self.captions(prog, shot)
        self.quit_by_key(prog)

    def part_restore(self):
        prog = self.new_program("restore")
        self.start_up(prog)
        self.restore(prog)
        self.quit_by_key(prog)

    def part_close(self):
        prog = self.new_program("close-idle")
        self.start_up(prog)
        self.close_by_button(prog, "in the slot view")

        prog = self.new_program("close-tiling")
        start_shot = self.start_up(prog)
        with self.step("6 a tiling run is under way"):
            origin = prog.origin()
            self.desk.key(prog.win, "alt+t")
            first = self.first_blue_copies(origin)
            self.check_slots_gone(first, start_shot, origin)
            self.wait_canvas_change(first, origin)
        self.close_by_button(prog, "in the middle of a tiling run")


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--part", choices=["road", "dialog", "close", "restore", "captions", "keyboard"],
                        default="road")
    parser.add_argument("--scale", type=float, help="QT_SCALE_FACTOR for the program (the road then also "
                        "checks every caption)")
    parser.add_argument("--screen", default="1280x1024", help="the X server's screen, WIDTHxHEIGHT")
    parser.add_argument("--desktop-font", type=float, help="the desktop's font size in points")
    parser.add_argument("--builtin", help="the built-in picture's bitmap, to check slot 4's preview against")
    args = parser.parse_args()
    if args.scale is not None:
        set_scale(args.scale)
    return run_road(Road(args), args.part)


if __name__ == "__main__":
    sys.exit(main())
