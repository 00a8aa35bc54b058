#!/usr/bin/python3
"""The application benchmark's root side (see app-bench.sh): reads the memory of the processes that run as root
for bench.py, which runs as the demo user and may not read their memory maps.

It measures only this run's own processes: the keldrix-tunneld that this development service started (a child
of the nearest keldrix-devservice above this program), the extension that host started and the openvpn that
extension started. bench.py asks by writing the file `ask` into FOLDER; the answer, one JSON object by
process role, comes back in the file `answer`.

    meter.py FOLDER
"""

import json
import os
import sys
import time


def parent(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def program(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
        return os.path.basename(cmdline.read().split(b"\0")[0].decode(errors="replace"))


def children():
    """Every running process's children, by parent PID."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                found.setdefault(parent(int(entry)), []).append(int(entry))
            except (OSError, IndexError, ValueError):
                continue
    return found


def descendant(root, tree, predicate):
    """The first process below `root` (breadth first) whose program name satisfies `predicate`."""
    queue = list(tree.get(root, []))
    while queue:
        pid = queue.pop(0)
        try:
            if predicate(program(pid)):
                return pid
        except OSError:
            continue
        queue.extend(tree.get(pid, []))
    return None


def service():
    pid = os.getpid()
    while pid > 1:
        pid = parent(pid)
        if program(pid) == "keldrix-devservice":
            return pid
    raise SystemExit("meter: no keldrix-devservice above this program")


def memory(pid):
    """RSS, PSS and USS in KiB, from the process's own memory-map summary."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return {"pid": pid, "rss": fields.get("Rss", 0), "pss": fields.get("Pss", 0),
            "uss": fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)}


def measure(devservice):
    tree = children()
    host = descendant(devservice, tree, lambda name: name == "keldrix-tunneld")
    extension = descendant(host, tree, lambda name: name.endswith(".systemextension")) if host else None
    openvpn = descendant(extension, tree, lambda name: name == "openvpn") if extension else None
    answer = {}
    for role, pid in (("host", host), ("extension", extension), ("openvpn", openvpn)):
        if pid is not None:
            try:
                answer[role] = memory(pid)
            except OSError:
                pass
    return answer


def main():
    folder = sys.argv[1]
    devservice = service()
    ask = os.path.join(folder, "ask")
    while True:
        if os.path.exists(ask):
            os.unlink(ask)
            partial = os.path.join(folder, "answer.partial")
            with open(partial, "w") as out:
                json.dump(measure(devservice), out)
            os.chmod(partial, 0o644)
            os.rename(partial, os.path.join(folder, "answer"))
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
