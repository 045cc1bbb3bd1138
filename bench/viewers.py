#!/usr/bin/env python3
"""The program against two picture viewers people use, qimgv and feh, stepping
through the same folder on the same desktop in the same run: measured by hand,
not by CI or scripts/bench (neither viewer is installed by scripts/setup;
apt-get install qimgv feh).

Each round starts each side afresh on the stepping figures' folder (twenty
names of six 24-megapixel photos, each marked at its top left in a colour of its
own) and presses as bench/stepping.py does: three single presses 1.5 s after the
last, two 3 s after the last, then fourteen 300 ms apart, one pixel of the mark
read back from the X server every fraction of a millisecond. The program steps
with Down in its dialog with プレビュー ticked (bench/stepping.py's own round);
the viewers with Right, their key for the next photo, opened on the first photo:
qimgv as it comes, feh with --scale-down (without it feh shows the photo's top
left corner at full size) and --sort name. The sides take turns to go first.

    viewers.py --exe PATH --inputs DIR [--rounds N] [--viewers qimgv,feh]
One JSON line per side and figure, then a Markdown table on stderr."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stepping  # noqa: E402
from stepping import ROWS, SOURCES, Screen, Stepping, mark_of  # noqa: E402
from xdesk import wait_until  # noqa: E402


def viewer_command(name, folder):
    first = os.path.join(folder, "p00.jpg")
    if name == "qimgv":
        return ["qimgv", first]
    if name == "feh":
        return ["feh", "--scale-down", "--sort", "name", "--start-at", first, folder]
    raise ValueError(name)


def mark_spot(shot, mark):
    """The middle of the largest run of the mark's colour on the screen: where
    the viewer shows the photo's marked corner."""
    best = None
    for y in range(0, shot.height, 8):
        run_start = None
        for x in range(shot.width + 1):
            inside = x < shot.width and mark_of(shot.at(x, y)) == mark
            if inside and run_start is None:
                run_start = x
            elif not inside and run_start is not None:
                if best is None or x - run_start > best[2]:
                    best = (run_start, y, x - run_start)
                run_start = None
    if best is None or best[2] < 16:
        return None
    x0, y, width = best
    x = x0 + width // 2
    top = y
    while top > 0 and mark_of(shot.at(x, top - 1)) == mark:
        top -= 1
    bottom = y
    while bottom + 1 < shot.height and mark_of(shot.at(x, bottom + 1)) == mark:
        bottom += 1
    if bottom - top < 16:
        return None
    return x, (top + bottom) // 2


class Viewers(Stepping):
    # A viewer (or the program) that falls behind is what is measured here: a single
    # press whose photo does not show before the next press is counted, not a failure.
    single_press_must_show = False

    def __init__(self, args, photos):
        super().__init__(args, photos)
        self.sides = {}  # side -> {"single": [(gap, ms)], "paced": [ms], "never": n, "presses": n}

    def part_viewers(self):
        sides = ["Tessaly Dudez"] + self.args.viewers
        for r in range(self.args.rounds):
            turn = sides[r % len(sides):] + sides[:r % len(sides)]
            for side in turn:
                load = os.getloadavg()[0]
                print(f"    round {r + 1}: {side}, load average {load:.1f}", file=sys.stderr, flush=True)
                self.single, self.paced, self.never, self.paced_count = [], [], 0, 0
                if side == "Tessaly Dudez":
                    self.one_round(r)
                else:
                    self.viewer_round(side, r)
                got = self.sides.setdefault(side, {"single": [], "paced": [], "never": 0, "presses": 0,
                                                   "load": []})
                got["single"] += self.single
                got["paced"] += self.paced
                got["never"] += self.never
                got["presses"] += self.paced_count
                got["load"].append(load)  # as the round began

    def viewer_round(self, name, r):
        home = tempfile.mkdtemp(prefix=f"tessaly-viewers-{name}-")
        folder = os.path.join(home, "photos")
        os.makedirs(folder)
        for i in range(ROWS):
            os.link(self.photos[i % SOURCES], os.path.join(folder, f"p{i:02d}.jpg"))
        # A fresh home: no settings or caches of an earlier round.
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_CACHE_HOME": os.path.join(home, "cache")}
        proc = self.desk.launch(name, viewer_command(name, folder), cwd=home, env=env)
        screen = Screen(self.desk.env["DISPLAY"])
        screen.down = screen.x11.XKeysymToKeycode(screen.dpy, screen.x11.XStringToKeysym(b"Right"))
        try:
            with self.step(f"round {r + 1}: {name} shows the first photo"):
                window = wait_until(f"{name}'s window", lambda: self.window_of(proc), timeout=30)
                self.desk.park_pointer()
                spot = wait_until(f"{name} to show the first photo", lambda: mark_spot(self.desk.shot(), 0),
                                  timeout=30, interval=0.3)
                # Settled: whatever the viewer does after its first picture is done.
                time.sleep(1.0)
                spot = mark_spot(self.desk.shot(), 0) or spot
            with self.step(f"round {r + 1}: {name}, {len(stepping.GAPS)} presses"):
                self.desk.focus(window)
                self.presses(screen, spot)
        finally:
            screen.close()
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
            shutil.rmtree(home, ignore_errors=True)

    def window_of(self, proc):
        out = self.desk.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], check=False)
        found = [w for w in (self.desk.geometry(wid) for wid in out.split()) if w and w.width > 100]
        return max(found, key=lambda w: w.width * w.height) if found else None


def figures(side, got):
    rows = []
    for gap in (1.5, 3.0):
        values = [ms for g, ms in got["single"] if g == gap and ms is not None]
        rows.append({"side": side, "figure": f"one press {gap:g} s after the last, photo visible", "unit": "ms",
                     "median": round(statistics.median(values), 1) if values else None,
                     "samples": [None if ms is None else round(ms, 1) for g, ms in got["single"] if g == gap],
                     "not_shown_before_the_next": sum(1 for g, ms in got["single"] if g == gap and ms is None)})
    paced = got["paced"]
    quartiles = statistics.quantiles(paced, n=4) if len(paced) >= 2 else [None] * 3
    rows.append({"side": side, "figure": "presses 300 ms apart, photo visible", "unit": "ms",
                 "median": round(statistics.median(paced), 1) if paced else None,
                 "iqr": [round(q, 1) if q is not None else None for q in quartiles[0:3:2]],
                 "max": round(max(paced), 1) if paced else None})
    rows.append({"side": side, "figure": "presses 300 ms apart, never shown", "unit": "presses",
                 "median": got["never"], "presses": got["presses"]})
    for row in rows:
        row["load_average"] = got["load"]
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True, help="the program (tessaly-dudez)")
    parser.add_argument("--inputs", required=True, help="the benchmark's inputs (tessaly-bench make-inputs)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--viewers", default="qimgv,feh")
    parser.add_argument("--artifacts", default="/tmp/tessaly-bench-viewers")
    args = parser.parse_args()
    args.viewers = [v for v in args.viewers.split(",") if v]
    for viewer in args.viewers:
        if not shutil.which(viewer):
            print(f"viewers.py: {viewer} is not installed (apt-get install {viewer}; by hand, not in scripts/setup)",
                  file=sys.stderr)
            return 2
    args.keep_all = False
    args.part = "viewers"
    road = Viewers(args, stepping.marked_photos(args.inputs))
    road.run()
    table = ["| | one press 1.5 s / 3 s after the last | presses 300 ms apart: photo visible, median (quartiles; max) "
             "| never shown |", "|---|---|---|---|"]
    for side, got in road.sides.items():
        rows = figures(side, got)
        for row in rows:
            print(json.dumps(row, ensure_ascii=False), flush=True)
        single, rest, paced, never = rows
        missed = single["not_shown_before_the_next"] + rest["not_shown_before_the_next"]
        singles = f"{single['median']} / {rest['median']} ms" + (
            f", {missed} of {len(single['samples']) + len(rest['samples'])} not shown before the next press"
            if missed else "")
        iqr = paced["iqr"]
        shown = "–" if paced["median"] is None else f"{paced['median']} ms ({iqr[0]}–{iqr[1]}; {paced['max']})"
        table.append(f"| {side} | {singles} | {shown} | {never['median']} of {never['presses']} |")
    print("\n".join(table), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
