#!/usr/bin/python3
"""The application benchmark's measuring side (see app-bench.sh): runs as keldrix-demo on a virtual display
inside the development service and prints each measure beside its reference.

First paint: KELDRIX and the reference window (MinimalWindow) log the first paint of what they show (the splash
logo; the reference's line of text) in the debug category keldrix.theme.paint, which only this benchmark
enables; the line carries the process's own monotonic clock, so the time from exec to first paint is read from
inside the process. Both run on the same display with the same platform plugin, face and accessibility setting,
alternating, one fresh process each. The first run of each is printed apart (cold: nothing of it has run
before in this session) from the median of the others (warm).

Idle memory: 10 s after start, with KELDRIX showing its login screen and its tray icon registered, no web page
opened. RSS, PSS and USS come from /proc/<pid>/smaps_rollup. With a tunnel up: KELDRIX connects S1 over
OpenVPN itself, driven by the walk (tools/walk/walk.py) through the accessibility interface, and the measures
are taken once the connected status is shown. The root processes (the host this development service started,
the extension it started for this connection and that extension's own openvpn) are read by meter.py, which runs
as root beside this program.
"""

import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "walk"))
import walk  # noqa: E402  (the walk's AT-SPI driver)
import meter  # noqa: E402  (the root processes' meter, beside this file)

RUNS = max(2, int(os.environ.get("KX_BENCH_RUNS", "5")))
APP = os.environ["KELDRIX_APP"]
REFERENCE = os.environ["KX_BENCH_REFERENCE"]
FONT = os.environ["KX_BENCH_FONT"]
METER = os.environ["KX_BENCH_METER"]
IDLE_AFTER = 10.0
SETTLE = 5.0
PAINT = re.compile(r"^\s*(\d+(?:\.\d+)?) keldrix\.theme\.paint: first paint of (App_Full_Logo|the reference text)")


class Run:
    """One fresh process with its standard error read as it comes, and the first-paint line found in it."""

    def __init__(self, argv):
        environment = dict(os.environ, QT_LOGGING_RULES="keldrix.theme.paint.debug=true",
                           QT_MESSAGE_PATTERN="%{time boot} %{category}: %{message}")
        self.painted = threading.Event()
        self.paint_seconds = None
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=environment)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for raw in self.process.stderr:
            match = PAINT.match(raw.decode(errors="replace"))
            if match and not self.painted.is_set():
                self.paint_seconds = float(match.group(1)) - self.started
                self.painted.set()

    def first_paint(self, name):
        if not self.painted.wait(60):
            self.stop()
            raise SystemExit("bench: %s logged no first paint within 60 s" % name)
        if not 0 < self.paint_seconds < 60:
            raise SystemExit("bench: %s's first paint is %.3f s after its start; its clock is not this one's"
                             % (name, self.paint_seconds))
        return self.paint_seconds

    def wait_until(self, seconds_after_start):
        time.sleep(max(0.0, self.started + seconds_after_start - time.monotonic()))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def memory(pid):
    """RSS, PSS and USS in KiB, threads and mapped shared objects of a process of this user."""
    sizes = meter.memory(pid)
    with open("/proc/%d/maps" % pid) as maps:
        paths = {line.split()[-1] for line in maps if len(line.split()) >= 6}
    with open("/proc/%d/status" % pid) as status:
        threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
    return {"rss": sizes["rss"], "pss": sizes["pss"], "uss": sizes["uss"], "threads": threads,
            "objects": sum(1 for path in paths if ".so" in os.path.basename(path)),
            "web": any("WebEngine" in path for path in paths)}


def root_memory():
    """The root processes' memory, read by meter.py."""
    answer = os.path.join(METER, "answer")
    if os.path.exists(answer):
        os.unlink(answer)
    with open(os.path.join(METER, "ask"), "w") as ask:
        ask.write("measure\n")
    deadline = time.monotonic() + 10
    while not os.path.exists(answer):
        if time.monotonic() > deadline:
            raise SystemExit("bench: the root meter did not answer")
        time.sleep(0.05)
    with open(answer) as result:
        return json.load(result)


def idle_state(run):
    """What KELDRIX shows at its idle measure: the login screen and a registered tray icon."""
    walker = walk.Walk(types.SimpleNamespace(app_pid=run.process.pid, shots=tempfile.mkdtemp(prefix="kx-bench-"),
                                             app_log=None, steps=""))
    try:
        walker.step_start()
        walker.expect("the login screen's ID field", walk.text("ID"), ("text", "entry"), 10)
        login = True
    except (walk.StepFailed, SystemExit):
        login = False
    return login, walker.tray_icon_position() is not None


def load():
    with open("/proc/loadavg") as average:
        return " ".join(average.read().split()[:3])


def mib(kib):
    return "%7.1f MiB" % (kib / 1024.0)


def ms(seconds):
    return "%7.0f ms " % (seconds * 1000)


def line(what, value, reference_name, reference, show):
    ratio = value / reference if reference else float("nan")
    print("%-44s %s   vs %-26s %s   ratio %.2f" % (what, show(value), reference_name, show(reference), ratio),
          flush=True)


def memory_lines(what, measured, reference_name, reference):
    for key in ("rss", "pss", "uss"):
        line("%s %s" % (what, key.upper()), measured[key], reference_name, reference[key], mib)


def median_of(samples, key):
    return statistics.median(sample[key] for sample in samples)


def main():
    print("KELDRIX benchmark: %d CPUs, load average %s at the start (other work on the machine skews the figures)"
          % (os.cpu_count(), load()), flush=True)
    programs = (("KELDRIX", [APP]), ("MinimalWindow", [REFERENCE, FONT]))
    paints = {name: [] for name, _ in programs}
    idle = {name: [] for name, _ in programs}
    states = []
    for _ in range(RUNS):
        for name, argv in programs:
            run = Run(argv)
            paints[name].append(run.first_paint(name))
            run.wait_until(IDLE_AFTER)
            idle[name].append(memory(run.process.pid))
            if name == "KELDRIX":
                states.append(idle_state(run))
            run.stop()

    # With a tunnel up: KELDRIX connects S1 over OpenVPN itself, driven by the walk through AT-SPI.
    run = Run([APP])
    run.first_paint("KELDRIX")
    run.wait_until(IDLE_AFTER)
    app_idle = memory(run.process.pid)
    host_idle = root_memory().get("host")
    walker = walk.Walk(types.SimpleNamespace(app_pid=run.process.pid, shots=tempfile.mkdtemp(prefix="kx-bench-"),
                                             app_log=None, steps=""))
    try:
        for step in ("start", "login", "list", "detail", "connect"):  # the splash is over by now
            getattr(walker, "step_" + step)()
    except walk.StepFailed as failure:
        run.stop()
        raise SystemExit("bench: KELDRIX did not connect: %s" % failure)
    time.sleep(SETTLE)
    app_connected = memory(run.process.pid)
    connected = root_memory()
    walker.disconnect()
    run.stop()

    warm = slice(1, None)
    print("KELDRIX benchmark: first run of each (cold) and the median of the other %d (warm), side by side"
          % (RUNS - 1), flush=True)
    line("KELDRIX first paint, cold", paints["KELDRIX"][0], "MinimalWindow, cold", paints["MinimalWindow"][0], ms)
    line("KELDRIX first paint, warm", statistics.median(paints["KELDRIX"][warm]), "MinimalWindow, warm",
         statistics.median(paints["MinimalWindow"][warm]), ms)
    memory_lines("KELDRIX idle, cold", idle["KELDRIX"][0], "MinimalWindow, cold", idle["MinimalWindow"][0])
    memory_lines("KELDRIX idle, warm", {key: median_of(idle["KELDRIX"][warm], key) for key in ("rss", "pss", "uss")},
                 "MinimalWindow, warm", {key: median_of(idle["MinimalWindow"][warm], key)
                                         for key in ("rss", "pss", "uss")})
    print("KELDRIX idle: %d threads, %d shared objects (MinimalWindow %d, %d); web engine mapped in %d of %d runs; "
          "login screen shown in %d, tray icon registered in %d"
          % (median_of(idle["KELDRIX"], "threads"), median_of(idle["KELDRIX"], "objects"),
             median_of(idle["MinimalWindow"], "threads"), median_of(idle["MinimalWindow"], "objects"),
             sum(sample["web"] for sample in idle["KELDRIX"]), RUNS, sum(login for login, _ in states),
             sum(tray for _, tray in states)), flush=True)
    memory_lines("KELDRIX, tunnel up", app_connected, "KELDRIX idle", app_idle)
    if "extension" in connected and "openvpn" in connected:
        memory_lines("extension, tunnel up", connected["extension"], "its own openvpn", connected["openvpn"])
    else:
        print("bench: the meter found no extension or no openvpn of this run: %s" % sorted(connected), flush=True)
    if host_idle and "host" in connected:
        memory_lines("keldrix-tunneld, tunnel up", connected["host"], "keldrix-tunneld idle", host_idle)
    print("load average %s at the end" % load(), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
