#!/usr/bin/env python3
"""Runs the benchmark figures, prints one table and writes them as JSON.

Each figure comes from a bench program as one line of JSON: the program's median
and the baseline's, measured in the same run on the same input. Start-up is timed
here, from just before the process is started to the moment it reports its first
paint, on a real X server (Xvfb) under a window manager (openbox), maximised, as
a user starts it; the paced photo runs use such a desktop too.
"""
import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

GROUPS = ["load", "loadways", "preview", "heldkey", "stepping", "tiling", "paced", "save", "memory", "startup", "filelist"]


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


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import xdesk  # noqa: E402  (Xvfb with openbox, as the end-to-end tests use it)


def desktop(width, height):
    desk = xdesk.Desktop(artifacts=None, width=width, height=height)
    try:
        desk.start()
    except Exception:
        desk.close()
        raise
    return desk


def first_paint_ms(command, env):
    start = time.monotonic_ns()
    out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env,
                         timeout=60).stdout.strip().splitlines()
    return (int(out[-1]) - start) / 1e6


def startup(build, prefix, runs=11):
    desk = desktop(1920, 1080)
    try:
        env = dict(desk.env, QT_QPA_PLATFORM="xcb")
        program = prefix + [os.path.join(build, "bench", "bench-startup-program")]
        empty = prefix + [os.path.join(build, "bench", "bench-empty-window")]
        ours, bare = [], []
        for r in range(runs + 1):  # the first round fills the caches and is dropped
            a, b = first_paint_ms(program, env), first_paint_ms(empty, env)
            if r:
                ours.append(a)
                bare.append(b)
    finally:
        desk.close()
    m, b = statistics.median(ours), statistics.median(bare)
    return [{"figure": "start-up to first paint (Xvfb, openbox, maximised)", "median_ms": round(m, 3),
             "baseline": round(b, 3), "ratio": round(m / b, 3), "target": 1.5}]


def paced_photos(bench, inputs, width, height):
    desk = desktop(width, height)
    try:
        env = dict(desk.env, QT_QPA_PLATFORM="xcb")
        # Not pinned: the program itself keeps to half the cores, and the figure checks it.
        return run_lines([bench, "paced-photos", inputs], env)
    finally:
        desk.close()


def stepping(build, bench, inputs):
    """On the real program under Xvfb and openbox; not pinned, as a person's desktop is not."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stepping.py")
    return run_lines([sys.executable, script, "--exe", os.path.join(build, "tessaly-dudez"), "--bench", bench,
                      "--inputs", inputs])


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
    if bound is None:
        return False
    return bound >= row["target"] if row.get("at_least") else bound <= row["target"]


def print_table(rows):
    header = f"{'figure':<44} {'median':>12} {'baseline':>12} {'ratio':>7} {'target':>7}  "
    print(header)
    print("-" * len(header))
    for row in rows:
        unit_ms = "median_ms" in row
        value = row.get("median_ms", row.get("median"))
        unit = "ms" if unit_ms else row["unit"]
        target = ("≥" if row.get("at_least") else "≤") + f"{row['target']:.2f}" + \
            ("×" if row.get("ratio") is not None else "")
        ratio = "-" if row.get("ratio") is None else f"{row['ratio']:.2f}"
        print(f"{row['figure']:<44} {fmt(value, unit_ms):>9} {unit if unit_ms else '':<2} "
              f"{fmt(row.get('baseline'), unit_ms):>12} {ratio:>7} {target:>7}  {'ok' if met(row) else 'MISSED'}"
              + ("" if unit_ms else f"   ({unit})")
              + (f"   (ratios {row['ratio_iqr'][0]:.2f}–{row['ratio_iqr'][1]:.2f}, load {row['load_average'][0]:.0f})"
                 if "ratio_iqr" in row else ""))


def cpu_times():
    with open("/proc/stat") as stat:
        rows = [line.split() for line in stat if line.startswith("cpu") and line[3].isdigit()]
    return {int(row[0][3:]): (int(row[4]) + int(row[5]), sum(int(x) for x in row[1:8])) for row in rows}


def idlest_cpus():
    """The CPUs by how idle they were over half a second, idlest first: on a shared
    machine the ones that other one-core runs (which often take CPU 0) are not using."""
    try:
        before = cpu_times()
        time.sleep(0.5)
        after = cpu_times()
        allowed = os.sched_getaffinity(0)
        idle = {c: (after[c][0] - before[c][0]) / max(1, after[c][1] - before[c][1])
                for c in after if c in before and c in allowed}
        return sorted(idle, key=idle.get, reverse=True) if idle else [0]
    except (OSError, ValueError, IndexError):
        return [0]


def machine(pinned):
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"cpu": model, "cores": os.cpu_count(), "load_average_at_start": list(os.getloadavg()),
            "system": f"{platform.system()} {platform.release()}", "one_core": pinned is not None,
            "pinned_to_cpu": pinned,
            "started": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--one-core", action="store_true", help="pin every benchmark to CPU 0")
    # The table of ways to get fresh memory takes minutes: only when asked for.
    parser.add_argument("--only", default=",".join(g for g in GROUPS if g != "loadways"))
    args = parser.parse_args()
    groups = args.only.split(",")
    cpus = idlest_cpus() if args.one_core else None
    cpu = cpus[0] if cpus else None
    prefix = ["taskset", "-c", str(cpu)] if args.one_core and shutil.which("taskset") else []
    # Loads get a second core: a decode's fresh pages are mapped by a helper thread beside it.
    load_prefix = ["taskset", "-c", ",".join(map(str, cpus[:2]))] if prefix and len(cpus) > 1 else prefix
    bench = os.path.join(args.build, "bench", "tessaly-bench")
    inputs = os.path.join(args.build, "bench-inputs")
    work = os.path.join(args.build, "bench-work")
    os.makedirs(work, exist_ok=True)

    box = machine(cpu if prefix else None)
    print(f"Machine: {box['cores']} CPUs ({box['cpu']}), {box['system']}, load average "
          f"{' '.join(f'{x:.2f}' for x in box['load_average_at_start'])}; "
          f"{' '.join(['one core:'] + prefix) if prefix else 'all cores'}", flush=True)
    subprocess.run([bench, "make-inputs", inputs], check=True, stdout=subprocess.DEVNULL)
    rows = []
    steps = [
        ("load", lambda: run_lines(load_prefix + [bench, "load", inputs], offscreen_env())),
        ("loadways", lambda: run_lines(load_prefix + [bench, "load-ways", inputs], offscreen_env())),
        ("preview", lambda: run_lines(prefix + [bench, "preview", inputs], offscreen_env())),
        ("heldkey", lambda: run_lines(prefix + [bench, "heldkey", inputs], offscreen_env())),
        ("stepping", lambda: stepping(args.build, bench, inputs)),
        ("tiling", lambda: run_lines(prefix + [bench, "tiling", inputs, "1920", "1080"], offscreen_env())),
        ("tiling", lambda: run_lines(prefix + [bench, "tiling", inputs, "3840", "2160"], offscreen_env())),
        ("paced", lambda: run_lines(prefix + [bench, "paced", "1920", "1080"], offscreen_env())),
        ("paced", lambda: paced_photos(bench, inputs, 1920, 1080)),
        ("paced", lambda: paced_photos(bench, inputs, 3840, 2160)),
        ("save", lambda: run_lines(prefix + [bench, "save", work], offscreen_env())),
        ("memory", lambda: memory(bench, inputs, prefix)),
        ("startup", lambda: startup(args.build, prefix)),
        ("filelist", lambda: run_lines(prefix + [bench, "filelist", inputs], offscreen_env())),
    ]
    for group, step in steps:
        if group not in groups:
            continue
        started = time.monotonic()
        load = list(os.getloadavg())
        try:
            got = step()
        except Exception as error:  # one broken figure must not hide the others
            print(f"  {group}: {error}", file=sys.stderr)
            continue
        for row in got:
            row["load_average"] = load  # the machine's load as the figure began
        rows += got
        for row in got:
            print(f"  {row['figure']}: done", file=sys.stderr)
        print(f"  ({group} took {time.monotonic() - started:.0f} s)", file=sys.stderr, flush=True)

    print()
    print_table(rows)
    box["load_average_at_end"] = list(os.getloadavg())
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as out:
        json.dump({"machine": box, "figures": rows}, out, indent=2, ensure_ascii=False)
        out.write("\n")
    print(f"\nWritten to {args.out}")


if __name__ == "__main__":
    main()
