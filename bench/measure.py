"""Times whole processes, the commands of a workload in turn.

    python3 bench/measure.py RUNS NAME FILE LABEL=COMMAND...

Runs each COMMAND (split on spaces) under GNU time with FILE as its
standard input and its output thrown away, one run of each command after
the other, RUNS rounds, and prints one line per run: "NAME LABEL wall user
sys minor_faults peak_kb". User and kernel time, faults and peak are GNU
time's (/usr/bin/time -f '%U %S %R %M', the kernel's own accounting of the
finished process); the wall time is taken around it to the microsecond, as
GNU time gives it only to the hundredth of a second. Each round also runs
/bin/true the same way, as the command "start", so that the cost of
starting a process under GNU time from here can be taken off the others.
"""
import subprocess
import sys
import tempfile
import time

runs, name, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
commands = [["start", "/bin/true"]] + [arg.split("=", 1) for arg in sys.argv[4:]]
with tempfile.NamedTemporaryFile("r") as report:
    for _ in range(runs):
        for label, command in commands:
            with open(path, "rb") as stdin:
                start = time.perf_counter()
                subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%U %S %R %M"] + command.split(),
                               stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                wall = time.perf_counter() - start
            report.seek(0)
            user, sys_, faults, peak = report.read().split()[-4:]
            print(name, label, f"{wall:.6f}", user, sys_, faults, peak, flush=True)
