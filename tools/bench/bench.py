#!/usr/bin/python3
"""The application benchmark's measuring side (see app-bench.sh): runs as keldrix-demo on a virtual display
inside the development service and prints each measure beside its reference.

Cold start to first painted frame: from starting the process to the first screenshot in which the window's
region (top left, 400x680, black before) shows anything; the same for KELDRIX and the reference window,
alternating, one fresh process each run. Resident memory is VmRSS from /proc, five seconds after the frame
(idle) or after the tunnel came up. The tunnel is brought up for KELDRIX's user by the connect driver (the
application's own connect code), so the extension, openvpn and keldrix-tunneld run as in a connection.
"""

import json
import os
import signal
import statistics
import subprocess
import sys
import time

from PIL import ImageGrab

DISPLAY = os.environ["DISPLAY"]
REGION = (0, 0, 400, 680)
RUNS = int(os.environ.get("KX_BENCH_RUNS", "5"))
APP = os.environ["KELDRIX_APP"]
REFERENCE = os.environ["KX_BENCH_REFERENCE"]
DRIVER = os.environ["KX_CONNECT_DRIVER"]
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

    # With a tunnel up: the application runs while its user's tunnel is connected.
    _, app = one_start(APP)
    time.sleep(SETTLE)
    app_idle = rss_kib(app.pid)
    hosts = processes(lambda name: name == "keldrix-tunneld")
    host_idle = rss_kib(hosts[0]) if hosts else 0
    driver = subprocess.Popen(
        [DRIVER, "--base-url", os.environ["KELDRIX_BASE_URL"], "--ca", os.environ["KELDRIX_CA_FILE"], "--sub-id", "S1",
         "--type", "ovpn", "--refresh-token", "dev-refresh-main", "--service-type", "static",
         "--bundle-id", "net.ZORVENTIAL.KELDRIXforMac"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    connected = False
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        text = driver.stdout.readline()
        if not text:
            break
        try:
            notice = json.loads(text)
        except ValueError:
            continue
        if notice.get("notice") == "Connect_VPN_Status" and notice.get("status") == "connected":
            connected = True
            break
    if not connected:
        stop(driver)
        stop(app)
        raise SystemExit("bench: the tunnel did not come up")
    time.sleep(SETTLE)
    app_connected = rss_kib(app.pid)
    extensions = processes(lambda name: name.endswith(".systemextension"))
    openvpns = processes(lambda name: name == "openvpn")
    extension = rss_kib(extensions[0]) if extensions else 0
    openvpn = rss_kib(openvpns[0]) if openvpns else 0
    host_connected = rss_kib(hosts[0]) if hosts else 0
    stop(driver)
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
