#!/usr/bin/env python3
"""Start-up of the program as a user starts it, timed from outside.

    bench/startup-outside.py [--runs N] [--program PATH] LARGE SMALL

Starts `orlantic --data-dir FOLDER` (offscreen) on the two data folders in
turn, N times each (10 by default), and takes the time from just before the
launch to the "Window activated" line of the start-up log (its time stamp,
in milliseconds), then ends the program. Prints each folder's median and
the ratio LARGE / SMALL. The first start of each folder is not timed: it
imports the reference catalogues.
"""
import argparse
import datetime
import os
import pathlib
import signal
import statistics
import subprocess
import time

MARK = "Window activated"


def activated_at(log: pathlib.Path, pid: int):
    if not log.exists():
        return None
    for line in reversed(log.read_text(errors="replace").splitlines()):
        if MARK in line and f"pid={pid} " in line:
            stamp = line.split(" ", 1)[0]
            return datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
                tzinfo=datetime.timezone.utc).timestamp()
    return None


def start_once(program: str, folder: pathlib.Path, timeout: float = 60.0) -> float:
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    began = time.time()
    child = subprocess.Popen([program, "--data-dir", str(folder)], env=environment,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.time() - began < timeout:
            for log in (folder / "logs").glob("*-startup.log"):
                at = activated_at(log, child.pid)
                if at is not None:
                    return at - began
            time.sleep(0.02)
        raise RuntimeError(f"no '{MARK}' within {timeout} s for {folder}")
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--program", default=str(pathlib.Path(__file__).resolve().parent.parent /
                                                 "build/bench/bin/orlantic"))
    parser.add_argument("large", type=pathlib.Path)
    parser.add_argument("small", type=pathlib.Path)
    arguments = parser.parse_args()
    folders = [arguments.large.resolve(), arguments.small.resolve()]
    for folder in folders:
        start_once(arguments.program, folder)
    times = {folder: [] for folder in folders}
    for _ in range(arguments.runs):
        for folder in folders:
            times[folder].append(start_once(arguments.program, folder))
    medians = [statistics.median(times[folder]) for folder in folders]
    for folder, median in zip(folders, medians):
        print(f"{folder}: median {median * 1000:.0f} ms of " +
              " ".join(f"{t * 1000:.0f}" for t in times[folder]))
    print(f"ratio {medians[0] / medians[1]:.2f}; load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
