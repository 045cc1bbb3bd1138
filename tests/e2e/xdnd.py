"""A drag source that speaks XDND (version 5) to another client's window, as a
file manager does when files are dragged out of it: it owns XdndSelection,
sends XdndEnter, XdndPosition and XdndDrop (or XdndLeave), answers the
target's request for text/uri-list and reports what the target answered.

Needs python3-xlib (scripts/setup installs it)."""

import select
import sys
import time
import urllib.parse

try:
    from Xlib import X, Xatom, display  # noqa: F401
except ImportError:
    # Debian's python3-xlib lives with the system's interpreter; a python3 of
    # its own (pyenv, a venv) may run the tests.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        from Xlib import X, Xatom, display  # noqa: F401
    except ImportError:
        X = None
if X is not None:
    from Xlib.protocol import event as xevent

XDND_VERSION = 5


def available():
    return X is not None


def uri_list(paths):
    """text/uri-list of local files, each byte of the name percent-encoded as
    a file manager writes it (names need not be UTF-8)."""
    lines = []
    for path in paths:
        raw = path if isinstance(path, bytes) else path.encode()
        lines.append(b"file://" + urllib.parse.quote_from_bytes(raw, safe="/").encode())
    return b"".join(line + b"\r\n" for line in lines)


class Answer:
    """What the target said: whether it accepted the position (XdndStatus), and
    for a drop whether it took it (XdndFinished) and with which action."""

    def __init__(self):
        self.status_accepted = None
        self.status_action = None
        self.finished = False
        self.finished_accepted = None
        self.finished_action = None
        self.data_requests = 0

    def __repr__(self):
        return (f"status accept={self.status_accepted} action={self.status_action}, finished={self.finished} "
                f"accept={self.finished_accepted} action={self.finished_action}, "
                f"{self.data_requests} request(s) for the data")


class DragSource:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        self.root = self.d.screen().root
        self.win = self.root.create_window(-20, -20, 1, 1, 0, X.CopyFromParent)
        atom = self.d.intern_atom
        self.a = {name: atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
            "XdndFinished", "XdndActionCopy", "XdndActionMove", "text/uri-list", "TARGETS")}
        self.d.flush()

    def close(self):
        self.win.destroy()
        self.d.close()

    def target_at(self, x, y):
        """The XdndAware window under the screen point, as a source finds it:
        down from the root through the windows containing the point."""
        w = self.root
        while True:
            prop = w.get_full_property(self.a["XdndAware"], Xatom.ATOM)
            if prop is not None and w != self.root:
                return w
            child = w.translate_coords(self.root, x, y).child
            if not child:
                return None
            w = child

    def _send(self, target, kind, data):
        ev = xevent.ClientMessage(window=target, client_type=self.a[kind], data=(32, data))
        target.send_event(ev, event_mask=0)
        self.d.flush()

    def _answer_request(self, ev, data):
        prop = ev.property or ev.target
        if ev.target == self.a["text/uri-list"]:
            ev.requestor.change_property(prop, ev.target, 8, data)
        elif ev.target == self.a["TARGETS"]:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [self.a["TARGETS"], self.a["text/uri-list"]])
        else:
            prop = X.NONE
        notify = xevent.SelectionNotify(time=ev.time, requestor=ev.requestor, selection=ev.selection,
                                        target=ev.target, property=prop)
        ev.requestor.send_event(notify, event_mask=0)
        self.d.flush()

    def _wait_for(self, kind, data, answer, timeout):
        """Handles events (the target's requests for the data among them) until
        a client message of that kind comes; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == X.SelectionRequest:
                    answer.data_requests += 1
                    self._answer_request(ev, data)
                elif ev.type == X.ClientMessage and ev.client_type == self.a[kind]:
                    return ev
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {kind} from the target within {timeout:.0f} s ({answer})")
            select.select([self.d.fileno()], [], [], min(left, 0.5))

    def drag(self, x, y, files, drop=True, action="XdndActionCopy", timeout=30.0):
        """Drags the files to (x, y) on the screen and drops them there (or
        leaves again, drop=False), whatever the target answered: a source may
        drop where the target refused, and the target must still take nothing."""
        target = self.target_at(x, y)
        if target is None:
            raise RuntimeError(f"no XdndAware window at ({x}, {y})")
        data = uri_list(files)
        answer = Answer()
        self.win.set_selection_owner(self.a["XdndSelection"], X.CurrentTime)
        src = self.win.id
        self._send(target, "XdndEnter", [src, XDND_VERSION << 24, self.a["text/uri-list"], 0, 0])
        self._send(target, "XdndPosition", [src, 0, (x << 16) | y, X.CurrentTime, self.a[action]])
        status = self._wait_for("XdndStatus", data, answer, timeout)
        l = status.data[1]
        answer.status_accepted = bool(l[1] & 1)
        answer.status_action = self.d.get_atom_name(l[4]) if l[4] else None
        if not drop:
            self._send(target, "XdndLeave", [src, 0, 0, 0, 0])
            return answer
        self._send(target, "XdndDrop", [src, 0, X.CurrentTime, 0, 0])
        finished = self._wait_for("XdndFinished", data, answer, timeout)
        l = finished.data[1]
        answer.finished = True
        answer.finished_accepted = bool(l[1] & 1)
        answer.finished_action = self.d.get_atom_name(l[2]) if l[2] else None
        return answer
