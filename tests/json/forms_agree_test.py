"""ferrow-explain's three forms say the same notes and slips.

    python3 tests/json/forms_agree_test.py PROGRAM SCHEMA SARIF_VALIDATE

On each input of the table (a verdict with no witness, or a format error,
so that every note of the text is a note or a slip), the text, the JSON
document and the SARIF log are made from standard input, and what they say
at each place is gathered as (line, column, words):
- the text: each "<stdin>:L:C: note: ..." line, a record's text as written
  left out ("record 1 "1 1 3" WORDS" as "record 1 WORDS");
- the JSON: each note ("record R " before its message when it names one)
  and each slip;
- the SARIF: each result of the notes' rule and each related location of a
  format error's result.
The three must be equal, and hold what the table says each input must and
must not say. The JSON passes the schema and the SARIF log the reference
validator, as every case's do. Prints each failure and exits 1 when there
is any.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from validate import problems  # noqa: E402
from jsonschema import Draft202012Validator  # noqa: E402

program, schema_path, sarif_validate = sys.argv[1], sys.argv[2], sys.argv[3]
with open(schema_path) as f:
    validator = Draft202012Validator(json.load(f))
failures = []
logs = tempfile.TemporaryDirectory()

K_SMALL = "is k too small?"
TOO_MANY = "has the header an integer too many?"
MISSING = "is its letter missing on line 2?"
HEADER_SHORT = "is an integer of the header missing on line 1?"

# (name, input, words that some note must end with, words that none may).
CASES = [
    ("an integer too many in the header", b"4 4 1 2\n1 1 3 R\n", [TOO_MANY], [K_SMALL]),
    ("and more text after it", b"4 4 1 2\n1 1 3 R\n5 5\n", [TOO_MANY], [K_SMALL]),
    ("a UTF-8 letter, last", "4 4 1\n1 1 1 \u00e9\n".encode(), ["it stays on its start cell"], [K_SMALL]),
    ("a UTF-8 letter, then more", "4 4 1\n1 1 1 \u00e9 2 2\n".encode(), ["it stays on its start cell", K_SMALL], []),
    ("k too small", b"4 4 1\n1 1 1 R\n2 2 1 R\n", [K_SMALL], [TOO_MANY]),
    ("a letter missing", b"4 4 2\n1 1 3\n3 1 3 R\n", [MISSING], [K_SMALL]),
    ("an integer of the header missing", b"4 4\n1 1 3 R\n", [HEADER_SHORT], []),
    ("an integer for a letter", b"4 4 1\n1 1 1 12\n", ["does an integer stand where its letter should?"], []),
    ("an integer for a letter, broken", b"4 4 2\n1 1 3 12 R\n",
     ["does an integer stand where its letter should?"], []),
]

NOTE_LINE = re.compile(r'^<stdin>:(\d+):(\d+): note: (.*)$')
RECORD_TEXT = re.compile(r'^(record \d+) "(?:[^"\\]|\\.)*" (.*)$')


def run(args, data):
    return subprocess.run([program, *args], input=data, capture_output=True)


def said_by_text(data):
    got = run([], data)
    said = set()
    for line in (got.stdout + got.stderr).decode("utf-8", "replace").splitlines():
        m = NOTE_LINE.match(line)
        if not m:
            continue
        words = m.group(3)
        r = RECORD_TEXT.match(words)
        said.add((int(m.group(1)), int(m.group(2)), f"{r.group(1)} {r.group(2)}" if r else words))
    return said


def said_by_json(name, data):
    got = run(["--json"], data)
    document = json.loads(got.stdout)
    for p in problems(validator, got.stdout):
        failures.append(f"{name}: the JSON fails the schema: {p}")
    said = set()
    for n in document.get("notes", []):
        # A note of more input names its record in its message already.
        words = n["message"] if n["kind"] == "more-input" else f"record {n['record']} {n['message']}"
        said.add((n["place"]["line"], n["place"]["column"], words))
    for s in document.get("slips", []):
        said.add((s["place"]["line"], s["place"]["column"], s["message"]))
    return said


def sarif_words(text):
    # A SARIF message is a sentence: a full stop is added where none ends it.
    return text[:-1] if text.endswith(".") else text


def said_by_sarif(name, data):
    got = run(["--sarif"], data)
    # Validated all at once at the end: the validator takes seconds to start.
    with open(os.path.join(logs.name, f"{len(os.listdir(logs.name))}.sarif"), "wb") as f:
        f.write(got.stdout)
    log = json.loads(got.stdout)
    run_ = log["runs"][0]
    rules = run_["tool"]["driver"]["rules"]
    said = set()
    for r in run_["results"]:
        rule = rules[r["ruleIndex"]]["name"]
        if rule == "Note":
            region = r["locations"][0]["physicalLocation"]["region"]
            said.add((region["startLine"], region["startColumn"], sarif_words(r["message"]["text"])))
        elif rule == "Format":
            for rel in r.get("relatedLocations", []):
                region = rel["physicalLocation"]["region"]
                said.add((region["startLine"], region["startColumn"], sarif_words(rel["message"]["text"])))
    return said


for name, data, must, must_not in CASES:
    text, document, log = said_by_text(data), said_by_json(name, data), said_by_sarif(name, data)
    if text != document:
        failures.append(f"{name}: the text says {sorted(text - document)}, the JSON {sorted(document - text)}")
    if text != log:
        failures.append(f"{name}: the text says {sorted(text - log)}, the SARIF {sorted(log - text)}")
    for words in must:
        if not any(w.endswith(words) for _, _, w in text):
            failures.append(f"{name}: no note says {words!r}: {sorted(text)}")
    for words in must_not:
        if any(w.endswith(words) for _, _, w in text | document | log):
            failures.append(f"{name}: a note says {words!r}: {sorted(text | document | log)}")

paths = sorted(os.path.join(logs.name, p) for p in os.listdir(logs.name))
checked = subprocess.run([sarif_validate, *paths], capture_output=True)
if checked.returncode != 0:
    failures.append(f"a SARIF log fails the validator: {checked.stdout.decode()} {checked.stderr.decode()}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
