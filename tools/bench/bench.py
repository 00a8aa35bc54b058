#!/usr/bin/python3
"""The application benchmark's measuring side (see app-bench.sh): runs as keldrix-demo on a virtual display
inside the development service and prints each measure beside its reference.

Cold start to first painted frame: from starting the process to the first screenshot in which the window's
region (top left, 400x680, black before) shows anything; the same for KELDRIX and the reference window,
alternating, one fresh process each run. Resident memory is VmRSS from /proc, five seconds after the frame
(idle) or after the tunnel came up. KELDRIX brings the tunnel up itself: the walk (tools/walk/walk.py) logs
in and connects S1 over OpenVPN through the accessibility interface.
"""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import types

from PIL import ImageGrab

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "walk"))
import walk  # noqa: E402  (the walk's AT-SPI driver)

DISPLAY = os.environ["DISPLAY"]
REGION = (0, 0, 400, 680)
RUNS = int(os.environ.get("KX_BENCH_RUNS", "5"))
APP = os.environ["KELDRIX_APP"]
REFERENCE = os.environ["KX_BENCH_REFERENCE"]
SETTLE = 5.0


def region_painted():
    return ImageGrab.grab(bbox=REGION, xdisplay=DISPLAY).convert("L").getbbox() is not None


def wait(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.01)
    raise SystemExit("bench: timed out waiting for %s" % what)


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def processes(predicate):
    """PIDs whose first command-line word satisfies `predicate` (readable for every user's processes)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                first = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if first and predicate(os.path.basename(first)):
            found.append(int(entry))
    return found


def one_start(program):
    """Seconds from exec to the first painted frame, and the running process."""
    wait(lambda: not region_painted(), 20, "the screen to clear")
    started = time.monotonic()
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait(region_painted, 60, "the first frame of %s" % os.path.basename(program))
    return time.monotonic() - started, process


def mib(kib):
    return "%7.1f MiB" % (kib / 1024.0)


def line(what, value, reference_name, reference, show):
    ratio = value / reference if reference else float("nan")
    print("%-36s %s   vs %-22s %s   ratio %.2f" % (what, show(value), reference_name, show(reference),
                                                                   ratio), flush=True)


def main():
    starts = {"KELDRIX": [], "MinimalWindow": []}
    idle = {"KELDRIX": [], "MinimalWindow": []}
    for _ in range(RUNS):
        for name, program in (("KELDRIX", APP), ("MinimalWindow", REFERENCE)):
            seconds, process = one_start(program)
            starts[name].append(seconds)
            time.sleep(SETTLE)
            idle[name].append(rss_kib(process.pid))
            stop(process)

    # With a tunnel up: KELDRIX connects S1 over OpenVPN itself, driven by the walk through AT-SPI.
    _, app = one_start(APP)
    time.sleep(SETTLE)
    app_idle = rss_kib(app.pid)
    hosts = processes(lambda name: name == "keldrix-tunneld")
    host_idle = rss_kib(hosts[0]) if hosts else 0
    walker = walk.Walk(types.SimpleNamespace(app_pid=app.pid, shots=tempfile.mkdtemp(prefix="kx-bench-"),
                                             app_log=None, steps=""))
    try:
        for step in ("start", "login", "list", "detail", "connect"):  # the splash is over by now
            getattr(walker, "step_" + step)()
    except walk.StepFailed as failure:
        stop(app)
        raise SystemExit("bench: KELDRIX did not connect: %s" % failure)
    time.sleep(SETTLE)
    app_connected = rss_kib(app.pid)
    extensions = processes(lambda name: name.endswith(".systemextension"))
    openvpns = processes(lambda name: name == "openvpn")
    extension = rss_kib(extensions[0]) if extensions else 0
    openvpn = rss_kib(openvpns[0]) if openvpns else 0
    host_connected = rss_kib(hosts[0]) if hosts else 0
    walker.disconnect()
    stop(app)

    median = statistics.median
    print("KELDRIX benchmark: medians of %d runs each, measured side by side in this run" % RUNS, flush=True)
    line("KELDRIX cold start to first frame", median(starts["KELDRIX"]), "MinimalWindow", median(starts["MinimalWindow"]),
         lambda s: "%7.0f ms " % (s * 1000))
    line("KELDRIX resident memory, idle", median(idle["KELDRIX"]), "MinimalWindow", median(idle["MinimalWindow"]), mib)
    line("KELDRIX resident memory, tunnel up", app_connected, "KELDRIX idle", app_idle, mib)
    line("extension, tunnel up", extension, "openvpn it drives", openvpn, mib)
    line("keldrix-tunneld, tunnel up", host_connected, "keldrix-tunneld idle", host_idle, mib)
    return 0


if __name__ == "__main__":
    sys.exit(main())
