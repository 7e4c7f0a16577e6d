"""ferrow-explain's JSON contract, checked with a real JSON Schema validator.

    python3 tests/json/contract_test.py PROGRAM SCHEMA

1. The schema is a valid draft 2020-12 schema, and it rejects documents
   that break the contract in the ways a slip in the program would: each
   case below is a good document with one fault.
2. Every byte from 0 to 255 as a record's letter: the program's document
   is printable ASCII, parses, validates, and gives the byte back in "dir"
   (a byte that cannot be a letter gives a format error document instead).
3. Each whitespace byte but the space (tab, line feed, VT, FF, CR) between a
   record's items: the document parses and gives the record's text back.
4. File names that are UTF-8 beyond ASCII, or no UTF-8 at all: "file" gives
   the exact path back, for one file, many, --all and a file that is missing.
5. The witness's records as the documents order them: a chain's records in
   forcing order, each step's record forcing the cell after the one before,
   and the chains pointing at them; rule 3's records one walk, each taken
   once, on parts of every shape two loops make.
6. A format error's "found": the input's bytes alone, a cut flagged apart.
The slips found looking back are checked in part 1 too: good documents of
an error and of a verdict, and each one fault away from them.
Prints each failure and exits 1 when there is any.
"""
import base64
import copy
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from validate import problems  # noqa: E402
from jsonschema import Draft202012Validator  # noqa: E402

program, schema_path = sys.argv[1], sys.argv[2]
with open(schema_path) as f:
    schema = json.load(f)
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema)
failures = []


def errors_of(document):
    return list(problems(validator, json.dumps(document).encode("ascii")))


def run(path):
    got = subprocess.run([program, "--json", path], capture_output=True)
    return got.returncode, got.stdout


# 1. Broken documents, each one fault away from a good one.
status, out = run(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "shared-inner-cell.txt"))
good = json.loads(out)
if errors_of(good):
    failures.append(f"the good document fails: {errors_of(good)}")


def broken(name, change, base=None):
    """A copy of a good document (`good` unless another is named), changed."""
    d = copy.deepcopy(good if base is None else base)
    change(d)
    return name, d


faults = [
    broken("no version", lambda d: d.pop("version")),
    broken("version 1", lambda d: d.update(version=1)),
    broken("the file as a plain string", lambda d: d.update(file="examples/x.txt")),
    broken("the file as both text and bytes", lambda d: d["file"].update(bytes="eA==")),
    broken("the file's bytes not base64", lambda d: d.update(file={"bytes": "x.txt"})),
    broken("rule as a name alone", lambda d: d.update(rule="placement")),
    broken("rule number that is not the rule's", lambda d: d["rule"].update(number=2)),
    broken("a rule name with a space", lambda d: d["rule"].update(name="forced ends")),
    broken("a record number as a string", lambda d: d["records"][0].update(number="1")),
    broken("a record without its role", lambda d: d["records"][0].pop("role")),
    broken("a role outside the vocabulary", lambda d: d["records"][0].update(role="earlier")),
    broken("a role spelt with an underscore", lambda d: d["records"][0].update(role="makes_inner")),
    broken("the records in the wrong order", lambda d: d["records"].reverse()),
    broken("a record's items loose in it", lambda d: d["records"][0].update(x=2)),
    broken("a record's place in a cell's keys",
           lambda d: d["records"][0].update(place={"row": 2, "col": 1, "offset": 6})),
    broken("a cell in a place's keys", lambda d: d.update(cell={"line": 2, "column": 3})),
    broken("a record's text as a string", lambda d: d["records"][0].update(written="2 1 5 R")),
    broken("a cut marker in place of its key",
           lambda d: d["records"][0].update(written={"text": "2 1 5 R", "cut": False})),
    broken("a raw byte as the letter", lambda d: d["records"][0]["items"].update(dir={"text": "\u00ff"})),
    broken("a letter of two bytes", lambda d: d["records"][0]["items"].update(dir={"bytes": "//8="})),
    broken("two letters", lambda d: d["records"][0]["items"].update(dir={"text": "RR"})),
    broken("a letter as a string", lambda d: d["records"][0]["items"].update(dir="R")),
    broken("one end cell", lambda d: d["records"][0]["end_cells"].pop()),
    broken("a record that meets without its cell", lambda d: d["records"][1].pop("cell")),
    broken("a null where a key does not apply", lambda d: d.update(summary=None)),
    broken("a cell counted from 0", lambda d: d["cell"].update(row=0)),
    broken("a count where cells are listed", lambda d: d.update(cells=3)),
    broken("a verdict Yes with a rule", lambda d: d.update(verdict="Yes")),
    broken("an unknown key", lambda d: d.update(forced=True)),
    broken("notes left out", lambda d: d.pop("notes")),
]
# A crowded cell's witness is the records of six ends: six records at most.
status, out = run(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "six-ends.txt"))
crowded = json.loads(out)
if errors_of(crowded):
    failures.append(f"the good rule-2 document fails: {errors_of(crowded)}")
faults += [
    broken("seven records for a crowded cell",
           lambda d: d["records"].extend(copy.deepcopy(d["records"][:2])), crowded),
    broken("a crowded cell of five ends", lambda d: d.update(end_count=5), crowded),
    broken("the count under the old key", lambda d: d.update(ends=d.pop("end_count")), crowded),
]
for name, document in faults:
    if not errors_of(document):
        failures.append(f"the schema accepts a document with {name}")
# The --all document, and the same faults in its problems.
got = subprocess.run([program, "--all", "--json",
                      os.path.join(os.path.dirname(__file__), "..", "cli", "explain", "all-placement.in")],
                     capture_output=True)
every = json.loads(got.stdout)
if errors_of(every):
    failures.append(f"the good --all document fails: {errors_of(every)}")


all_faults = [
    broken("a problem without its culprit", lambda d: d["problems"][0].pop("culprit"), every),
    broken("a culprit counted from 0", lambda d: d["problems"][0].update(culprit=0), every),
    broken("a problem without its records", lambda d: d["problems"][0].pop("records"), every),
    broken("a problem with another rule's witness", lambda d: d["problems"][0].update(end_count=6), every),
    broken("a problem with a verdict", lambda d: d["problems"][0].update(verdict="No"), every),
    broken("culprits left out", lambda d: d.pop("culprits"), every),
    broken("passes as a string", lambda d: d.update(passes="yes"), every),
    broken("a limit of 0", lambda d: d.update(limit=0), every),
    broken("notes beside the problems", lambda d: d.update(notes=[]), every),
]
faults += all_faults
for name, document in all_faults:
    if not errors_of(document):
        failures.append(f"the schema accepts a document with {name}")
# The slips found looking back, in an error document and in a verdict's.
cases = os.path.join(os.path.dirname(__file__), "..", "cli", "explain")
slipped = subprocess.run([program, "--json", os.path.join(cases, "slip-letter-missing.in")], capture_output=True)
missing = json.loads(slipped.stdout)
with open(os.path.join(cases, "slip-header-short.in"), "rb") as f:
    short = json.loads(subprocess.run([program, "--json"], stdin=f, capture_output=True).stdout)
with open(os.path.join(cases, "slip-header-long.in"), "rb") as f:
    long_ = json.loads(subprocess.run([program, "--json"], stdin=f, capture_output=True).stdout)
for name, document in [("letter missing", missing), ("header short", short), ("header long", long_)]:
    if "slips" not in document or errors_of(document):
        failures.append(f"the good document of a slip, {name}, fails or has none: {errors_of(document)}")
slip_faults = [
    broken("an empty list of slips", lambda d: d.update(slips=[]), missing),
    broken("a slip of no known kind", lambda d: d["slips"][0].update(kind="letter_missing"), missing),
    broken("a slip without the line of its letter", lambda d: d["slips"][0].pop("letter_line"), missing),
    broken("a slip's letter as a string", lambda d: d["slips"][0].update(letter="3"), missing),
    broken("a slip with the k of a short header", lambda d: d["slips"][0].update(k=1), missing),
    broken("an integer where none stands", lambda d: d["slips"][0].update(integer={"text": "12"}), missing),
    broken("slips inside the error", lambda d: d["error"].update(slips=d.pop("slips")), missing),
    broken("a short header's slip naming a record", lambda d: d["slips"][0].update(record=1), short),
    broken("a short header's slip without k", lambda d: d["slips"][0].pop("k"), short),
    broken("a slip without its message", lambda d: d["slips"][0].pop("message"), long_),
]
for name, document in slip_faults:
    if not errors_of(document):
        failures.append(f"the schema accepts a document with {name}")
if not list(problems(validator, b'{"version": 2, "file": {"text": "\xff"}, "status": 0}')):
    failures.append("the validator accepts a byte beyond ASCII")


# 2. Every byte as a letter: "3 3 2", a record down through (2,2), then one
# from (2,1) with the letter: R meets (2,2); a letter that stays covers
# (2,1) twice; D, U and L leave the grid; whitespace leaves dir missing.
def back(value):
    """The bytes a {"text"} or {"bytes"} object gives back."""
    return value["text"].encode("utf-8", "surrogatepass") if "text" in value else base64.b64decode(value["bytes"], validate=True)


with tempfile.TemporaryDirectory() as tmp:
    for byte in range(256):
        path = os.path.join(tmp, f"letter-{byte}.txt")
        with open(path, "wb") as f:
            f.write(b"3 3 2\n1 2 3 D\n2 1 3 " + bytes([byte]) + b"\n")
        status, out = run(path)
        where = f"letter {byte:#04x}"
        if out.count(b"\n") != 1 or not out.endswith(b"\n"):
            failures.append(f"{where}: not one line: {out[:200]!r}")
            continue
        for number, message in problems(validator, out):
            failures.append(f"{where}: {message}")
        document = json.loads(out) if all(0x20 <= b <= 0x7E for b in out[:-1]) else {}
        if bytes([byte]) in b" \t\n\v\f\r":
            if status != 1 or document.get("error", {}).get("item") != "dir":
                failures.append(f"{where}: expected a format error about dir, got status {status}")
            continue
        if bytes([byte]) in b"DUL":
            if status != 1 or document.get("error", {}).get("kind") != "format":
                failures.append(f"{where}: expected a format error, got status {status}")
            continue
        records = document.get("records", [])
        if status != 0 or not records:
            failures.append(f"{where}: expected a verdict with records, got status {status}")
            continue
        if back(records[-1]["items"]["dir"]) != bytes([byte]):
            failures.append(f"{where}: dir {records[-1]['items']['dir']!r} does not give the byte back")

# 3. The same clash, its second record's items apart by another whitespace
# byte each time: written as it stands in the input, the text would break
# the JSON string.
with tempfile.TemporaryDirectory() as tmp:
    for byte in b"\t\n\v\f\r":
        text = b"2" + bytes([byte]) + b"1" + bytes([byte, byte]) + b"3" + bytes([byte]) + b"R"
        path = os.path.join(tmp, f"between-{byte}.txt")
        with open(path, "wb") as f:
            f.write(b"3 3 2\n1 2 3 D\n" + text + b"\n")
        status, out = run(path)
        where = f"items apart by {byte:#04x}"
        try:
            records = json.loads(out)["records"]
        except (ValueError, KeyError) as e:
            failures.append(f"{where}: no document: {e}: {out[:300]!r}")
            continue
        for number, message in problems(validator, out):
            failures.append(f"{where}: {message}")
        if status != 0 or back(records[-1]["written"]) != text:
            failures.append(f"{where}: status {status}, text {records[-1]['written']!r} for {text!r}")


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


# 4. File names beyond ASCII: UTF-8, and bytes that are no UTF-8 (a name
# is bytes on Linux): each document's "file" gives the path back, byte for
# byte, whether one file, many (JSON Lines), --all, or a file not there.
shared = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "shared-inner-cell.txt")
with tempfile.TemporaryDirectory() as tmp:
    with open(shared, "rb") as f:
        instance = f.read()
    # UTF-8 of two, three and four bytes, quotes and a backslash; then
    # bytes that are no UTF-8: a lone byte, an overlong form, a surrogate,
    # beyond U+10FFFF, a character cut short; and base64's three tails.
    stems = ["donn\u00e9es".encode(), "\u20ac \U0001f600 \"quoted\\\"".encode(), b"bad-\xff-name",
             b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"cut-\xe2\x82", b"\xff", b"\xff\xfe", b"\xff\xfe\xfd"]
    names = [os.path.join(os.fsencode(tmp), stem + b".txt") for stem in stems]
    for name in names:
        with open(name, "wb") as f:
            f.write(instance)
    gone = os.path.join(tmp, "gone-\xe9.txt").encode("latin-1")
    runs = [[name] for name in names] + [names, [b"--all", names[2]], [gone]]
    for args in runs:
        got = subprocess.run([program.encode(), b"--json"] + args, capture_output=True)
        for number, message in problems(validator, got.stdout):
            failures.append(f"file names {args!r}: {message}")
        lines = [json.loads(line) for line in got.stdout.split(b"\n") if line]
        paths = [a for a in args if not a.startswith(b"--")]
        given = [back(d["file"]) for d in lines]
        if given != paths:
            failures.append(f"file names: {given!r} given back for {paths!r}")
        if [("text" in d["file"]) for d in lines] != [is_utf8(p) for p in paths]:
            failures.append(f"file names: {[d['file'] for d in lines]!r}: text for UTF-8 alone, bytes else")


# 5. The records in their order, and the chains pointing at them.
def walk_of(records):
    """The cells of one walk along the records in their order, taking each
    record from the cell the walk stands on to its other end; None when
    there is none from either end of the first record."""
    def cell(c):
        return (c["row"], c["col"])
    for start in (0, 1):
        at = cell(records[0]["end_cells"][start])
        cells = [at]
        for r in records:
            a, b = (cell(c) for c in r["end_cells"])
            if at not in (a, b):
                break
            at = b if at == a else a
            cells.append(at)
        else:
            return cells
    return None


def forced_ends(document, where):
    """The chains of a forced-ends document against its records."""
    records, chains = document["records"], document["chains"]
    listed = [k for c in chains for k in c["steps"]]
    if listed != list(range(len(listed))):
        failures.append(f"{where}: the chains' steps {listed} are not the records in turn")
        return
    if len(records) - len(listed) not in (0 if len(chains) == 2 else 1,):
        failures.append(f"{where}: {len(records)} records for chains of {len(listed)} steps")
    for c in chains:
        steps = [records[k] for k in c["steps"]]
        if [r["role"] for r in steps] != ["makes-inner"] + ["forces"] * (len(steps) - 1):
            failures.append(f"{where}: the {c['role']} chain's roles {[r['role'] for r in steps]}")
        for before, r in zip(steps, steps[1:]):
            ends = r["end_cells"]
            # Each forcing record has an end on the cell before and forces
            # its other end.
            if before["cell"] not in ends or r["cell"] not in ends or r["cell"] == before["cell"] and ends[0] != ends[1]:
                failures.append(f"{where}: record {r['number']} does not force on from record {before['number']}")
        if steps[-1]["cell"] != document["cell"]:
            failures.append(f"{where}: the {c['role']} chain does not end on the cell")
    if len(chains) == 1 and (records[-1]["role"] != "makes-inner" or records[-1]["cell"] != document["cell"]):
        failures.append(f"{where}: no record whose inner cell is occupied")


def balance(document, where):
    records = document["records"]
    numbers = [r["number"] for r in records]
    if len(set(numbers)) != len(numbers):
        failures.append(f"{where}: a record twice in {numbers}")
    if document["whole_group"]:
        if numbers != sorted(numbers):
            failures.append(f"{where}: the whole group's records {numbers} not in input order")
        return
    cells = walk_of(records)
    if cells is None:
        failures.append(f"{where}: the records {numbers} make no walk")
    elif {(c["row"], c["col"]) for c in document["cells"]} != set(cells):
        failures.append(f"{where}: the walk's cells are not the part's")
    if len(records) != len(document["cells"]) + 1:
        failures.append(f"{where}: {len(records)} records for {len(document['cells'])} cells")


def instance(rows, cols, records):
    return f"{rows} {cols} {len(records)}\n" + "".join(f"{x} {y} {n} {d}\n" for x, y, n, d in records)


def square(x, y):
    """Four length-2 records around the square of cells from (x, y)."""
    return [(x, y, 2, "R"), (x, y + 1, 2, "D"), (x + 1, y + 1, 2, "L"), (x + 1, y, 2, "U")]


def path(x, y, length):
    return [(x, c, 2, "R") for c in range(y, y + length)]


shapes = {
    # Two loops that share a cell.
    "figure eight": instance(3, 3, square(1, 1) + square(2, 2)),
    # Two loops joined by a path.
    "dumbbell": instance(1, 9, [(1, 1, 2, "R")] + path(1, 1, 7) + [(1, 7, 2, "R")]),
    "loops apart": instance(4, 9, square(1, 1) + path(2, 2, 5) + square(2, 7)),
    # A loop with a record twice: three paths between two cells.
    "ring": instance(2, 6, path(1, 1, 5) + [(1, 6, 2, "D")] + [(2, c, 2, "L") for c in range(6, 1, -1)]
                     + [(2, 1, 2, "U"), (2, 6, 2, "L")]),
    "theta": instance(3, 3, square(1, 1) + [(2, 1, 2, "D"), (3, 1, 2, "R"), (3, 2, 2, "U")]),
    "mesh": instance(4, 4, [(r, c, 2, "R") for r in range(1, 5) for c in range(1, 4)]
                     + [(r, c, 2, "D") for r in range(1, 4) for c in range(1, 5)]),
    "records twice": instance(1, 3, [(1, 1, 2, "R"), (1, 2, 2, "R"), (1, 1, 2, "R"), (1, 2, 2, "R")]),
    "a record that stays": instance(1, 3, [(1, 1, 2, "R"), (1, 2, 2, "R"), (1, 2, 2, "R"), (1, 3, 1, "x")]),
}
forced = {
    "forced-end-taken": open(os.path.join(os.path.dirname(shared), "forced-end-taken.txt")).read(),
    "a record that forces itself": "4 4 1\n1 1 3 r\n",
    "a long chain into an inner cell": instance(3, 9, [(1, 1, 3, "D")] + path(2, 1, 6) + [(1, 7, 3, "D")]),
    "chains from both sides": instance(3, 8, path(2, 1, 7) + [(1, 1, 3, "D"), (1, 8, 3, "D")]),
}
with tempfile.TemporaryDirectory() as tmp:
    for name, text in list(shapes.items()) + list(forced.items()):
        file = os.path.join(tmp, "case.txt")
        with open(file, "w") as f:
            f.write(text)
        for args in ([], ["--all"]):
            got = subprocess.run([program, "--json"] + args + [file], capture_output=True)
            for number, message in problems(validator, got.stdout):
                failures.append(f"{name} {args}: {message}")
            document = json.loads(got.stdout)
            witnesses = document["problems"] if args else [document]
            if not witnesses or witnesses[0].get("rule", {}).get("name") != ("balance" if name in shapes else "forced-ends"):
                failures.append(f"{name} {args}: not the rule looked for: {got.stdout[:200]!r}")
                continue
            for w in witnesses:
                {"balance": balance, "forced-ends": forced_ends}.get(w["rule"]["name"], lambda d, n: None)(w, f"{name} {args}")

# 6. A format error's found: the bytes alone, a cut apart.
with tempfile.TemporaryDirectory() as tmp:
    cases = [(b"3 3 1\n1 1 x\xffy R\n", (b"x\xffy", False)),
             (b"3 3 1\n1 1 " + b"9" * 200 + b" R\n", None),
             (b"3 3 1\n1 1 " + b"z" * 200 + b" R\n", None),
             (b"3 3 1\n1 2.5 2 R\n", (b"2.5", False)),
             (b"\xef\xbb\xbf3 3 0\n", (b"\xef\xbb\xbf", False))]
    for text, want in cases:
        file = os.path.join(tmp, "case.txt")
        with open(file, "wb") as f:
            f.write(text)
        status, out = run(file)
        for number, message in problems(validator, out):
            failures.append(f"found in {text[:30]!r}: {message}")
        error = json.loads(out).get("error")
        if error is None:
            failures.append(f"found in {text[:30]!r}: no format error: {out[:200]!r}")
            continue
        found = error["found"]
        got = back(found)
        if want is not None and (got, found.get("cut", False)) != want:
            failures.append(f"found in {text[:30]!r}: {found!r}, not {want!r}")
        if b'"' in got or b"..." in got:
            failures.append(f"found in {text[:30]!r}: quotes or a cut marker inside: {found!r}")
        if len(text) > 100 and not found.get("cut"):
            failures.append(f"found in {text[:30]!r}: a long token not flagged cut: {found!r}")

for failure in failures:
    print(failure)
print(f"{len(faults)} broken documents, 256 letters, 5 kinds of whitespace, file names, witness orders, found: {len(failures)} failures")
sys.exit(1 if failures else 0)
