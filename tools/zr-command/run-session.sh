#!/bin/sh
# Runs a session transcript through zr-command and compares the output.
#   run-session.sh ZR_COMMAND SESSION
# The transcript's lines that start with "> " are the input (everything after
# the "> ", trailing blanks included); the whole transcript, without its
# comment lines ("#") and empty lines, is the expected output, ending with
# "exit N".  Addresses change from run to run, so every hexadecimal number of
# seven or more digits is compared as "0x?".
set -u
tool=$1
session=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n 's/^> //p' "$session" > "$work/input"
"$tool" "$work/input" > "$work/output" 2>&1
echo "exit $?" >> "$work/output"
sed -E 's/0x[0-9A-F]{7,}/0x?/g' "$work/output" > "$work/actual"
grep -v -e '^#' -e '^$' "$session" > "$work/expected"
diff -u "$work/expected" "$work/actual"
