#!/bin/bash
# The speed figures of the README, measured here and now:
#   - throughput of the native zuver-aduz and of ZuverAduz.dll under Wine
#     (through build/win32/zrhost.exe, the same protocol) at host blocks of
#     32, 128, 512 and 4096 frames, in times real time: seconds of mono
#     44.1 kHz audio per CPU second (user + system) of the whole command;
#   - for the DLL, and the native tool beside it, the same from the
#     difference between a long and a short file, so that Wine's start-up
#     is left out;
#   - each step's share of one 512-frame chunk (the zr_bench steps), and
#     the time of a chunk of digital silence.
# On a machine shared with other work the times vary from run to run; the
# figures of one run are measured side by side, each the least CPU time of
# ZR_BENCH_RUNS runs (3).
#   scripts/bench.sh BUILD_ROOT WORKDIR
set -eu
root=$(cd "$1" && pwd) work=$2
native=$root/native/zuver-aduz
bench=$root/native/tests/zr_bench
zrhost=$root/win32/zrhost.exe dll=$root/win32/ZuverAduz.dll
wine_run=$(cd "$(dirname "$0")" && pwd)/wine-run
seconds=${ZR_BENCH_SECONDS:-120}
blocks="32 128 512 4096"
mkdir -p "$work"
cd "$work"

# Pink noise with a tone that comes and goes: learnt noise, gated and not.
sox -R -n -r 44100 -c 1 -b 32 -e floating-point long.wav synth "$seconds" pinknoise vol 0.2 \
  synth "$seconds" sine 440 amod 0.2 0.5 2>/dev/null ||
  sox -R -n -r 44100 -c 1 -b 32 -e floating-point long.wav synth "$seconds" pinknoise vol 0.2
sox -R -n -r 44100 -c 1 -b 32 -e floating-point short.wav synth 2 pinknoise vol 0.2

# cpu COMMAND...: its CPU seconds, user and system, children included
# (under Wine: the Wine processes the command waits for, too).  What the
# command prints is left in run.out.
cpu() {
  /usr/bin/time -o cpu.txt -f "%U %S" "$@" >run.out 2>run.log || { cat run.log >&2; return 1; }
  awk '{printf "%.3f", $1 + $2}' cpu.txt
}
# The CPU seconds zrhost.exe --cpu-time gave for its own process.
own() { tr -d '\r' <run.out | awk '/^cpu seconds/ {print $3}'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
# best COMMAND...: the least CPU time of a few runs, since other work on a
# shared machine only ever adds to it; for zrhost.exe (--cpu-time), also
# the least of its own process's ("whole own").
runs=${ZR_BENCH_RUNS:-3}
best() {
  local all="" alone="" t
  for ((r = 0; r < runs; r++)); do
    t=$(cpu "$@") || return 1
    all=$(least "$all" "$t")
    if grep -q '^cpu seconds' run.out; then alone=$(least "$alone" "$(own)"); fi
  done
  echo "$all $alone"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.0f", a / b; else print "-" }'; }

wine_ok=0
if [ -f "$zrhost" ] && [ -f "$dll" ] && "$wine_run" --probe "$root/win32" >/dev/null 2>&1; then wine_ok=1; fi

echo "Throughput in x real time (mono 44.1 kHz, $seconds s of audio, CPU time, best of $runs runs):"
printf "%-44s" "host block (frames)"
for b in $blocks; do printf "%8s" "$b"; done
echo
declare -A whole longer
difference() { awk -v l="$1" -v s="$2" 'BEGIN { printf "%.3f", l - s }'; }
for b in $blocks; do
  read -r whole[$b] _ < <(best "$native" denoise long.wav out.wav --block "$b")
  read -r short _ < <(best "$native" denoise short.wav out.wav --block "$b")
  longer[native $b]=$(difference "${whole[$b]}" "$short")
  if [ $wine_ok = 1 ]; then
    read -r wl wlo < <(best "$wine_run" "$zrhost" denoise "$dll" long.wav out.raw --block "$b" --cpu-time)
    read -r ws wso < <(best "$wine_run" "$zrhost" denoise "$dll" short.wav out.raw --block "$b" --cpu-time)
    longer[dll $b]=$(difference "$wl" "$ws")
    longer[zrhost $b]=$(difference "$wlo" "$wso")
  fi
done
printf "%-44s" "zuver-aduz, whole command"
for b in $blocks; do printf "%8s" "$(ratio "$seconds" "${whole[$b]}")"; done
echo
printf "%-44s" "zuver-aduz, long minus short file"
for b in $blocks; do printf "%8s" "$(ratio $((seconds - 2)) "${longer[native $b]}")"; done
echo
if [ $wine_ok = 1 ]; then
  printf "%-44s" "ZuverAduz.dll, zrhost.exe alone, long-short"
  for b in $blocks; do printf "%8s" "$(ratio $((seconds - 2)) "${longer[zrhost $b]}")"; done
  echo
  printf "%-44s" "ZuverAduz.dll, all of Wine, long-short"
  for b in $blocks; do printf "%8s" "$(ratio $((seconds - 2)) "${longer[dll $b]}")"; done
  echo
  for who in zrhost dll; do
    printf "%-44s" "DLL time / native time ($([ $who = zrhost ] && echo "zrhost.exe alone" || echo "all of Wine"))"
    for b in $blocks; do
      printf "%8s" "$(awk -v d="${longer[$who $b]}" -v n="${longer[native $b]}" 'BEGIN { printf "%.2f", d / n }')"
    done
    echo
  done
else
  echo "ZuverAduz.dll: not measured (no build/win32, or Wine does not run here)"
fi

echo
echo "Share of each step of a 512-frame chunk (each step alone, least CPU time of ten runs):"
"$bench" --benchmark_filter='BM_ChunkStep|BM_ChunkForReadout' --benchmark_repetitions=10 \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >steps.csv
awk -F, '
  /^"BM_Chunk/ && !/_(mean|median|stddev|cv)"/ {
    name = $1; gsub(/"/, "", name); label = $8; gsub(/"/, "", label)
    if (name ~ /BM_ChunkForReadout\/silence:1/) { if (quiet == "" || $4 < quiet) quiet = $4 }
    else if (name ~ /BM_ChunkForReadout/) { if (chunk == "" || $4 < chunk) chunk = $4 }
    else {
      i = substr(name, index(name, "step:") + 5) + 1
      if (i > n) n = i; step[i] = label; if (t[i] == "" || $4 < t[i]) t[i] = $4
    }
  }
  END {
    for (i = 1; i <= n; i++) sum += t[i]
    for (i = 1; i <= n; i++) printf "  %-34s %6.2f us %5.1f %%\n", step[i], t[i] / 1000, 100 * t[i] / chunk
    printf "  %-34s %6.2f us %5.1f %%\n", "rest (split, bookkeeping)", (chunk - sum) / 1000, 100 * (chunk - sum) / chunk
    printf "  %-34s %6.2f us\n", "whole chunk", chunk / 1000
    printf "  %-34s %6.2f us\n", "whole chunk of digital silence", quiet / 1000
  }' steps.csv
echo "Fourier kernel variant chosen here: $("$bench" --benchmark_filter=BM_FourierKernelVariant --benchmark_min_time=0.01 2>/dev/null | awk '/FourierKernelVariant/ && !/ERROR/ {v = $NF} END {print v}')"
