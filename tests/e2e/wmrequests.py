#!/usr/bin/env python3
"""What a window manager may do to the program's windows while a modal one
blocks the main window, on a private X server with openbox:

    wmrequests.py --exe PATH --artifacts DIR --modal dialog|message

Each case starts the program afresh, opens the modal window (slot 3's
selection dialog, or Save's message), sends the window manager's requests as
its tools do (wmctrl, xdotool: show desktop, workspace switches, a window
sent to another workspace, minimise, maximise), then touches the blocked main
window as a user would: a click on it where it can be seen, else an
activation through _NET_ACTIVE_WINDOW as a pager or taskbar sends it. Then the
modal window must be mapped, on the workspace shown, above the main window
and have the keyboard: Esc closes it, and Alt+Q then ends the program."""

import os
import re
import sys

sys.dont_write_bytecode = True  # nothing of ours lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road import TITLE, Road  # noqa: E402
from xdesk import StepFailed, road_arguments, run_road, unwatch, wait_until  # noqa: E402

DIALOG = "画像 3の選択"


# Requests, as a window manager's tools send them. Each takes the road, the
# main window and the modal one (X window ids).
def show_desktop(road, main, modal):
    road.wm(["wmctrl", "-k", "on"])
    wait_until("the desktop shown", lambda: not road.viewable(main) and not road.viewable(modal))


def leave_desktop(road, main, modal):
    road.wm(["wmctrl", "-k", "off"])
    wait_until("the main window back", lambda: road.viewable(main))


def switch_workspace(tool):
    def request(road, main, modal):
        road.wm(["wmctrl", "-s", "1"] if tool == "wmctrl" else ["xdotool", "set_desktop", "1"])
        wait_until("workspace 2 shown", lambda: road.current_desktop() == 1 and not road.viewable(main))
    return request


def back_to_workspace(road, main, modal):
    road.wm(["wmctrl", "-s", "0"])
    wait_until("workspace 1 shown", lambda: road.current_desktop() == 0 and road.viewable(main))


def send_to_workspace(which):
    def request(road, main, modal):
        wid = main if which == "main" else modal
        road.wm(["wmctrl", "-i", "-r", wid, "-t", "1"])
        wait_until(f"the {which} window sent away", lambda: road.desktop_of(wid) == 1 or not road.viewable(wid))
    return request


def minimise(which):
    def request(road, main, modal):
        wid = main if which == "main" else modal
        road.wm(["xdotool", "windowminimize", wid])
        road.settle()
    return request


def maximise_state(which, action):
    def request(road, main, modal):
        wid = main if which == "main" else modal
        road.wm(["wmctrl", "-i", "-r", wid, "-b", f"{action},maximized_vert,maximized_horz"])
        road.settle()
    return request


def raise_main(road, main, modal):
    road.wm(["xdotool", "windowraise", main])
    road.settle()


def set_state(which, state):
    def request(road, main, modal):
        wid = main if which == "main" else modal
        road.wm(["wmctrl", "-i", "-r", wid, "-b", f"add,{state}"])
        road.settle()
    return request


# How the blocked main window is touched afterwards. A click where it can be seen;
# where the window manager took it out of sight with the modal window (openbox
# minimises and moves a window's owner with it), an activation as from a pager.
CLICK, ACTIVATE = "a click on the main window", "the main window activated as a pager does"

# name, requests, touch
CASES = [
    ("show desktop", [show_desktop], ACTIVATE),
    ("show desktop, then leave it", [show_desktop, leave_desktop], CLICK),
    ("switch to workspace 2 (wmctrl -s)", [switch_workspace("wmctrl")], ACTIVATE),
    ("switch to workspace 2 and back (xdotool set_desktop)", [switch_workspace("xdotool"), back_to_workspace], CLICK),
    ("the main window alone sent to workspace 2", [send_to_workspace("main")], ACTIVATE),
    ("the modal window alone sent to workspace 2", [send_to_workspace("modal")], CLICK),
    ("the modal window minimised", [minimise("modal")], CLICK),
    ("the main window minimised", [minimise("main")], ACTIVATE),
    ("the modal window maximised, then unmaximised",
     [maximise_state("modal", "add"), maximise_state("modal", "remove")], CLICK),
    ("the main window unmaximised, then maximised",
     [maximise_state("main", "remove"), maximise_state("main", "add")], CLICK),
    ("the main window raised", [raise_main], CLICK),
    ("the main window kept above others", [set_state("main", "above")], CLICK),
    ("the modal window kept below others", [set_state("modal", "below")], CLICK),
    ("the main window made full-screen", [set_state("main", "fullscreen")], CLICK),
]


class WmRequests(Road):
    prog = None

    def wm(self, argv):
        self.desk.run(argv)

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

    def open_modal(self, prog):
        if self.args.modal == "dialog":
            self.desk.park_pointer()
            dialog = self.open_dialog(prog, 2)
            wait_until("the dialog to have the keyboard", lambda: self.desk.active_window() == dialog.wid)
            return dialog
        self.desk.key(prog.win, "alt+s")
        box = wait_until("the message window", lambda: (lambda o: o[0] if len(o) == 1 else None)(prog.others()))
        wait_until("the message to have the keyboard", lambda: self.desk.active_window() == box.wid)
        return box

    def touch(self, prog, how, modal):
        main = prog.win.wid
        if how == CLICK and not self.viewable(main):
            print(f"    the main window is out of sight: activated instead", flush=True)
            how = ACTIVATE
        if how == ACTIVATE:
            # xdotool sends _NET_ACTIVE_WINDOW as a pager (source 2), switching to the
            # window's workspace first, as a taskbar does.
            self.desk.run(["xdotool", "windowactivate", main], check=False)
            return
        win = self.desk.geometry(main)
        box = self.desk.geometry(modal) if self.viewable(modal) else None
        # The empty client area far from where the modal window is.
        for x, y in ((win.x + win.width * 3 // 4, win.y + win.height * 3 // 4),
                     (win.x + win.width // 4, win.y + win.height * 3 // 4)):
            if not box or not (box.x - 40 <= x < box.x + box.width + 40 and box.y - 60 <= y < box.y + box.height + 40):
                self.desk.click(x, y)
                self.desk.park_pointer()
                return
        raise AssertionError((win, box))

    def check_within_reach(self, prog, modal):
        main = prog.win.wid

        def reached():
            if not self.viewable(modal):
                raise StepFailed("the modal window is not mapped")
            if not self.viewable(main):
                raise StepFailed("the main window is not mapped")
            shown = self.current_desktop()
            if self.desktop_of(modal) != shown or self.desktop_of(main) != shown:
                raise StepFailed(f"workspace {shown} is shown, the modal window is on {self.desktop_of(modal)}, "
                                 f"the main window on {self.desktop_of(main)}")
            state = self.desk.prop(modal, "_NET_WM_STATE")
            if any(refused in state for refused in ("HIDDEN", "MAXIMIZED", "FULLSCREEN")):
                raise StepFailed(f"the modal window's state is {state.strip()}")
            order = self.stacking()
            if int(main) not in order or int(modal) not in order or \
                    order.index(int(modal)) < order.index(int(main)):
                raise StepFailed("the modal window lies below the main window")
            if self.desk.active_window() != modal:
                raise StepFailed(f"the keyboard focus is on {self.desk.active_window()}, not the modal window {modal}")
            return True

        wait_until("the modal window within reach", reached, timeout=15)

    def run_case(self, number, name, requests, how):
        prog = self.prog = self.new_program(f"case{number}")
        with self.step(f"{number} {name}: start-up and the {self.args.modal}"):
            prog.start()
            wait_until("the main window to be maximised",
                       lambda: "MAXIMIZED_VERT" in self.desk.prop(prog.win.wid, "_NET_WM_STATE"))
            wait_until("the main window to have the keyboard", lambda: self.desk.active_window() == prog.win.wid)
            modal = self.open_modal(prog).wid

        with self.step(f"{number} {name}, then {how}: the {self.args.modal} is within reach"):
            for request in requests:
                request(self, prog.win.wid, modal)
            self.touch(prog, how, modal)
            self.check_within_reach(prog, modal)

        with self.step(f"{number} {name}: Esc closes the {self.args.modal}, Alt+Q ends the program"):
            # Straight to where the keyboard is: no activation first.
            self.desk.run(["xdotool", "key", "Escape"])
            wait_until("the modal window to close", lambda: not self.viewable(modal))
            wait_until("the main window to have the keyboard", lambda: self.desk.active_window() == prog.win.wid)
            self.desk.run(["xdotool", "key", "alt+q"])
            prog.wait_exit("Alt+Q", timeout=10)

    def end_case(self):
        """The next case starts on workspace 1, the desktop not shown, no program running."""
        if self.prog and self.prog.proc.poll() is None:
            unwatch(self.prog.proc)
            self.prog.proc.kill()
            self.prog.proc.wait()
        self.desk.run(["wmctrl", "-k", "off"])
        self.desk.run(["wmctrl", "-s", "0"])
        wait_until("workspace 1", lambda: self.current_desktop() == 0)

    def part_openbox(self):
        with self.step("two workspaces"):
            if (self.number_of_desktops() or 0) < 2:
                self.desk.run(["wmctrl", "-n", "2"])
            wait_until("two workspaces", lambda: (self.number_of_desktops() or 0) >= 2)
        failed = []
        for number, (name, requests, how) in enumerate(CASES, 1):
            if self.args.only and number not in self.args.only:
                continue
            try:
                self.run_case(number, name, requests, how)
            except StepFailed:
                failed.append(f"{number} {name}")
            finally:
                self.end_case()
        if failed:
            self.failed_step = "; ".join(failed)
            raise StepFailed(f"{len(failed)} cases failed: {self.failed_step}")


def main():
    parser = road_arguments(__doc__)
    parser.add_argument("--modal", choices=["dialog", "message"], required=True)
    parser.add_argument("--only", type=int, action="append", help="run only case N (repeatable)")
    args = parser.parse_args()
    args.part = "openbox"
    return run_road(WmRequests(args), f"wm requests, {args.modal}")


if __name__ == "__main__":
    sys.exit(main())
