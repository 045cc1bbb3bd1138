"""A private X desktop for driving the real program: Xvfb, openbox, xdotool,
screenshots, and the waiting that makes it all work on a loaded machine.

Only the standard library and the command-line tools of xvfb, openbox,
xdotool, x11-utils and imagemagick are used."""

import argparse
import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

TWIPS_PER_PIXEL = 15
TEAL = (0, 128, 128)

# A waiting step gives up after this; generous, since CI machines run the
# whole test suite in parallel with us.
DEFAULT_TIMEOUT = 30.0


class StepFailed(Exception):
    pass


class ProcessEnded(StepFailed):
    """A watched process ended: no waiting can help any more."""


class Unavailable(Exception):
    """The machine cannot give what a road needs (a tool is missing, a server
    does not start): the road is skipped and says why."""


# CTest's SKIP_RETURN_CODE for a road that cannot be walked here.
SKIPPED = 77


# Processes whose end fails any wait at once: (name, Popen, log reader).
_watched = []


def watch(name, proc, log=lambda: ""):
    _watched.append((name, proc, log))


def unwatch(proc):
    _watched[:] = [w for w in _watched if w[1] is not proc]


def _check_watched():
    for name, proc, log in _watched:
        if proc.poll() is not None:
            raise ProcessEnded(f"{name} ended with status {proc.returncode}: {log().strip()}")


def ended_well(proc, what, log=lambda: "", timeout=10):
    """Waits for the program to end after what should end it, with status 0."""
    unwatch(proc)  # its end is what we wait for now
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise StepFailed(f"the program still runs {timeout} s after {what}")
    if status != 0:
        raise StepFailed(f"the program ended with status {status} after {what}: {log()}")


def px(twips):
    """Twips of the window design to whole pixels."""
    value = twips / TWIPS_PER_PIXEL
    assert value == int(value), twips
    return int(value)


def _die_with_parent():
    # If the driver is killed (a CTest timeout), nothing it started outlives it.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def wait_until(what, condition, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls condition() until it gives a true value, which is returned.
    condition may raise StepFailed to report why it is not yet met; the last
    reason is given when time runs out."""
    deadline = time.monotonic() + timeout
    reason = ""
    while True:
        _check_watched()
        try:
            result = condition()
            if result:
                return result
        except ProcessEnded:
            raise
        except StepFailed as e:
            reason = str(e)
        if time.monotonic() > deadline:
            raise StepFailed(f"timed out after {timeout:.0f} s waiting for {what}" + (f": {reason}" if reason else ""))
        time.sleep(interval)


class Shot:
    """One screenshot of the whole screen, 8-bit RGB."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return (self.data[i], self.data[i + 1], self.data[i + 2])

    def row(self, y, x0, x1):
        return self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]

    def crop_equal(self, other, x, y, w, h):
        return all(self.row(yy, x, x + w) == other.row(yy, x, x + w) for yy in range(y, y + h))

    def save_png(self, path):
        raw = bytearray()
        stride = self.width * 3
        for y in range(self.height):
            raw.append(0)
            raw += self.data[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
            f.write(chunk(b"IEND", b""))


def parse_ppm(blob):
    # P6, width height, maxval 255, one whitespace, then the pixels; no comments from import.
    fields = []
    pos = 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not blob[pos:pos + 1].isspace():
            pos += 1
        fields.append(blob[start:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise StepFailed(f"unexpected screenshot format {fields}")
    width, height = int(fields[1]), int(fields[2])
    data = blob[pos:pos + width * height * 3]
    if len(data) != width * height * 3:
        raise StepFailed("short screenshot")
    return Shot(width, height, data)


def read_bmp(path):
    """Decodes an uncompressed 24- or 32-bit Windows bitmap to a Shot."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:2] != b"BM" or len(blob) < 54:
        raise StepFailed(f"{path} is not a Windows bitmap")
    offset = struct.unpack_from("<I", blob, 10)[0]
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", blob, 14)
    if bits not in (24, 32) or compression not in (0, 3) or planes != 1:
        raise StepFailed(f"{path}: unsupported bitmap ({bits} bits, compression {compression})")
    bottom_up = height > 0
    height = abs(height)
    step = bits // 8
    stride = (width * step + 3) // 4 * 4
    if len(blob) < offset + stride * height:
        raise StepFailed(f"{path} is truncated: {len(blob)} bytes for {width} x {height}")
    out = bytearray(width * height * 3)
    for y in range(height):
        src_y = height - 1 - y if bottom_up else y
        row = blob[offset + src_y * stride: offset + src_y * stride + width * step]
        dst = y * width * 3
        out[dst + 0:dst + width * 3:3] = row[2::step]
        out[dst + 1:dst + width * 3:3] = row[1::step]
        out[dst + 2:dst + width * 3:3] = row[0::step]
    return Shot(width, height, bytes(out))


class Window:
    def __init__(self, wid, x, y, width, height):
        self.wid, self.x, self.y, self.width, self.height = wid, x, y, width, height

    def __repr__(self):
        return f"window {self.wid} {self.width}x{self.height}+{self.x}+{self.y}"


class Desktop:
    """Xvfb with openbox on a free display; every process started through it
    is ended by close(), also after a failure."""

    def __init__(self, artifacts, width=1280, height=1024, xvfb_args=(), window_manager=True):
        self.artifacts = artifacts
        self.window_manager = window_manager
        self.screen = (width, height)
        self.xvfb_args = list(xvfb_args)  # e.g. -ac for clients of other users
        self.procs = []
        self.env = None
        self.display = None
        self.logdir = tempfile.mkdtemp(prefix="tessaly-e2e-logs-")
        self.shot_count = 0

    # --- processes ---

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.logdir, name + ".log"), "ab")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True, preexec_fn=_die_with_parent, **kw)
        log.close()
        self.procs.append(proc)
        return proc

    def start(self):
        if not shutil.which("Xvfb"):
            raise StepFailed("Xvfb is not installed (scripts/setup installs it)")
        read_end, write_end = os.pipe()
        w, h = self.screen
        xvfb = self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{w}x{h}x24",
                             "-nolisten", "tcp", "-noreset"] + self.xvfb_args, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            if not ready:
                raise StepFailed("Xvfb did not report a display number")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise StepFailed("Xvfb ended before reporting a display: " + self.log("xvfb"))
            number += chunk
        os.close(read_end)
        watch("Xvfb", xvfb, lambda: self.log("xvfb"))
        self.display = ":" + number.decode().strip()
        # The program gets the ordinary environment and a display; nothing of Qt's.
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        self.env["DISPLAY"] = self.display
        if not self.window_manager:
            return
        watch("openbox", self._spawn("openbox", ["openbox", "--sm-disable"], env=self.env), lambda: self.log("openbox"))
        wait_until("openbox to manage the screen", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                   self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))
        root = self.run(["xwininfo", "-root"])
        size = (int(re.search(r"Width: (\d+)", root).group(1)), int(re.search(r"Height: (\d+)", root).group(1)))
        if size != self.screen:
            raise StepFailed(f"screen is {size}, asked for {self.screen}")

    def launch(self, name, argv, cwd, env=None, unset=()):
        """env: variables to set besides the desktop's; unset: the desktop's to leave out."""
        base = {k: v for k, v in self.env.items() if k not in unset}
        return self._spawn(name, argv, cwd=cwd, env={**base, **(env or {})})

    def log(self, name):
        try:
            with open(os.path.join(self.logdir, name + ".log"), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def close(self):
        for proc in self.procs:
            unwatch(proc)
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
        self.procs = []
        shutil.rmtree(self.logdir, ignore_errors=True)

    def run(self, argv, check=True, timeout=DEFAULT_TIMEOUT):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise StepFailed(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    # --- looking ---

    def shot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=DEFAULT_TIMEOUT, check=True).stdout
        return parse_ppm(blob)

    def keep(self, shot, name):
        os.makedirs(self.artifacts, exist_ok=True)
        self.shot_count += 1
        path = os.path.join(self.artifacts, f"{self.shot_count:02d}-{name}.png")
        shot.save_png(path)
        return path

    def windows(self, name, pid=None):
        """Visible top-level windows titled exactly name (of process pid)."""
        pattern = "^" + re.sub(r"([.\[\](){}*+?|^$\\])", r"\\\1", name) + "$"
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False)
        found = []
        for wid in out.split():
            if pid is not None:
                prop = self.run(["xprop", "-id", wid, "_NET_WM_PID"], check=False)
                m = re.search(r"= (\d+)", prop)
                if not m or int(m.group(1)) != pid:
                    continue
            found.append(self.geometry(wid))
        return [w for w in found if w]

    def geometry(self, wid):
        info = self.run(["xwininfo", "-id", str(wid)], check=False)
        if "IsViewable" not in info:
            return None

        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))

        return Window(str(wid), field("Absolute upper-left X"), field("Absolute upper-left Y"),
                      field("Width"), field("Height"))

    def title(self, wid):
        result = subprocess.run(["xdotool", "getwindowname", str(wid)], env=self.env, capture_output=True,
                                timeout=DEFAULT_TIMEOUT)
        return result.stdout.decode("utf-8", errors="replace").rstrip("\n")

    def prop(self, wid, name):
        return self.run(["xprop", "-id", str(wid), name], check=False)

    def frame_extents(self, wid):
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.prop(wid, "_NET_FRAME_EXTENTS"))
        if not m:
            raise StepFailed("the window manager gave the window no frame")
        return tuple(int(v) for v in m.groups())  # left, right, top, bottom

    def work_area(self):
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.run(["xprop", "-root", "_NET_WORKAREA"]))
        return tuple(int(v) for v in m.groups())

    def active_window(self):
        return self.run(["xdotool", "getactivewindow"], check=False).strip()

    def close_button(self, window):
        """Centre of the title bar's rightmost button (openbox: close) of window's frame."""
        tree = self.run(["xwininfo", "-id", window.wid, "-children"])
        frame = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        best = None
        for m in re.finditer(r"(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)",
                             self.run(["xwininfo", "-id", frame, "-tree"])):
            w, h, x, y = (int(v) for v in m.groups()[1:])
            # Title bar buttons: small squares above the client area.
            if w == h and 8 <= w <= 32 and y + h <= window.y and (best is None or x > best[0]):
                best = (x, y, w)
        if best is None:
            raise StepFailed("found no close button on the window frame")
        x, y, w = best
        return x + w // 2, y + w // 2

    def message_text(self, box):
        """The message's text, as a person selecting it (triple click) gets it."""
        def text_pixel():
            shot = self.shot()
            for y in range(box.y + 4, box.y + box.height - 45):
                for x in range(box.x + 50, box.x + box.width - 4):
                    if sum(shot.at(x, y)) < 150:
                        return x, y
            raise StepFailed("no text drawn in the message window")

        x, y = wait_until("the message's text to be drawn", text_pixel)

        def selected():
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "3",
                      "--delay", "80", "1"])
            r = subprocess.run(["xclip", "-o", "-selection", "primary", "-t", "UTF8_STRING"], env=self.env,
                               capture_output=True, timeout=10)
            return r.returncode == 0 and r.stdout and r.stdout.decode("utf-8", errors="replace")

        if not shutil.which("xclip"):
            raise StepFailed("xclip is not installed (scripts/setup installs it)")
        text = wait_until("the message's text to be selected", selected, timeout=15, interval=0.5)
        self.park_pointer()
        return text.strip()

    # --- acting ---

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])

    def park_pointer(self):
        # Out of the way of everything we look at. A move with --sync to where the pointer
        # already is waits for a motion that never comes (15 s in xdotool).
        corner = (self.screen[0] - 1, self.screen[1] - 1)
        where = self.run(["xdotool", "getmouselocation", "--shell"], check=False)
        if re.search(r"^X=(\d+)$", where, re.M) and tuple(int(re.search(rf"^{axis}=(\d+)$", where, re.M).group(1))
                                                         for axis in "XY") == corner:
            return
        self.run(["xdotool", "mousemove", "--sync", *map(str, corner)])

    def click_and_wait(self, window, x, y, look, what, timeout=DEFAULT_TIMEOUT):
        """A click at (x, y) of window's client area, then a wait until look()
        differs from what it gave before the click: the program has handled the
        click and all input before it. The new look is returned."""
        self.focus(window)
        before = look()
        self.click(window.x + x, window.y + y)
        self.park_pointer()
        return wait_until(what, lambda: (lambda now: now != before and now)(look()), timeout=timeout)

    def focus(self, window):
        def focused():
            if self.active_window() == window.wid:
                return True
            self.run(["xdotool", "windowactivate", window.wid], check=False)
            return False

        wait_until(f"{window} to have the focus", focused, timeout=10, interval=0.2)

    def key(self, window, keys):
        """Keys go to the focused window: make sure it is window."""
        self.focus(window)
        self.run(["xdotool", "key", "--clearmodifiers", keys])


def write_bmp(path, width, height, colour_at):
    """Writes a 24-bit bottom-up Windows bitmap; colour_at(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def road_arguments(description, program="--exe"):
    """The options every road takes: the program (or the build it comes from),
    where its screenshots go, and whether passed steps keep theirs."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument(program, required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-all", action="store_true", help="keep screenshots of passed steps too")
    return parser


class Steps:
    """A road's named steps. Each is timed; a failed one is named in
    failed_step and keeps its evidence (keep_evidence, the road's own). A
    step the machine cannot give (Unavailable) is no failure."""

    failed_step = None

    @contextlib.contextmanager
    def step(self, name):
        print(f"--- {name}", flush=True)
        started = time.monotonic()
        try:
            yield
        except Unavailable:
            raise
        except Exception as e:
            self.failed_step = name
            print(f"FAILED: {name}: {e}", flush=True)
            if not isinstance(e, StepFailed):
                traceback.print_exc()
            self.keep_evidence(name)
            raise
        print(f"    ok ({time.monotonic() - started:.1f} s)", flush=True)

    def keep_evidence(self, name):
        pass


def run_road(road, name):
    """Walks a road and says how it went; the exit status for main()."""
    # A CTest time-out sends SIGTERM: clean up as after a failed step.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        road.run()
    except Unavailable as e:
        print(f"e2e {name}: skipped: {e}")
        return SKIPPED
    except Exception:
        print(f"e2e {name}: failed at step '{road.failed_step}'; screenshots in {road.args.artifacts}")
        return 1
    print(f"e2e {name}: all steps passed")
    return 0


class View:
    """One surface as weston's scene graph shows it: a window with its
    decoration (and, for an X window, the compositor's frame and shadow)."""

    def __init__(self, role, pid, surface, title, x0, y0, x1, y1):
        self.role, self.pid, self.surface, self.title = role, pid, surface, title
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1

    @property
    def size(self):
        return self.x1 - self.x0, self.y1 - self.y0

    def contains(self, x, y):
        return self.x0 <= x < self.x1 and self.y0 <= y < self.y1

    def __repr__(self):
        return f"view {self.title!r} ({self.role}, surface {self.surface}) ({self.x0}, {self.y0}) -> ({self.x1}, {self.y1})"


_VIEW = re.compile(r"^\s*View \d+ \(role (.*?), PID (\d+), surface ID (\d+), (.*), 0x[0-9a-f]+\):$")
_TITLE = re.compile(r"^top-level window '(.*)'(?: of .*)?$")
_POSITION = re.compile(r"^\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)$")


def parse_scene_graph(text):
    """The top-level windows of a scene-graph dump, topmost first."""
    views = []
    pending = None
    for line in text.splitlines():
        m = _VIEW.match(line)
        if m:
            role, pid, surface, description = m.groups()
            title = _TITLE.match(description)
            pending = (role, int(pid), int(surface), title.group(1)) if title else None
            continue
        m = _POSITION.match(line)
        if m and pending:
            views.append(View(*pending, *(int(v) for v in m.groups())))
            pending = None
    return views


WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


class OnWeston:
    """For a road (a Steps) on a weston of its own, natively or through XWayland:
    the program's home and the compositor are made here, walk() is the road, and
    all of it ends here, however the road ended. The road sets self.proc."""

    comp = None
    proc = None
    home = None

    def on_weston(self, screen, xwayland, started, walk, shell="", end=None):
        shutil.rmtree(self.args.artifacts, ignore_errors=True)
        self.home = tempfile.mkdtemp(prefix="tessaly-e2e-")
        if not xwayland and not os.path.exists(WAYLAND_PLUGIN):
            raise Unavailable("Qt's Wayland plugin is not installed (scripts/setup installs qt6-wayland)")
        self.comp = Compositor(self.args.artifacts, *screen, xwayland=xwayland, shell=shell)
        try:
            with self.step(started):
                self.comp.start()
            walk()
        finally:
            (end or self.end_program)()
            self.comp.close()
            shutil.rmtree(self.home, ignore_errors=True)

    def end_program(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def keep_evidence(self, name):
        if self.comp:
            self.comp.keep_evidence(name)


class Compositor:
    """weston in a private Xvfb (its x11 backend, so xdotool drives its seat
    and screenshots of the Xvfb show its output), optionally with XWayland,
    with a runtime folder and a socket of its own. Windows are found in
    weston's scene graph, which lists them in stacking order."""

    # weston draws the pointer into its output, so screenshots show it; which image it
    # has depends on the surface weston last gave the pointer to (a frame's resize
    # arrow, a client's arrow). Every cursor of the session is this many pixels square.
    POINTER_SIZE = 32

    def __init__(self, artifacts, width=1280, height=1024, xwayland=False, shell=""):
        self.x = Desktop(artifacts, width, height, window_manager=False)
        self.shell = shell  # more lines for weston.ini's [shell], e.g. num-workspaces=2
        self.screen = (width, height)
        self.xwayland = xwayland
        self.runtime = None
        self.socket = "tessaly-e2e"
        self.env = None  # what a program of the session gets
        self.x_display = None  # XWayland's display

    def start(self):
        for tool, package in (("weston", "weston"), ("weston-debug", "weston"), ("Xwayland", "xwayland")):
            if tool == "Xwayland" and not self.xwayland:
                continue
            if not shutil.which(tool):
                raise Unavailable(f"{tool} is not installed (scripts/setup installs {package})")
        self.x.start()
        self.runtime = tempfile.mkdtemp(prefix="tessaly-e2e-runtime-")
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            # No panel, so a maximised window has the whole output; no screen lock; no
            # animation, which would hold the keyboard back from a window while a closed one fades.
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nclose-animation=none\n"
                    "startup-animation=none\nfocus-animation=none\n"
                    f"cursor-size={self.POINTER_SIZE}\nbackground-color=0xff303030\n" + self.shell)
        argv = ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={self.screen[0]}",
                f"--height={self.screen[1]}", f"--socket={self.socket}", f"--config={config}", "--debug"]
        if self.xwayland:
            argv.append("--xwayland")
        # XWayland's window manager and Qt take the size of their cursors from XCURSOR_SIZE.
        env = {**self.x.env, "XDG_RUNTIME_DIR": self.runtime, "XCURSOR_SIZE": str(self.POINTER_SIZE)}
        env.pop("WAYLAND_DISPLAY", None)
        weston = self.x._spawn("weston", argv, env=env)
        try:
            wait_until("weston to show its output", lambda: weston.poll() is None and self.outputs(), timeout=20)
        except StepFailed as e:
            raise Unavailable(f"weston did not start: {e}: {self.x.log('weston').strip()[-600:]}")
        watch("weston", weston, lambda: self.x.log("weston"))
        frame = self.x.run(["xwininfo", "-root", "-children"])
        if "Weston Compositor" not in frame:
            raise StepFailed("weston's window is not on the X server")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        self.env.pop("DISPLAY", None)
        self.env.update({"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                         "XCURSOR_SIZE": str(self.POINTER_SIZE)})
        if self.xwayland:
            found = wait_until("XWayland's display", lambda: re.search(r"xserver listening on display (:\d+)",
                                                                       self.x.log("weston")), timeout=20)
            self.x_display = found.group(1)
            self.env["DISPLAY"] = self.x_display

    def close(self):
        self.x.close()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)

    def log(self, name):
        return self.x.log(name)

    def launch(self, name, argv, cwd, env=None, unset=()):
        base = {k: v for k, v in self.env.items() if k not in unset}
        return self.x._spawn(name, argv, cwd=cwd, env={**base, **(env or {})})

    def debug(self, scope):
        env = {**os.environ, "XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket}
        result = subprocess.run(["weston-debug", scope], env=env, capture_output=True, timeout=DEFAULT_TIMEOUT)
        return result.stdout.decode("utf-8", errors="replace")

    def outputs(self):
        return re.findall(r"Output \d+ \(.*?\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)",
                          self.debug("scene-graph"))

    def views(self):
        """The top-level windows, topmost first."""
        return parse_scene_graph(self.debug("scene-graph"))

    # --- XWayland's side ---

    def x_run(self, argv, check=True):
        result = subprocess.run(argv, env={**self.x.env, "DISPLAY": self.x_display}, capture_output=True,
                                timeout=DEFAULT_TIMEOUT)
        if check and result.returncode != 0:
            raise StepFailed(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", errors="replace")

    def x_windows(self, pid):
        """The program's mapped X windows on XWayland, each with its client rectangle and title."""
        found = []
        for wid in self.x_run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                              check=False).split():
            info = self.x_run(["xwininfo", "-id", wid], check=False)
            if "IsViewable" not in info:
                continue

            def field(label):
                return int(re.search(label + r":\s+(-?\d+)", info).group(1))

            title = self.x_run(["xdotool", "getwindowname", wid], check=False).rstrip("\n")
            found.append((wid, title, Window(wid, field("Absolute upper-left X"), field("Absolute upper-left Y"),
                                             field("Width"), field("Height"))))
        return found

    # --- looking and acting, through the Xvfb that shows weston ---

    def shot(self):
        return self.x.shot()

    def keep(self, shot, name):
        return self.x.keep(shot, name)

    def teal_origin(self, view):
        """Where the program's teal client area starts in a window's view: the
        first teal pixel from the top, within 200 pixels of its left edge."""
        shot = self.shot()
        for y in range(max(view.y0, 0), min(view.y1, self.screen[1])):
            for x in range(max(view.x0, 0), min(view.x0 + 200, self.screen[0])):
                if shot.at(x, y) == TEAL:
                    return x, y
        raise StepFailed(f"no teal client area in {view}")

    def keep_evidence(self, name):
        """What a failed step leaves behind: a screenshot, the windows in
        weston's stacking order and the tails of the program's and weston's logs."""
        if not self.x.env:
            return
        slug = "failed-" + "".join(c if c.isalnum() else "-" for c in name).strip("-")
        try:
            print(f"    screenshot: {self.keep(self.shot(), slug)}", flush=True)
            print("    windows, topmost first:\n" + "\n".join(f"      {v}" for v in self.views()))
        except Exception as e:  # the evidence must not hide the failure
            print(f"    no screenshot: {e}", flush=True)
        for log in ("program", "weston"):
            text = self.log(log)
            if text.strip():
                print(f"    {log} log:\n" + "\n".join("      " + line for line in text.splitlines()[-25:]))

    def click(self, x, y, button=1):
        # weston's x11 seat (and XWayland behind it) may follow a warped pointer
        # by its motions and lose a jump: from the corner, where every pointer
        # stops, they all agree again.
        self.x.run(["xdotool", "mousemove", "--sync", "0", "0"])
        # A move first, then the click where the pointer now is: a press that
        # comes with the pointer's entry may reach a surface before its focus.
        self.x.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        self.x.run(["xdotool", "mousemove", "--sync", str(x + 1), str(y)])
        self.x.run(["xdotool", "click", str(button)])

    def key(self, keys):
        """Keys go where weston has put the keyboard focus."""
        self.x.run(["xdotool", "key", keys])

    def park_pointer(self):
        self.x.park_pointer()

    def parked_pointer_reach(self):
        """The top left corner of what the parked pointer's image may cover, whatever its hot
        spot: from there to the screen's lower right corner."""
        return self.screen[0] - self.POINTER_SIZE, self.screen[1] - self.POINTER_SIZE
