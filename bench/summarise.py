"""Turns bench/run's raw figures into results.md and scaling.dat.

    python3 bench/summarise.py RAW OUTDIR MACHINE RUNS [PREVIOUS]

RAW holds "NAME LABEL wall user sys faults peak_kb" lines, one per run, and
"NAME verdict V records R bytes B" lines; every figure quoted is a median.
The wall times are taken less the median wall time of starting /bin/true
the same way (the label "start"). PREVIOUS names the previous release,
when the label "previous" was timed.
"""
import statistics
import sys
from collections import defaultdict

raw, outdir, machine, runs = sys.argv[1:5]
previous_name = sys.argv[5] if len(sys.argv) > 5 else ""
runs_of = defaultdict(list)
info = {}
order = []
for line in open(raw):
    f = line.split()
    if f[1] == "verdict":
        info[f[0]] = {"verdict": f[2], "records": int(f[4]), "bytes": int(f[6])}
        continue
    name, label = f[0], f[1]
    if name not in order:
        order.append(name)
    runs_of[(name, label)].append([float(x) for x in f[2:7]])


WALL, USER, SYS, FAULTS, PEAK = range(5)


def median(name, label, i):
    values = [r[i] for r in runs_of.get((name, label), [])]
    if not values:
        return None
    if i == WALL and label != "start":
        return max(statistics.median(values) - median(name, "start", WALL), 0.0)
    return statistics.median(values)


def ms(x):
    return "" if x is None else f"{x * 1000:.0f}"


def ratio(a, b):
    return "" if a is None or b is None or b <= 0 else f"{a / b:.2f}"


rows, others, against_previous = [], [], []
for name in order:
    if name.startswith("scale-"):
        continue
    w = median(name, "ferrow", WALL)
    read = median(name, "read", WALL)
    floor = median(name, "floor", WALL)
    model = median(name, "model", WALL)
    nothp = median(name, "nothp", WALL)
    nothp_faults = median(name, "nothp", FAULTS)
    rows.append(
        f"| {name} | {info[name]['records']:,} | {info[name]['bytes'] / 1e6:.1f} "
        f"| {ms(w)} | {median(name, 'ferrow', USER) * 1000:.0f} | {median(name, 'ferrow', SYS) * 1000:.0f} "
        f"| {median(name, 'ferrow', FAULTS):,.0f} | {median(name, 'ferrow', PEAK) / 1024:.1f} "
        f"| {ms(read)} | {ratio(w, read)} | {ms(floor)} | {ratio(w, floor)} "
        f"| {info[name]['verdict']} |")
    others.append(
        f"| {name} | {ms(w)} "
        f"| {ms(nothp)} | {'' if nothp is None else f'{nothp_faults:,.0f}'} "
        f"| {ms(median(name, 'stream', WALL))} "
        f"| {ms(model)} | {'' if model is None else f'{model / w:.1f}'} |")
    p = median(name, "previous", WALL)
    if p is not None:
        against_previous.append(
            f"| {name} | {ms(w)} | {ms(p)} | {ratio(p, w)} "
            f"| {median(name, 'ferrow', USER) * 1000 + median(name, 'ferrow', SYS) * 1000:.0f} "
            f"| {median(name, 'previous', USER) * 1000 + median(name, 'previous', SYS) * 1000:.0f} "
            f"| {median(name, 'ferrow', FAULTS):,.0f} | {median(name, 'previous', FAULTS):,.0f} "
            f"| {median(name, 'ferrow', PEAK) / 1024:.1f} | {median(name, 'previous', PEAK) / 1024:.1f} |")

scaling = ["records ferrow_ms floor_ms stream_ms read_ms"]
scale_rows = []
for name in order:
    if not name.startswith("scale-"):
        continue
    r = info[name]["records"]
    f, fl, st, rd = (median(name, x, WALL) * 1000 for x in ("ferrow", "floor", "stream", "read"))
    scaling.append(f"{r} {f:.2f} {fl:.2f} {st:.2f} {rd:.2f}")
    scale_rows.append(f"| {r:,} | {f:.1f} | {rd:.1f} | {fl:.1f} | {st:.1f} |")


def against_ferrow(out, command, title, short):
    """A table of one command against ferrow on every workload it ran on: wall time, user + kernel time and peak, and their ratios."""
    out.write(f"{title}, against ferrow:\n\n"
              f"| workload | ferrow ms | {short} ms | {short} / ferrow | ferrow user + kernel ms "
              f"| {short} user + kernel ms | {short} / ferrow, user + kernel | ferrow peak MiB | {short} peak MiB "
              f"| {short} / ferrow peak |\n|---|---|---|---|---|---|---|---|---|---|\n")
    for name in order:
        e = median(name, command, WALL)
        if e is None:
            continue
        w = median(name, "ferrow", WALL)
        fc = median(name, "ferrow", USER) + median(name, "ferrow", SYS)
        ec = median(name, command, USER) + median(name, command, SYS)
        p, ep = median(name, "ferrow", PEAK) / 1024, median(name, command, PEAK) / 1024
        out.write(f"| {name} | {w * 1000:.0f} | {e * 1000:.0f} | {e / w:.2f} | {fc * 1000:.0f} | {ec * 1000:.0f} "
                  f"| {ec / fc if fc > 0 else float('nan'):.2f} | {p:.1f} | {ep:.1f} | {ep / p:.2f} |\n")
    out.write("\n")


with open(f"{outdir}/scaling.dat", "w") as out:
    out.write("\n".join(scaling) + "\n")
with open(f"{outdir}/results.md", "w") as out:
    out.write(f"Machine: {machine}. Medians of {runs} runs of each command, taken in turn.\n\n")
    out.write("| workload | records | input MB | ferrow ms | user ms | kernel ms | minor faults | peak MiB "
              "| read ms | ferrow / read | floor ms | ferrow / floor | verdict |\n")
    out.write("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
    out.write("\n".join(rows) + "\n\n")
    if against_previous:
        out.write(f"Against the previous release ({previous_name}), timed in turn with the rest:\n\n"
                  "| workload | ferrow ms | previous ms | previous / ferrow | ferrow user + kernel ms "
                  "| previous user + kernel ms | ferrow faults | previous faults | ferrow peak MiB "
                  "| previous peak MiB |\n|---|---|---|---|---|---|---|---|---|---|\n")
        out.write("\n".join(against_previous) + "\n\n")
    out.write("| workload | ferrow ms | no huge pages ms | no huge pages faults | stream floor ms "
              "| dense checker ms | dense / ferrow |\n|---|---|---|---|---|---|---|\n")
    out.write("\n".join(others) + "\n\n")
    against_ferrow(out, "explain", "ferrow-explain, the text form", "explain")
    against_ferrow(out, "json", "ferrow-explain --json", "json")
    against_ferrow(out, "page", "ferrow-explain --html, writing the page", "page")
    against_ferrow(out, "svg", "ferrow-explain --svg, writing the picture", "svg")
    out.write("ferrow-explain --all (at most 100 problems; `every`: --limit 100000) against ferrow:\n\n"
              "| workload | ferrow ms | --all ms | --all / ferrow | every ms | ferrow peak MiB | --all peak MiB "
              "| --all / ferrow peak |\n|---|---|---|---|---|---|---|---|\n")
    for name in order:
        a = median(name, "all", WALL)
        if a is None:
            continue
        w = median(name, "ferrow", WALL)
        every = median(name, "every", WALL)
        p, ap = median(name, "ferrow", PEAK) / 1024, median(name, "all", PEAK) / 1024
        shown = f"{every * 1000:.0f}" if every is not None else ""
        out.write(f"| {name} | {w * 1000:.0f} | {a * 1000:.0f} | {a / w:.2f} | {shown} | {p:.1f} | {ap:.1f} | {ap / p:.2f} |\n")
    out.write("\n")
    out.write("| records | ferrow ms | read ms | floor ms | stream floor ms |\n|---|---|---|---|---|\n")
    out.write("\n".join(scale_rows) + "\n")
