#!/bin/bash
# The DLL under Wine, driven by zrhost, and the native zuver-aduz must give
# bit-identical samples for the same input, learn span, level and host
# block size.
#   zrhost_matches_native.sh WINE_RUN ZRHOST DLL ZUVER_ADUZ WORKDIR
set -eu
wine_run=$1 zrhost=$2 dll=$3 native=$4 work=$5
mkdir -p "$work"
input="$work/noisy.wav"
# A reproducible noisy tone: 3 s at 44.1 kHz as 32-bit float.
sox -n -r 44100 -c 1 -b 32 -e floating-point "$input" synth 3 sine 440 synth 3 whitenoise amod 0.05 0.02 vol 0.3 2>/dev/null ||
  sox -n -r 44100 -c 1 -b 32 -e floating-point "$input" synth 3 whitenoise vol 0.05
[ -x "$native" ] || { echo "no native zuver-aduz at $native" >&2; exit 1; }
status=0
# compare NAME BLOCK LEVEL [OPTIONS...]: both denoise the input alike.
compare() {
  local name=$1 block=$2 level=$3
  shift 3
  "$native" denoise "$input" "$work/native-$name.raw" --learn 0.2:1.2 --level "$level" --block "$block" \
    --format raw "$@"
  set +e
  "$wine_run" "$zrhost" denoise "$dll" "$input" "$work/win-$name.raw" --learn 0.2:1.2 --level "$level" \
    --block "$block" "$@"
  local rc=$?
  set -e
  [ $rc -eq 77 ] && exit 77
  [ $rc -eq 0 ] || { echo "zrhost failed ($rc) at $name" >&2; exit 1; }
  if cmp -s "$work/native-$name.raw" "$work/win-$name.raw"; then
    echo "$name: identical"
  else
    echo "$name: DIFFERENT" >&2
    status=1
  fi
}
for block in 32 441 512 1300; do
  for level in 0 0.4; do
    compare "block $block level $level" "$block" "$level"
  done
done
# The plug-in's tail too.
compare "block 441 level 0.4 uncompensated" 441 0.4 --no-latency-compensation
[ "$(stat -c %s "$work/win-block 441 level 0.4 uncompensated.raw")" -eq $(( (132300 + 511) * 4 )) ] ||
  { echo "the uncompensated output is not the input's length plus 511" >&2; status=1; }
# --cpu-time adds the host process's own CPU seconds, and changes nothing else.
line=$("$wine_run" "$zrhost" denoise "$dll" "$input" "$work/win-cpu.raw" --learn 0.2:1.2 --level 0 --block 512 \
  --cpu-time | tr -d '\r' | grep '^cpu seconds' || true)
if [[ "$line" =~ ^cpu\ seconds\ ([0-9]+\.[0-9]{3})$ ]] && [ "${BASH_REMATCH[1]}" != 0.000 ]; then
  echo "--cpu-time: $line"
else
  echo "--cpu-time printed '$line'" >&2
  status=1
fi
cmp -s "$work/win-cpu.raw" "$work/win-block 512 level 0.raw" || { echo "--cpu-time changed the output" >&2; status=1; }
exit $status
