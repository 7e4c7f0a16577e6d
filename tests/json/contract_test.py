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
Prints each failure and exits 1 when there is any.
"""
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
    broken("version 2", lambda d: d.update(version=2)),
    broken("rule as a name alone", lambda d: d.update(rule="placement")),
    broken("rule number that is not the rule's", lambda d: d["rule"].update(number=2)),
    broken("a record number as a string", lambda d: d["records"][0].update(number="1")),
    broken("a record without its role", lambda d: d["records"][0].pop("role")),
    broken("a role outside the vocabulary", lambda d: d["records"][0].update(role="earlier")),
    broken("a raw byte as the letter", lambda d: d["records"][0].update(dir="\u00ff")),
    broken("a control character as the letter", lambda d: d["records"][0].update(dir="\u0001")),
    broken("two letters", lambda d: d["records"][0].update(dir="RR")),
    broken("a lone backslash as the letter", lambda d: d["records"][0].update(dir="\\")),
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
    broken("a crowded cell of five ends", lambda d: d.update(ends=5), crowded),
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
    broken("a problem with another rule's witness", lambda d: d["problems"][0].update(ends=6), every),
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
if not list(problems(validator, b'{"version": 1, "file": "\xff", "status": 0}')):
    failures.append("the validator accepts a byte beyond ASCII")


# 2. Every byte as a letter: "3 3 2", a record down through (2,2), then one
# from (2,1) with the letter: R meets (2,2); a letter that stays covers
# (2,1) twice; D, U and L leave the grid; whitespace leaves dir missing.
def unescape(text):
    out, i = bytearray(), 0
    while i < len(text):
        if text[i] == "\\":
            if text[i + 1] == "\\":
                out.append(0x5C)
                i += 2
            else:
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
        else:
            out.append(ord(text[i]))
            i += 1
    return bytes(out)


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
        if unescape(records[-1]["dir"]) != bytes([byte]):
            failures.append(f"{where}: dir {records[-1]['dir']!r} does not give the byte back")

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
        if status != 0 or unescape(records[-1]["text"]) != text:
            failures.append(f"{where}: status {status}, text {records[-1]['text']!r} for {text!r}")

for failure in failures:
    print(failure)
print(f"{len(faults)} broken documents, 256 letters, 5 kinds of whitespace: {len(failures)} failures")
sys.exit(1 if failures else 0)
