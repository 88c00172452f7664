#!/usr/bin/env python3
"""Latency of one bound call through the headless program's bridge.

Starts the program without a display over a fresh data folder and calls a
cheap bound method ("Distribution.Get", which needs no login) on kept-open
connections:

  one caller      N calls in a row on one connection        p50, p99
  8 callers       8 processes at once, each its own connection  p50, p99

The callers are separate processes so that the client's own interpreter
lock does not queue them behind each other. The goal beside each figure is
the one the bridge is held to on this machine class.

Usage: bench/bridge.py [--program build/tellam] [--calls 2000]
"""

import argparse
import http.client
import json
import multiprocessing
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_ONE_P50_MS = 1.0
GOAL_EIGHT_P99_MS = 5.0
CALLERS = 8


def start(program, root):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_RUNTIME_DIR=os.path.join(root, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    info_path = os.path.join(env["XDG_CONFIG_HOME"], "tellam", "bridge.json")
    proc = subprocess.Popen([program, "--headless", "--bridge=127.0.0.1:0"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit(f"bridge.py: the program ended at start ({proc.returncode})")
        try:
            with open(info_path) as f:
                info = json.load(f)
            return proc, int(info["url"].rsplit(":", 1)[1]), info["token"]
        except (OSError, ValueError, KeyError):
            time.sleep(0.02)
    proc.kill()
    sys.exit("bridge.py: the bridge did not come up")


def caller(port, token, calls, out=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
    body = json.dumps({"service": "Distribution", "method": "Get", "args": []})
    times = []
    for i in range(calls + 50):
        t0 = time.perf_counter()
        conn.request("POST", "/bridge/call", body=body, headers=headers)
        r = conn.getresponse()
        data = r.read()
        elapsed = (time.perf_counter() - t0) * 1000
        if r.status != 200 or b'"error"' in data:
            raise RuntimeError(f"call failed: HTTP {r.status} {data[:200]!r}")
        if i >= 50:  # the first calls warm the connection and the program's caches
            times.append(elapsed)
    conn.close()
    if out is not None:
        out.put(times)
    return times


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def report(name, times, goal_name, goal, figure):
    p50, p99 = percentile(times, 50), percentile(times, 99)
    got = p50 if figure == "p50" else p99
    verdict = "met" if got <= goal else "MISSED"
    print(f"{name:<14} p50 {p50:7.3f} ms  p99 {p99:7.3f} ms  ({len(times)} calls; goal {goal_name} <= {goal} ms: {verdict})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="build/tellam")
    ap.add_argument("--calls", type=int, default=2000)
    args = ap.parse_args()
    root = tempfile.mkdtemp(prefix="tellam-bridge-bench-")
    proc = None
    try:
        proc, port, token = start(args.program, root)
        report("one caller", caller(port, token, args.calls), "p50", GOAL_ONE_P50_MS, "p50")
        queue = multiprocessing.Queue()
        procs = [multiprocessing.Process(target=caller, args=(port, token, args.calls // 2, queue))
                 for _ in range(CALLERS)]
        for p in procs:
            p.start()
        times = []
        for _ in procs:
            times.extend(queue.get(timeout=300))
        for p in procs:
            p.join()
            if p.exitcode != 0:
                sys.exit("bridge.py: a caller failed")
        report(f"{CALLERS} callers", times, "p99", GOAL_EIGHT_P99_MS, "p99")
        print(f"(median of all {CALLERS}-caller calls: {statistics.median(times):.3f} ms)")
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
