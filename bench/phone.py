#!/usr/bin/env python3
"""Latency of the phone API's session check through the phone web server.

Starts the program without a display over a fresh data folder with phone
access switched on (its settings as environment variables), logs 8 phones
in by password, each in a process of its own, and has each call "me" (the
session guard, which reads the account afresh, and the answer) on its own
kept-alive connection:

  8 phones      8 processes at once, each its own session and connection   p50, p99

The goal beside the figure is the one the phone web server is held to on
this machine class.

Usage: bench/phone.py [--program build/tellam] [--calls 1000] [--password INITIAL]
"""

import argparse
import http.client
import json
import multiprocessing
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_P99_MS = 10.0
PHONES = 8


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(program, root, port):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_RUNTIME_DIR=os.path.join(root, "run"),
               TELLAM_MOBILE_ENABLED="true", TELLAM_MOBILE_PORT=str(port))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    proc = subprocess.Popen([program, "--headless", "--test-lan-address=127.0.0.1"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit(f"phone.py: the program ended at start ({proc.returncode})")
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/api/mobile/me", headers={"Host": f"127.0.0.1:{port}"})
            if conn.getresponse().status == 401:
                return proc
        except OSError:
            pass
        time.sleep(0.05)
    proc.kill()
    sys.exit("phone.py: the phone web server did not come up")


def login(port, password):
    """A session cookie for account 1. The phones log in one after another:
    the login limiter counts attempts under way, so eight at once from one
    address would be refused as a guess at the password."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    body = json.dumps({"username": "admin", "password": password})
    conn.request("POST", "/api/mobile/auth/login", body=body,
                 headers={"Host": f"127.0.0.1:{port}", "Content-Type": "application/json"})
    r = conn.getresponse()
    data = r.read()
    conn.close()
    if r.status != 200:
        sys.exit(f"phone.py: login failed: HTTP {r.status} {data[:200]!r}")
    return r.getheader("Set-Cookie").split(";", 1)[0]


def phone(port, cookie, calls, out):
    headers = {"Host": f"127.0.0.1:{port}", "Cookie": cookie}
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    times = []
    try:
        for i in range(calls + 50):
            t0 = time.perf_counter()
            conn.request("GET", "/api/mobile/me", headers=headers)
            r = conn.getresponse()
            data = r.read()
            elapsed = (time.perf_counter() - t0) * 1000
            if r.status != 200 or b'"success":true' not in data:
                raise RuntimeError(f"me failed: HTTP {r.status} {data[:200]!r}")
            if i >= 50:  # the first calls warm the connection and the program's caches
                times.append(elapsed)
    except Exception:
        out.put(None)  # the waiting side learns at once, not at its time-out
        raise
    conn.close()
    out.put(times)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="build/tellam")
    ap.add_argument("--calls", type=int, default=1000)
    ap.add_argument("--password", default=os.environ.get("TELLAM_INITIAL_ADMIN_PASSWORD", "907158"),
                    help="account 1's initial password (the build's setting)")
    args = ap.parse_args()
    root = tempfile.mkdtemp(prefix="tellam-phone-bench-")
    proc = None
    try:
        port = free_port()
        proc = start(args.program, root, port)
        queue = multiprocessing.Queue()
        cookies = [login(port, args.password) for _ in range(PHONES)]
        procs = [multiprocessing.Process(target=phone, args=(port, cookie, args.calls, queue)) for cookie in cookies]
        for p in procs:
            p.start()
        times = []
        for _ in procs:
            got = queue.get(timeout=300)
            if got is None:
                sys.exit("phone.py: a phone failed")
            times.extend(got)
        for p in procs:
            p.join()
            if p.exitcode != 0:
                sys.exit("phone.py: a phone failed")
        p50, p99 = percentile(times, 50), percentile(times, 99)
        verdict = "met" if p99 <= GOAL_P99_MS else "MISSED"
        print(f"{PHONES} phones      p50 {p50:7.3f} ms  p99 {p99:7.3f} ms  "
              f"({len(times)} calls; goal p99 <= {GOAL_P99_MS} ms: {verdict})")
        print(f"(median of all calls: {statistics.median(times):.3f} ms)")
    finally:
        if proc is not None and proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
