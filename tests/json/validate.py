"""Validates ferrow-explain's JSON documents against its schema.

    python3 tests/json/validate.py SCHEMA [FILE...]

Reads JSON Lines from each FILE, or from standard input when there is none:
every non-empty line must be one JSON document, in printable ASCII alone,
that the schema (draft 2020-12) accepts. Prints what is
wrong with each document that fails and exits 1; exits 0 when all pass.
"""
import json
import sys

from jsonschema import Draft202012Validator


def problems(validator, text):
    """What is wrong with each line of text, as (line number, message)."""
    for number, raw in enumerate(text.split(b"\n"), 1):
        if not raw:
            continue
        if any(b < 0x20 or b > 0x7E for b in raw):
            yield number, "a byte outside printable ASCII"
            continue
        line = raw.decode("ascii")
        try:
            document = json.loads(line)
        except json.JSONDecodeError as e:
            yield number, f"not JSON: {e}"
            continue
        for error in validator.iter_errors(document):
            where = "/".join(str(p) for p in error.absolute_path) or "(top)"
            yield number, f"{where}: {error.message[:300]}"


def main():
    with open(sys.argv[1]) as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    failed = False
    sources = sys.argv[2:] or ["-"]
    for source in sources:
        if source == "-":
            text = sys.stdin.buffer.read()
        else:
            with open(source, "rb") as f:
                text = f.read()
        for number, message in problems(validator, text):
            print(f"{source}:{number}: {message}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
