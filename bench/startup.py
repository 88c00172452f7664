#!/usr/bin/env python3
"""Start-up time of the program, from exec to the first thing a user or a
client can use:

  headless, fresh data folder     exec -> bridge.json written (bridge ready)
  headless, existing data folder  the same, on a folder a run has set up
  display, fresh data folder      exec -> login window viewable (own Xvfb,
                                  the real GTK backend, no window manager)
  display, existing data folder   the same, on a folder a run has set up

Each is run several times; the script prints the median and the maximum.
The readiness signals are the program's own (the bridge file, the window's
MapNotify on the X server), never a guess: a run that misses its signal
within the time limit counts as failed and the script exits non-zero.

With --trace, one more run of each kind passes --trace-startup to the
program and its trace (each start-up step with its time) is printed.

Usage: bench/startup.py [--program build/tellam] [--runs 7] [--no-display] [--trace]
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LOGIN_TITLE = "登录 · 禾岚会员管理系统"
# The goals of the medians: the window on screen within a second; a
# headless start on a folder already set up within 0.3 s.
GOAL_MS = 1000
HEADLESS_EXISTING_GOAL_MS = 300
TIMEOUT_S = 30


class Folder:
    """A data folder (XDG_CONFIG_HOME) and a runtime folder of one's own."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tellam-startup-")
        self.config = os.path.join(self.root, "config")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)

    def env(self, extra=None):
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = self.config
        env["XDG_RUNTIME_DIR"] = self.runtime
        env.update(extra or {})
        return env

    def bridge_file(self):
        return os.path.join(self.config, "tellam", "bridge.json")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def launch(argv, env, trace):
    """Starts the program; with `trace`, asks for its start-up trace on a pipe."""
    if trace:
        argv = argv + ["--trace-startup"]
    return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE if trace else subprocess.DEVNULL, text=trace)


def print_trace(name, proc, ms):
    lines = [line.rstrip() for line in proc.stderr if line.startswith("tellam trace")]
    print(f"-- trace of one run, {name} ({ms:.0f} ms from exec)")
    for line in lines:
        print("   " + line[len("tellam trace"):].strip())


def headless_run(program, folder, trace=False):
    """Milliseconds from exec to the bridge file."""
    path = folder.bridge_file()
    if os.path.exists(path):
        os.remove(path)
    t0 = time.monotonic()
    proc = launch([program, "--headless", "--bridge=127.0.0.1:0"], folder.env(), trace)
    try:
        while not os.path.exists(path):
            if proc.poll() is not None:
                raise RuntimeError(f"the program ended (exit {proc.returncode}) before the bridge was ready")
            if time.monotonic() - t0 > TIMEOUT_S:
                raise RuntimeError("no bridge.json within the time limit")
            time.sleep(0.001)
        ms = (time.monotonic() - t0) * 1000
    finally:
        stop(proc)
    if trace:
        print_trace("headless", proc, ms)
    return ms


# --- X11 through ctypes: the MapNotify of the login window -----------------------

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
ANY_PROPERTY_TYPE = 0


class X:
    def __init__(self, display):
        name = ctypes.util.find_library("X11")
        if not name:
            raise RuntimeError("libX11 is missing")
        x = ctypes.CDLL(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.net_wm_name = x.XInternAtom(self.dpy, b"_NET_WM_NAME", 0)
        # Top-level windows are children of the root window (no window manager).
        x.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.dpy)

    def title(self, window):
        actual_type, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        st = self.x.XGetWindowProperty(self.dpy, window, self.net_wm_name, 0, 1024, 0, ANY_PROPERTY_TYPE,
                                       ctypes.byref(actual_type), ctypes.byref(fmt), ctypes.byref(n),
                                       ctypes.byref(after), ctypes.byref(data))
        if st != 0 or not data.value:
            return ""
        try:
            return ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
        finally:
            self.x.XFree(data)

    def wait_mapped(self, title, deadline, proc):
        """Waits for a top-level window with `title` to be mapped; returns its id."""
        event = ctypes.create_string_buffer(192)
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy) > 0:
                self.x.XNextEvent(self.dpy, event)
                if ctypes.c_int.from_buffer(event, 0).value == MAP_NOTIFY:
                    window = ctypes.c_ulong.from_buffer(event, 40).value
                    if self.title(window) == title:
                        return window
            if proc.poll() is not None:
                raise RuntimeError(f"the program ended (exit {proc.returncode}) before its login window showed")
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no login window within the time limit")
            select.select([fd], [], [], min(left, 0.05))

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        # -noreset: between two runs the server has no client, and without it
        # it resets then and refuses the next run's connection meanwhile.
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                                      "-noreset"],
                                     pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()

    def stop(self):
        stop(self.proc)


def display_run(program, folder, display, trace=False):
    """Milliseconds from exec to the login window being viewable."""
    x = X(display)
    try:
        env = folder.env({"DISPLAY": display, "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"})
        env.pop("WAYLAND_DISPLAY", None)
        t0 = time.monotonic()
        proc = launch([program], env, trace)
        try:
            x.wait_mapped(LOGIN_TITLE, t0 + TIMEOUT_S, proc)
            ms = (time.monotonic() - t0) * 1000
        finally:
            stop(proc)
    finally:
        x.close()
    if trace:
        print_trace("display", proc, ms)
    return ms


def measure(name, runs, one, goal=GOAL_MS):
    times = [one() for _ in range(runs)]
    med, worst = statistics.median(times), max(times)
    mark = "ok" if med <= goal else "over the goal"
    print(f"{name:<44} median {med:7.0f} ms   max {worst:7.0f} ms   ({runs} runs; goal {goal} ms: {mark})",
          flush=True)
    return med <= goal


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Start-up time of tellam")
    ap.add_argument("--program", default=os.path.join(here, "..", "build", "tellam"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--no-display", action="store_true", help="skip the runs under Xvfb")
    ap.add_argument("--trace", action="store_true", help="print the start-up trace of one more run of each kind")
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is not built")

    failed = False
    met = []  # whether each median met its goal
    try:
        def fresh_headless(trace=False):
            f = Folder()
            try:
                return headless_run(program, f, trace)
            finally:
                f.remove()

        met.append(measure("headless, fresh data folder -> bridge", args.runs, fresh_headless))
        if args.trace:
            fresh_headless(True)
        existing = Folder()
        try:
            headless_run(program, existing)  # sets the folder up
            met.append(measure("headless, existing data folder -> bridge", args.runs,
                                   lambda: headless_run(program, existing), HEADLESS_EXISTING_GOAL_MS))
            if args.trace:
                headless_run(program, existing, True)
        finally:
            existing.remove()

        if not args.no_display:
            xvfb = Xvfb()
            try:
                def fresh_display(trace=False):
                    f = Folder()
                    try:
                        return display_run(program, f, xvfb.display, trace)
                    finally:
                        f.remove()

                met.append(measure("display, fresh data folder -> login window", args.runs, fresh_display))
                if args.trace:
                    fresh_display(True)
                existing = Folder()
                try:
                    display_run(program, existing, xvfb.display)
                    met.append(measure("display, existing data folder -> login window", args.runs,
                                           lambda: display_run(program, existing, xvfb.display)))
                    if args.trace:
                        display_run(program, existing, xvfb.display, True)
                finally:
                    existing.remove()
            finally:
                xvfb.stop()
    except RuntimeError as e:
        print(f"start-up benchmark failed: {e}", file=sys.stderr)
        failed = True
    if failed:
        sys.exit(1)
    if not all(met):
        print("some medians are over their goal; --trace tells where the start goes")


if __name__ == "__main__":
    main()
