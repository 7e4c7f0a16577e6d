"""Times ferrow-explain on many files in one call.

    python3 bench/many.py BIN OUT RUNS LARGE...

1. 10,000 small instances (a few records each, seeded, written to
   OUT/small/) explained in one call, `ferrow-explain --brief FILE...`,
   against a shell loop that runs ferrow on each file.
2. The LARGE files explained in one call with --brief, every core at work,
   against the sum of `ferrow-explain FILE` run on each alone.
Each command is timed as a whole process, wall time, RUNS times; the
medians go to standard output as two Markdown tables.
"""
import os
import random
import statistics
import subprocess
import sys
import time

bin_dir, out_dir, runs, large = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
explain = os.path.join(bin_dir, "explain", "ferrow-explain")
ferrow = os.path.join(bin_dir, "checker", "ferrow")


def wall(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, **kwargs)
    return time.perf_counter() - start


def median_of(command, **kwargs):
    return statistics.median(wall(command, **kwargs) for _ in range(runs))


# 1. Small instances: grids up to 6 x 6 with up to 8 records of length 1 to
# 4, so that every verdict and rule turns up.
small = os.path.join(out_dir, "small")
os.makedirs(small, exist_ok=True)
rng = random.Random(16)
paths = []
for i in range(10000):
    path = os.path.join(small, f"{i:05}.txt")
    paths.append(path)
    if os.path.exists(path):
        continue
    n, m, k = rng.randint(1, 6), rng.randint(1, 6), rng.randint(0, 8)
    lines = [f"{n} {m} {k}"]
    for _ in range(k):
        lines.append(f"{rng.randint(1, n)} {rng.randint(1, m)} {rng.randint(1, 4)} {rng.choice('DURL')}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
listing = os.path.join(out_dir, "small.list")
with open(listing, "w") as f:
    f.write("\n".join(paths) + "\n")
one_call = median_of([explain, "--brief"] + paths)
loop = median_of(["sh", "-c", 'while read -r f; do "$0" < "$f"; done < "$1"', ferrow, listing])
print("| 10,000 small instances | ms |\n|---|---|")
print(f"| ferrow-explain --brief, one call | {one_call * 1000:.0f} |")
print(f"| a shell loop running ferrow on each | {loop * 1000:.0f} |")
print(f"| loop / one call | {loop / one_call:.1f} |\n")

# 2. Large instances, alone and all in one call.
singles = {path: median_of([explain, path]) for path in large}
together = median_of([explain, "--brief"] + large)
total = sum(singles.values())
print(f"| {len(large)} large instances | ms |\n|---|---|")
for path, t in singles.items():
    print(f"| ferrow-explain {os.path.basename(path)} alone | {t * 1000:.0f} |")
print(f"| the sum of the runs alone | {total * 1000:.0f} |")
print(f"| ferrow-explain --brief, all in one call on {os.cpu_count()} cores | {together * 1000:.0f} |")
print(f"| one call / sum | {together / total:.2f} |")
