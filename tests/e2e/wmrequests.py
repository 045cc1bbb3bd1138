#!/usr/bin/env python3
"""What the desktop may do to the program's windows while a modal one blocks
the main window:

    wmrequests.py --exe PATH --artifacts DIR --desktop openbox|xwayland|native --modal dialog|message

openbox: a private X server with openbox; xwayland and native: weston 10 in a
private Xvfb with two workspaces, the program on XWayland or on Wayland itself.

Each case starts the program afresh, opens the modal window (slot 3's
selection dialog, or Save's message), sends the desktop's requests as its
tools do (wmctrl and xdotool on X11, weston's key bindings: show desktop,
workspace switches, a window sent to another workspace, minimise, maximise,
raise, above, below, full-screen), then touches the blocked main window as a
user would: a click on it where it can be seen, else an activation through
_NET_ACTIVE_WINDOW as a pager or taskbar sends it. Then the modal window must
be shown on the workspace shown, above the main window, and have the
keyboard: Esc closes it, and Alt+Q then ends the program. A request the
desktop does not offer is skipped, saying why."""

import os
import re
import shutil
import sys

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import TITLE, Road, slot_rects  # noqa: E402
from xdesk import (OnWeston, ProcessEnded, StepFailed, Unavailable, ended_well, road_arguments, run_road,  # noqa: E402
                   unwatch, wait_until, watch)

DIALOG = "画像 3の選択"
SCREEN = (1280, 1024)


class NotOffered(Exception):
    """The desktop has no way to make this request: the case is skipped."""


# How the blocked main window is touched afterwards. A click where it can be seen;
# where the window manager took it out of sight with the modal window (openbox
# minimises and moves a window's owner with it), an activation as from a pager.
CLICK, ACTIVATE = "a click on the main window", "the main window activated as a pager does"

# name, requests (a request is a method of the desktop's road and its arguments), touch
CASES = [
    ("show desktop", [("show_desktop",)], ACTIVATE),
    ("show desktop, then leave it", [("show_desktop",), ("leave_desktop",)], CLICK),
    ("switch to workspace 2", [("switch_workspace", "wmctrl")], ACTIVATE),
    ("switch to workspace 2 and back", [("switch_workspace", "xdotool"), ("back_to_workspace",)], CLICK),
    ("the main window alone sent to workspace 2", [("send_to_workspace", "main")], ACTIVATE),
    ("the modal window alone sent to workspace 2", [("send_to_workspace", "modal")], CLICK),
    ("the modal window minimised", [("minimise", "modal")], CLICK),
    ("the main window minimised", [("minimise", "main")], ACTIVATE),
    ("the modal window maximised, then unmaximised", [("maximise", "modal", "add"), ("maximise", "modal", "remove")],
     CLICK),
    ("the main window unmaximised, then maximised", [("maximise", "main", "remove"), ("maximise", "main", "add")],
     CLICK),
    ("the main window raised", [("raise_main",)], CLICK),
    ("the main window kept above others", [("set_state", "main", "above")], CLICK),
    ("the modal window kept below others", [("set_state", "modal", "below")], CLICK),
    ("the main window made full-screen", [("set_state", "main", "fullscreen")], CLICK),
    ("the main window minimised with its own title bar", [("minimise_with_title_bar",)], CLICK),
]


# Requests only Qt's own title bar on native Wayland makes.
TITLE_BAR_ONLY = ("minimise_with_title_bar",)
QT_TITLE_BAR = "the window manager draws the main window's title bar on X11: case 8 minimises it from outside"


class Cases:
    """The table walked on one desktop; the desktop's road gives the requests."""

    prog = None

    def walk_cases(self):
        failed, skipped, walked = [], [], 0
        for number, (name, requests, how) in enumerate(CASES, 1):
            if self.args.only and number not in self.args.only:
                continue
            reason = self.not_offered(requests, how)
            if reason:
                print(f"--- {number} {name}: skipped: {reason}", flush=True)
                skipped.append(number)
                continue
            walked += 1
            try:
                self.run_case(number, name, requests, how)
            except StepFailed:
                failed.append(f"{number} {name}")
            finally:
                self.end_case()
        if failed:
            self.failed_step = "; ".join(failed)
            raise StepFailed(f"{len(failed)} cases failed: {self.failed_step}")
        if not walked:
            raise Unavailable("the desktop offers none of the requests asked for")
        print(f"{walked} cases walked, {len(skipped)} skipped", flush=True)

    def keyboard_on_main(self):
        """Whether the window manager has handed the keyboard back to the main window
        once the modal window went: until then a key typed goes nowhere, as a person's would."""
        return True

    def not_offered(self, requests, how):
        """Why the desktop cannot make one of the requests, or the touch; None where it can."""
        if any(request[0] in TITLE_BAR_ONLY for request in requests):
            return QT_TITLE_BAR
        return None

    def run_case(self, number, name, requests, how):
        with self.step(f"{number} {name}: start-up and the {self.args.modal}"):
            self.start_program(f"case{number}")
            self.open_modal()

        with self.step(f"{number} {name}, then {how}: the {self.args.modal} is within reach"):
            for request in requests:
                getattr(self, request[0])(*request[1:])
            self.touch(how)
            wait_until(f"the {self.args.modal} within reach", self.within_reach, timeout=15)

        with self.step(f"{number} {name}: Esc closes the {self.args.modal}, Alt+Q ends the program"):
            # Straight to where the keyboard is: no activation first.
            self.keys("Escape")
            wait_until("the modal window to close", lambda: not self.modal_shown())
            wait_until("the keyboard back on the main window", self.keyboard_on_main)
            self.keys("alt+q")
            self.prog_exit()


# ---------------------------------------------------------------- openbox


class OpenboxRequests(Cases, Road):

    def wm(self, argv):
        self.desk.run(argv)

    def keys(self, keys):
        self.desk.run(["xdotool", "key", keys])

    def settle(self):
        # openbox handles requests in order: once it has answered one sent after them
        # (a desktop count it already has), it has dealt with them, granted or refused.
        count = self.number_of_desktops()
        self.desk.run(["wmctrl", "-n", str(count)])
        wait_until("the window manager to answer", lambda: self.number_of_desktops() == count)

    def root_cardinal(self, name):
        m = re.search(r"= (\d+)", self.desk.run(["xprop", "-root", name], check=False))
        return int(m.group(1)) if m else None

    def number_of_desktops(self):
        return self.root_cardinal("_NET_NUMBER_OF_DESKTOPS")

    def current_desktop(self):
        return self.root_cardinal("_NET_CURRENT_DESKTOP")

    def desktop_of(self, wid):
        m = re.search(r"= (\d+)", self.desk.prop(wid, "_NET_WM_DESKTOP"))
        return int(m.group(1)) if m else None

    def viewable(self, wid):
        return self.desk.geometry(wid) is not None

    def stacking(self):
        """The managed windows, bottom first, as the window manager stacks them."""
        out = self.desk.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False)
        return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]

    def which(self, which):
        return self.main if which == "main" else self.modal

    # --- the program

    def start_program(self, name):
        prog = self.prog = self.new_program(name)
        prog.start()
        self.main = prog.win.wid
        wait_until("the main window to be maximised", lambda: "MAXIMIZED_VERT" in self.desk.prop(self.main,
                                                                                                   "_NET_WM_STATE"))
        wait_until("the main window to have the keyboard", lambda: self.desk.active_window() == self.main)

    def open_modal(self):
        if self.args.modal == "dialog":
            self.desk.park_pointer()
            modal = self.open_dialog(self.prog, 2)
        else:
            self.desk.key(self.prog.win, "alt+s")
            modal = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(
                self.prog.others()))
        self.modal = modal.wid
        self.modal_size = (modal.width, modal.height)
        wait_until(f"the {self.args.modal} to have the keyboard", lambda: self.desk.active_window() == self.modal)

    def keyboard_on_main(self):
        return self.desk.active_window() == self.main

    def modal_shown(self):
        return self.viewable(self.modal)

    def prog_exit(self):
        self.prog.wait_exit("Alt+Q", timeout=10)

    def end_case(self):
        """The next case starts on workspace 1, the desktop not shown, no program running."""
        if self.prog:
            unwatch(self.prog.proc)
        if self.prog and self.prog.proc.poll() is None:
            self.prog.proc.kill()
            self.prog.proc.wait()
        self.desk.run(["wmctrl", "-k", "off"])
        self.desk.run(["wmctrl", "-s", "0"])
        wait_until("workspace 1", lambda: self.current_desktop() == 0)

    # --- requests, as a window manager's tools send them

    def show_desktop(self):
        self.wm(["wmctrl", "-k", "on"])
        wait_until("the desktop shown", lambda: not self.viewable(self.main) and not self.viewable(self.modal))

    def leave_desktop(self):
        self.wm(["wmctrl", "-k", "off"])
        wait_until("the main window back", lambda: self.viewable(self.main))

    def switch_workspace(self, tool):
        self.wm(["wmctrl", "-s", "1"] if tool == "wmctrl" else ["xdotool", "set_desktop", "1"])
        wait_until("workspace 2 shown", lambda: self.current_desktop() == 1 and not self.viewable(self.main))

    def back_to_workspace(self):
        self.wm(["wmctrl", "-s", "0"])
        wait_until("workspace 1 shown", lambda: self.current_desktop() == 0 and self.viewable(self.main))

    def send_to_workspace(self, which):
        wid = self.which(which)
        self.wm(["wmctrl", "-i", "-r", wid, "-t", "1"])
        wait_until(f"the {which} window sent away", lambda: self.desktop_of(wid) == 1 or not self.viewable(wid))

    def minimise(self, which):
        self.wm(["xdotool", "windowminimize", self.which(which)])
        self.settle()

    def maximise(self, which, action):
        self.wm(["wmctrl", "-i", "-r", self.which(which), "-b", f"{action},maximized_vert,maximized_horz"])
        self.settle()

    def raise_main(self):
        self.wm(["xdotool", "windowraise", self.main])
        self.settle()

    def set_state(self, which, state):
        self.wm(["wmctrl", "-i", "-r", self.which(which), "-b", f"add,{state}"])
        self.settle()

    # --- the touch, and what must hold then

    def touch(self, how):
        if how == CLICK and not self.viewable(self.main):
            print("    the main window is out of sight: activated instead", flush=True)
            how = ACTIVATE
        if how == ACTIVATE:
            # xdotool sends _NET_ACTIVE_WINDOW as a pager (source 2), switching to the
            # window's workspace first, as a taskbar does.
            self.desk.run(["xdotool", "windowactivate", self.main], check=False)
            return
        win = self.desk.geometry(self.main)
        box = self.desk.geometry(self.modal) if self.viewable(self.modal) else None
        # The empty client area far from where the modal window is.
        for x, y in ((win.x + win.width * 3 // 4, win.y + win.height * 3 // 4),
                     (win.x + win.width // 4, win.y + win.height * 3 // 4)):
            if not box or not (box.x - 40 <= x < box.x + box.width + 40 and box.y - 60 <= y < box.y + box.height + 40):
                self.desk.click(x, y)
                self.desk.park_pointer()
                return
        raise StepFailed(f"no place to click on the main window {win} away from {box}")

    def within_reach(self):
        main, modal = self.main, self.modal
        if not self.viewable(modal):
            raise StepFailed("the modal window is not mapped")
        if not self.viewable(main):
            raise StepFailed("the main window is not mapped")
        shown = self.current_desktop()
        if self.desktop_of(modal) != shown or self.desktop_of(main) != shown:
            raise StepFailed(f"workspace {shown} is shown, the modal window is on {self.desktop_of(modal)}, "
                             f"the main window on {self.desktop_of(main)}")
        now = self.desk.geometry(modal)
        if (now.width, now.height) != self.modal_size:
            raise StepFailed(f"the modal window is {now.width} x {now.height}, opened at {self.modal_size}")
        state = self.desk.prop(modal, "_NET_WM_STATE")
        if any(refused in state for refused in ("HIDDEN", "MAXIMIZED", "FULLSCREEN")):
            raise StepFailed(f"the modal window's state is {state.strip()}")
        order = self.stacking()
        if int(main) not in order or int(modal) not in order or order.index(int(modal)) < order.index(int(main)):
            raise StepFailed("the modal window lies below the main window")
        if self.desk.active_window() != modal:
            raise StepFailed(f"the keyboard focus is on {self.desk.active_window()}, not the modal window {modal}")
        return True

    def part_openbox(self):
        if not shutil.which("wmctrl"):
            raise Unavailable("wmctrl is not installed (scripts/setup installs it)")
        with self.step("two workspaces"):
            if (self.number_of_desktops() or 0) < 2:
                self.desk.run(["wmctrl", "-n", "2"])
            wait_until("two workspaces", lambda: (self.number_of_desktops() or 0) >= 2)
        self.walk_cases()


# ---------------------------------------------------------------- weston

NO_PAGER = "weston 10 has no pager or taskbar: nothing activates a window that cannot be seen"
NO_SHOW_DESKTOP = "weston 10's desktop-shell has no show-desktop"
ONLY_FOCUSED = ("weston sends only the window with the keyboard to another workspace, and a blocked main "
                "window hands the keyboard on to its modal window")
NO_STATES = "weston 10 keeps no window above or below others on request"
NOT_FROM_OUTSIDE = ("weston 10 offers no way to ask it from outside the window (no key binding, no taskbar, and a "
                    "Wayland client cannot ask it for another's window); the program's own title bars on the dialog "
                    "and the message offer a close box alone (e2e.wayland.native)")
MAIN_MINIMISED = ("weston 10 offers no way to minimise another's window from outside; natively Qt's title bar "
                  "minimises the main window (case 15)")


class WestonRequests(Cases, OnWeston, Road):
    """weston 10's desktop-shell with two workspaces: super+Up and super+Down show the
    one above or below, with shift they take the window that has the keyboard there."""

    def __init__(self, args):
        super().__init__(args)
        self.comp = None
        self.proc = None
        self.native = args.desktop == "native"

    def not_offered(self, requests, how):
        for request in requests:
            kind = request[0]
            if kind == "show_desktop":
                return NO_SHOW_DESKTOP
            if kind == "send_to_workspace" and request[1] == "main":
                return ONLY_FOCUSED
            if kind == "set_state" and request[2] in ("above", "below"):
                return NO_STATES
            if self.native and request == ("minimise", "main"):
                return MAIN_MINIMISED
            if not self.native and kind in TITLE_BAR_ONLY:
                return "XWayland's windows have weston's title bars: case 8 minimises the main window from outside"
            if self.native and (kind in ("minimise", "set_state") or kind == "maximise" and request[1] == "modal"):
                return NOT_FROM_OUTSIDE
            if self.native and kind == "raise_main":
                return "a Wayland client cannot raise another's window: the click on it is the raise"
        return NO_PAGER if how == ACTIVATE else None

    # --- the session

    def run(self):
        if not self.native and not shutil.which("wmctrl"):
            raise Unavailable("wmctrl is not installed (scripts/setup installs it)")
        self.on_weston(SCREEN, not self.native, "weston with two workspaces" + ("" if self.native else " and XWayland"),
                       self.walk_cases, shell="num-workspaces=2\n", end=self.end_case)

    def keys(self, keys):
        self.comp.key(keys)

    # --- windows, from weston's scene graph (topmost first), which lists the workspace shown only

    def program_views(self):
        return [v for v in self.comp.views() if v.title in (TITLE, DIALOG) and (not self.native or
                                                                                v.pid == self.proc.pid)]

    # A message box is far smaller than the main window, maximised or not (586 x 676).
    LARGE = 200_000

    def main_view(self, views=None):
        views = [v for v in views or self.program_views() if v.title == TITLE and v.size[0] * v.size[1] >= self.LARGE]
        return views[0] if views else None

    def modal_view(self, views=None):
        views = [v for v in views or self.program_views() if v.title == DIALOG or
                 v.title == TITLE and v.size[0] * v.size[1] < self.LARGE]
        return views[0] if views else None

    def modal_shown(self):
        return self.modal_view() is not None

    def x_window(self, which):
        """The main window's or the modal window's X window on XWayland."""
        found = [(w.width * w.height, wid, title) for wid, title, w in self.comp.x_windows(self.proc.pid)
                 if title in (TITLE, DIALOG)]
        found.sort(reverse=True)
        if len(found) < (1 if which == "main" else 2):
            raise StepFailed(f"the {which} window is not mapped on XWayland: {found}")
        return found[0][1] if which == "main" else found[1][1]

    # --- the program

    def start_program(self, name):
        folder = os.path.join(self.home, name)
        os.makedirs(folder)
        exe = os.path.join(folder, os.path.basename(self.args.exe))
        shutil.copy2(self.args.exe, exe)
        self.proc = self.comp.launch("program", [exe], cwd=folder)
        watch("the program", self.proc, lambda: self.comp.log("program"))

        def maximised():
            main = self.main_view()
            if not main or main.x1 - main.x0 < SCREEN[0] or main.y1 - main.y0 < SCREEN[1]:
                raise StepFailed(f"the main window is not maximised: {main}")
            return main

        main = wait_until("the main window maximised", maximised)
        self.comp.park_pointer()
        self.origin = wait_until("the client area drawn", lambda: self.client_origin(main))

    def client_origin(self, view):
        return self.comp.teal_origin(view)

    def open_modal(self):
        # A new window may not have the keyboard yet when the key comes, and a press that
        # comes with the pointer's first entry may be lost on a busy machine: once more until
        # the modal window shows (a message box takes no Alt+S, the dialog blocks the slots).
        for attempt in range(3):
            if self.args.modal == "dialog":
                x, y, _, _ = slot_rects(2)["zoom"]
                self.comp.click(self.origin[0] + x + 40, self.origin[1] + y + 60, button=3)
                self.comp.park_pointer()
            else:
                self.keys("alt+s")
            try:
                wait_until(f"the {self.args.modal} above the main window", self.modal_above, timeout=10)
                break
            except StepFailed:
                if attempt == 2:
                    raise
                print(f"    no {self.args.modal} yet; once more", flush=True)
        self.modal_size = self.modal_view().size

    def modal_above(self):
        views = self.program_views()
        modal, main = self.modal_view(views), self.main_view(views)
        if not modal or not main:
            raise StepFailed(f"the main window or the {self.args.modal} is not shown: {views}")
        surfaces = [v.surface for v in views]
        if surfaces.index(modal.surface) > surfaces.index(main.surface):
            raise StepFailed(f"the {self.args.modal} lies below the main window: {views}")
        return True

    def prog_exit(self):
        ended_well(self.proc, "Alt+Q")

    def end_case(self):
        if self.proc:
            unwatch(self.proc)
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    # --- requests, as weston's key bindings and its window manager take them

    def at_rest(self):
        """The main window maximised where it belongs: weston slides workspaces in and out."""
        main = self.main_view()
        return main and main.x0 <= 0 and main.y0 <= 0 and main.x1 >= SCREEN[0] and main.y1 >= SCREEN[1]

    def switch_workspace(self, tool):
        self.keys("super+Down")
        wait_until("workspace 2 shown", lambda: not self.program_views())

    def back_to_workspace(self):
        self.keys("super+Up")
        wait_until("workspace 1 shown", self.at_rest)

    def send_to_workspace(self, which):
        # The modal window has the keyboard: weston takes it to workspace 2 and shows
        # that one; the user goes back to the blocked main window on workspace 1.
        self.keys("super+shift+Down")
        wait_until("workspace 2 shown with the modal window alone", lambda: not self.main_view())
        self.back_to_workspace()

    def settle_x(self, wid):
        # weston's window manager takes X events in order: once it shows a title set after
        # the request, it has dealt with the request (granted or refused it).
        title = self.comp.x_run(["xdotool", "getwindowname", wid]).rstrip("\n")
        for name in ("request handled", title):
            self.comp.x_run(["xdotool", "set_window", "--name", name, wid])
            wait_until(f"weston to show the title {name!r}", lambda: any(v.title == name for v in self.comp.views()))

    def minimise(self, which):
        # What a taskbar or a window menu sends: WM_CHANGE_STATE to iconic.
        wid = self.x_window(which)
        self.comp.x_run(["xdotool", "windowminimize", wid])
        self.settle_x(wid)

    def minimise_with_title_bar(self):
        # Qt's own title bar on the main window: its third button from the right (buttons
        # 18 pixels wide, 5 apart, 8 from the edge, in a 30-pixel bar); Qt acts on the release.
        main = self.main_view()

        def touched():
            now = self.main_view()
            return now is None or now.surface != main.surface

        # A click on a busy machine may be lost before Qt's title bar sees both its press and
        # its release: once more while the main window stands as it was.
        for attempt in range(3):
            self.comp.click(main.x1 - 63, main.y0 + 15)
            self.comp.park_pointer()
            try:
                wait_until("the minimise button to act", touched, timeout=5)
                break
            except ProcessEnded:
                raise
            except StepFailed:
                if attempt == 2:
                    raise
        # weston 10 has no taskbar or pager to bring a minimised window back by, and its
        # switcher does not keep a blocked one: the program must show it anew at once, on a
        # surface of its own. Left minimised, it stays out of sight and this times out.
        wait_until("the main window shown anew after its minimise",
                   lambda: (lambda now: now is not None and now.surface != main.surface)(self.main_view()))

    def maximise(self, which, action):
        if self.native:
            # Qt's own title bar on the main window: its second button from the right.
            main = self.main_view()
            self.comp.click(main.x1 - 45, main.y0 + 14)
            self.comp.park_pointer()
            want = action == "add"
            wait_until("the main window's new size", lambda: (lambda m: m and (
                (m.x1 - m.x0 >= SCREEN[0]) == want))(self.main_view()))
            return
        wid = self.x_window(which)
        self.comp.x_run(["wmctrl", "-i", "-r", wid, "-b", f"{action},maximized_vert,maximized_horz"])
        self.settle_x(wid)

    def raise_main(self):
        wid = self.x_window("main")
        self.comp.x_run(["xdotool", "windowraise", wid])
        self.settle_x(wid)

    def set_state(self, which, state):
        wid = self.x_window(which)
        self.comp.x_run(["wmctrl", "-i", "-r", wid, "-b", f"add,{state}"])
        self.settle_x(wid)

    # --- the touch, and what must hold then

    def touch(self, how):
        main = wait_until("the main window shown", lambda: self.at_rest() and self.main_view())
        modal = self.modal_view()
        width, height = main.size
        for x, y in ((SCREEN[0] * 3 // 4, SCREEN[1] * 3 // 4), (SCREEN[0] // 4, SCREEN[1] * 3 // 4),
                     (main.x0 + width * 3 // 4, main.y0 + height * 3 // 4),
                     (main.x0 + width // 4, main.y0 + height * 3 // 4)):
            if main.contains(x, y) and not (modal and modal.contains(x, y)):
                self.comp.click(x, y)
                self.comp.park_pointer()
                return
        raise StepFailed(f"no place to click on the main window {main} away from {modal}")

    def within_reach(self):
        self.modal_above()
        modal = self.modal_view()
        if not modal:
            raise StepFailed(f"the {self.args.modal} has gone")
        if modal.size != self.modal_size:
            raise StepFailed(f"the {self.args.modal} is {modal.size[0]} x {modal.size[1]}, opened at "
                             f"{self.modal_size[0]} x {self.modal_size[1]}")
        if not self.native:
            # XWayland tells where its keyboard focus is; natively Esc alone tells.
            active = self.comp.x_run(["xdotool", "getactivewindow"], check=False).strip()
            if active != self.x_window("modal"):
                raise StepFailed(f"the keyboard is on X window {active}, not the {self.args.modal}")
        return True


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--desktop", choices=["openbox", "xwayland", "native"], required=True)
    parser.add_argument("--modal", choices=["dialog", "message"], required=True)
    parser.add_argument("--only", type=int, action="append", help="run only case N (repeatable)")
    args = parser.parse_args()
    args.part = args.desktop
    road = OpenboxRequests(args) if args.desktop == "openbox" else WestonRequests(args)
    return run_road(road, f"wm requests, {args.desktop}, {args.modal}")


if __name__ == "__main__":
    sys.exit(main())
