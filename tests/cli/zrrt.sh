#!/bin/bash
# zrrt, the outside host of the real-time audio layer, under Wine: it lists
# the wave device and the tests' ASIO drivers with their modes and channels,
# plays a test tone that ALSA's file plugin records, passes an ASIO
# driver's inputs through, and says clearly what failed when a driver,
# a mode or the DLL is wrong.
#   zrrt.sh WINE_RUN ZRRT DLL RTS_TESTS HOME WORKDIR
# HOME holds the .asoundrc whose file plugin writes HOME/played.raw.
set -u
wine_run=$1 zrrt=$2 dll=$3 rts_tests=$4 home=$5 work=$6
mkdir -p "$work"
export ZR_WINE_HOME=$home
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# run NAME EXPECTED_STATUS ARGS...: zrrt's output in $work/NAME.out.
run() {
  local name=$1 want=$2
  shift 2
  timeout 120 "$wine_run" "$zrrt" --dll "$dll" --batch "$@" > "$work/$name.out" 2>&1
  local rc=$?
  [ $rc -eq 77 ] && { cat "$work/$name.out"; exit 77; }
  tr -d '\r' < "$work/$name.out" > "$work/$name.txt"
  echo "--- zrrt $* (status $rc)"
  cat "$work/$name.txt"
  [ $rc -eq "$want" ] || fail "zrrt $*: status $rc, expected $want"
}
has() { grep -qF -- "$2" "$work/$1.txt" || fail "$1: no line with '$2'"; }

"$wine_run" "$rts_tests" --register-asio-drivers | tr -d '\r' | grep -qx registered || fail "test drivers not registered"

# The failing test driver makes the listing fail, after everything is listed.
run list 1 list
has list "Windows"
has list " 48.0 kHz, 16 bit, stereo, 480 frames"
has list " 44.1 kHz, 24 bit, quadro, 441 frames"
has list "    Right"
has list "ZR Test Driver"
has list " 48.0 kHz, 32 bit, 16 ch, 64 frames"
has list "  inputs: 16"
has list "    In 2 (32 bit, stride 4)"
has list "  cannot open: Audio operating error"
has list "zrrt: the module reported: Error: ASIOInit File: ZR/Rts/Asio Line: 185 Proc: ZR_Rts_Asio::init"
wave_mode=$(grep -A 100 '^[0-9]*: Windows$' "$work/list.txt" | grep -m1 ' 48.0 kHz, 16 bit, stereo' | sed 's/^ *\([0-9]*\):.*/\1/')
[ -n "$wave_mode" ] || fail "no 48 kHz 16-bit stereo wave mode listed"

# A test tone through the wave output, recorded: a 1 kHz sine of a quarter
# of full scale as 16-bit samples.
rm -f "$home/played.raw"
run tone 0 run Windows "${wave_mode:-0}" 1 --tone 1000
has tone "Left front (16 bit, stride 4)"
has tone ", 0 copies refused"
# 0.25 of full scale is 8192 in 16 bits (a float sample of 0.25 converts
# exactly); the sine's peak comes within a step or two of it.
peak=$(od -An -v -t d2 -w2 "$home/played.raw" 2>/dev/null |
  awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')
echo "recorded tone peak: $peak"
[ "$peak" -ge 8000 ] && [ "$peak" -le 8192 ] || fail "the recorded tone is not a quarter-scale sine (peak $peak)"

# Pass-through on the test driver: every output fed, nothing refused.
run through 0 run "ZR Test Driver" 0 0.5 --through
has through "outputs: 3"
has through ", 0 copies refused"

run nomode 1 run Windows 99 1
has nomode "zrrt: 'Windows' has no mode 99"
run nosystem 1 run "No Such System" 0 1
has nosystem "zrrt: no audio system 'No Such System'"
run nodll 1 --dll no-such-module.dll list
has nodll "zrrt: cannot load 'no-such-module.dll'"
run usage 2 run Windows 0

if [ $failures -eq 0 ]; then
  echo "zrrt: all checks passed"
else
  echo "zrrt: $failures checks failed"
  exit 1
fi
