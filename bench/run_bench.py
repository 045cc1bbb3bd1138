#!/usr/bin/env python3
"""Runs the benchmark figures, prints one table and writes them as JSON.

Each figure comes from a bench program as one line of JSON: the program's median
and the baseline's, measured in the same run on the same input. Start-up is timed
here, from just before the process is started to the moment it reports its first
paint, on a real X server (Xvfb).
"""
import argparse
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import time

GROUPS = ["preview", "heldkey", "tiling", "paced", "save", "memory", "startup", "filelist"]


def run_lines(command, env=None):
    """Runs a bench program; returns its JSON lines."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    for line in result.stderr.splitlines():
        if "XDG_RUNTIME_DIR" not in line:
            print("  " + line, file=sys.stderr)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed with {result.returncode}")
    return [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]


def offscreen_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return env


def start_xvfb():
    for display in range(91, 120):
        if not os.path.exists(f"/tmp/.X11-unix/X{display}") and not os.path.exists(f"/tmp/.X{display}-lock"):
            break
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            return xvfb, f":{display}"
        time.sleep(0.05)
    xvfb.send_signal(signal.SIGTERM)
    raise RuntimeError("Xvfb did not start")


def first_paint_ms(command, env):
    start = time.monotonic_ns()
    out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env,
                         timeout=60).stdout.strip().splitlines()
    return (int(out[-1]) - start) / 1e6


def startup(build, prefix, runs=11):
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        program = prefix + [os.path.join(build, "bench", "bench-startup-program")]
        empty = prefix + [os.path.join(build, "bench", "bench-empty-window")]
        ours, bare = [], []
        for r in range(runs + 1):  # the first round fills the caches and is dropped
            a, b = first_paint_ms(program, env), first_paint_ms(empty, env)
            if r:
                ours.append(a)
                bare.append(b)
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait()
    m, b = statistics.median(ours), statistics.median(bare)
    return [{"figure": "start-up to first paint (Xvfb)", "median_ms": round(m, 3), "baseline": round(b, 3),
             "ratio": round(m / b, 3), "target": 1.5}]


def memory(bench, inputs, prefix, runs=3):
    rows = [run_lines(prefix + [bench, "memory", inputs], offscreen_env())[0] for _ in range(runs)]
    rows.sort(key=lambda row: row["median"])
    return [rows[len(rows) // 2]]


def fmt(value, unit_ms):
    if value is None:
        return "-"
    return f"{value:.2f}" if unit_ms or value >= 10 else f"{value:.3f}"


def met(row):
    bound = row["ratio"] if row.get("ratio") is not None else row.get("median")
    return bound is not None and bound <= row["target"]


def print_table(rows):
    header = f"{'figure':<44} {'median':>12} {'baseline':>12} {'ratio':>7} {'target':>7}  "
    print(header)
    print("-" * len(header))
    for row in rows:
        unit_ms = "median_ms" in row
        value = row.get("median_ms", row.get("median"))
        unit = "ms" if unit_ms else row["unit"]
        target = f"≤{row['target']:.2f}" + ("×" if row.get("ratio") is not None else "")
        ratio = "-" if row.get("ratio") is None else f"{row['ratio']:.2f}"
        print(f"{row['figure']:<44} {fmt(value, unit_ms):>9} {unit if unit_ms else '':<2} "
              f"{fmt(row.get('baseline'), unit_ms):>12} {ratio:>7} {target:>7}  {'ok' if met(row) else 'MISSED'}"
              + ("" if unit_ms else f"   ({unit})"))


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs ({model}), {platform.system()} {platform.release()}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--one-core", action="store_true", help="pin every benchmark to CPU 0")
    parser.add_argument("--only", default=",".join(GROUPS))
    args = parser.parse_args()
    groups = args.only.split(",")
    prefix = ["taskset", "-c", "0"] if args.one_core and shutil.which("taskset") else []
    bench = os.path.join(args.build, "bench", "tessaly-bench")
    inputs = os.path.join(args.build, "bench-inputs")
    work = os.path.join(args.build, "bench-work")
    os.makedirs(work, exist_ok=True)

    print(f"Machine: {machine()}; {'one core (taskset -c 0)' if prefix else 'all cores'}", flush=True)
    subprocess.run([bench, "make-inputs", inputs], check=True, stdout=subprocess.DEVNULL)
    rows = []
    steps = [
        ("preview", lambda: run_lines(prefix + [bench, "preview", inputs], offscreen_env())),
        ("heldkey", lambda: run_lines(prefix + [bench, "heldkey", inputs], offscreen_env())),
        ("tiling", lambda: run_lines(prefix + [bench, "tiling", inputs, "1920", "1080"], offscreen_env())),
        ("tiling", lambda: run_lines(prefix + [bench, "tiling", inputs, "3840", "2160"], offscreen_env())),
        ("paced", lambda: run_lines(prefix + [bench, "paced", "1920", "1080"], offscreen_env())),
        ("save", lambda: run_lines(prefix + [bench, "save", work], offscreen_env())),
        ("memory", lambda: memory(bench, inputs, prefix)),
        ("startup", lambda: startup(args.build, prefix)),
        ("filelist", lambda: run_lines(prefix + [bench, "filelist", inputs], offscreen_env())),
    ]
    for group, step in steps:
        if group not in groups:
            continue
        started = time.monotonic()
        try:
            got = step()
        except Exception as error:  # one broken figure must not hide the others
            print(f"  {group}: {error}", file=sys.stderr)
            continue
        rows += got
        for row in got:
            print(f"  {row['figure']}: done", file=sys.stderr)
        print(f"  ({group} took {time.monotonic() - started:.0f} s)", file=sys.stderr, flush=True)

    print()
    print_table(rows)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as out:
        json.dump(rows, out, indent=2, ensure_ascii=False)
        out.write("\n")
    print(f"\nWritten to {args.out}")


if __name__ == "__main__":
    main()
