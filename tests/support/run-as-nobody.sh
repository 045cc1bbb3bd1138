#!/usr/bin/env bash
# Runs some cases of a test program as the unprivileged user nobody, for what
# root cannot see (root lists and reads a file whatever its mode).
#   run-as-nobody.sh PROGRAM GTEST_FILTER
# The program is copied into a fresh folder nobody can reach, with a temporary
# folder of its own. Exit 77 (skipped) where no user can be changed to.
set -euo pipefail
program="$1"
filter="$2"
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: not root, so the cases ran as this user already"
  exit 77
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "skipped: no setpriv or no user nobody to run as"
  exit 77
fi
place="$(mktemp -d)"
trap 'rm -rf "$place"' EXIT
chmod 755 "$place"
cp "$program" "$place/"
mkdir -m 1777 "$place/tmp"
# A sanitizer's suppressions file may lie where nobody cannot read it.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]]; then
  cp "${BASH_REMATCH[1]}" "$place/lsan-suppressions.txt"
  export LSAN_OPTIONS="${LSAN_OPTIONS/${BASH_REMATCH[1]}/$place/lsan-suppressions.txt}"
fi
group="$(id -gn nobody)"
out="$place/out.txt"
status=0
setpriv --reuid=nobody --regid="$group" --clear-groups \
  env HOME="$place/tmp" TMPDIR="$place/tmp" XDG_RUNTIME_DIR="$place/tmp" \
  "$place/$(basename "$program")" --gtest_filter="$filter" >"$out" 2>&1 || status=$?
cat "$out"
# A filter that matched nothing, or cases that skipped themselves, prove nothing.
if grep -q "SKIPPED" "$out"; then echo "FAILED: cases skipped as nobody"; exit 1; fi
if ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$out"; then echo "FAILED: no case ran as nobody"; exit 1; fi
exit "$status"
