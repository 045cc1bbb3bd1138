#!/usr/bin/env python3
"""Every CTest test carries exactly one of the labels, so that -L picks a kind of
test and nothing else (-L "unit|gui" runs no soak test)."""
import json
import subprocess
import sys

LABELS = {"unit", "gui", "soak", "e2e", "cli", "install", "valgrind"}


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    wrong = []
    for test in tests:
        labels = []
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        if len(labels) != 1 or labels[0] not in LABELS:
            wrong.append(f"{test['name']}: {labels}")
    if len(tests) < 100:
        print(f"only {len(tests)} tests listed; the listing is not the whole suite")
        return 1
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
