#!/bin/bash
# Behaviour of the zuver-aduz command line: results, output formats,
# presets, latency compensation, short files, channels, and one clear error
# line for every bad input without touching the input or leaving a partial
# output.
#   zuver_aduz_cli.sh ZUVER_ADUZ WORKDIR
set -u
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0 passes=0
pass() { echo "ok   $1"; passes=$((passes + 1)); }
bad() { echo "FAIL $1" >&2; failures=$((failures + 1)); }

sox -n -r 44100 -c 1 -b 16 noisy.wav synth 3 whitenoise vol 0.05 synth 3 sine mix 440 fade 0 3 0 2>/dev/null ||
  sox -n -r 44100 -c 1 -b 16 noisy.wav synth 3 whitenoise vol 0.05
sox -n -r 48000 -c 2 -b 24 stereo.wav synth 2 whitenoise vol 0.05
sox -n -r 44100 -c 1 -b 16 short.wav synth 0.05 whitenoise vol 0.05
sox -n -r 44100 -c 9 -b 16 nine.wav synth 0.1 whitenoise vol 0.05
printf 'not audio at all' > text.wav
before=$(md5sum noisy.wav)
rms() { sox "$1" -n "${@:2}" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
below() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { exit !(b < a * f) }'; }

# --- results -----------------------------------------------------------
"$tool" denoise noisy.wav out.wav 2> err.txt && [ ! -s err.txt ] && pass "denoise runs quietly" || bad "denoise runs quietly"
[ "$(soxi -s out.wav)" = "$(soxi -s noisy.wav)" ] && [ "$(soxi -r out.wav)" = 44100 ] && [ "$(soxi -b out.wav)" = 16 ] &&
  pass "output keeps length, rate and format" || bad "output keeps length, rate and format"
below "$(rms noisy.wav trim 0.2 1.0)" "$(rms out.wav trim 0.2 1.0)" 0.7 &&
  pass "learnt noise is reduced" || bad "learnt noise is reduced ($(rms noisy.wav) -> $(rms out.wav))"

"$tool" denoise noisy.wav a.wav --save-preset p.fxp && "$tool" denoise noisy.wav b.wav --preset p.fxp &&
  cmp -s a.wav b.wav && pass "preset reproduces the learnt result" || bad "preset reproduces the learnt result"
[ "$(head -c 4 p.fxp)" = CcnK ] && [ "$(stat -c %s p.fxp)" = $((60 + 2060)) ] &&
  pass "preset is an fxp chunk program" || bad "preset is an fxp chunk program"
"$tool" denoise noisy.wav c.wav --preset p.fxp --level 0.8 && ! cmp -s b.wav c.wav &&
  pass "--level overrides the preset's level" || bad "--level overrides the preset's level"
"$tool" denoise noisy.wav c2.wav --preset p.fxp --level 0.8 --save-preset p8.fxp &&
  "$tool" denoise noisy.wav c3.wav --preset p8.fxp && cmp -s c.wav c3.wav &&
  pass "a preset saved with --level keeps that level" || bad "a preset saved with --level keeps that level"

"$tool" denoise stereo.wav st.wav --learn 0:1 && [ "$(soxi -c st.wav)" = 2 ] && [ "$(soxi -r st.wav)" = 48000 ] &&
  pass "stereo keeps its channels" || bad "stereo keeps its channels"

# The file is rendered a stretch at a time (65536 frames): a piped input,
# which cannot be read twice and is kept whole, gives the same result, and
# each channel of a stereo file is what that channel alone gives.
cat noisy.wav | "$tool" denoise /dev/stdin piped.wav && cmp -s out.wav piped.wav &&
  pass "a piped input gives the file's result" || bad "a piped input gives the file's result"
sox stereo.wav left.wav remix 1 && "$tool" denoise left.wav left-out.wav --learn 0:1 &&
  [ "$(sox st.wav -t s32 - remix 1 | md5sum)" = "$(sox left-out.wav -t s32 - | md5sum)" ] &&
  pass "a channel of a stereo file is rendered as that channel alone" ||
  bad "a channel of a stereo file is rendered as that channel alone"

# The output's format follows its extension, keeping the input's sample
# width where it can; --format wins over the extension.
magic() { head -c 4 "$1"; }
ogg=yes
"$tool" denoise short.wav probe.ogg 2>&1 | grep -q 'cannot write Ogg' && ogg=
while read -r name expected bits options; do
  [ "$name" = o.ogg ] && [ -z "$ogg" ] && { echo "skip $name: this libsndfile has no Ogg Vorbis"; continue; }
  [ "$options" = - ] && options=
  # shellcheck disable=SC2086
  if "$tool" denoise noisy.wav "$name" $options 2> err.txt && [ "$(magic "$name")" = "$expected" ] &&
    { [ "$bits" = - ] || [ "$(soxi -b "$name")" = "$bits" ]; } && [ "$(soxi -s "$name")" = 132300 ]; then
    pass "$name $options is $expected"
  else
    bad "$name $options is $expected (got '$(magic "$name" 2>/dev/null)'): $(cat err.txt)"
  fi
done <<'CASES'
o.flac     fLaC 16 -
O.FLAC     fLaC 16 -
o.aiff     FORM 16 -
o.aif      FORM 16 -
o.ogg      OggS -  -
flac.wav   fLaC 16 --format flac
wav.flac   RIFF 16 --format wav
CASES
sox -n -r 44100 -c 1 -b 32 -e floating-point float.wav synth 0.5 whitenoise vol 0.05
"$tool" denoise float.wav float.flac 2>/dev/null && [ "$(soxi -b float.flac)" = 24 ] &&
  pass "float input into FLAC becomes 24-bit" || bad "float input into FLAC becomes 24-bit"

python3 - <<'PY'
import struct
# impulse.wav: 1.5 s of silence with one 0.5 impulse at frame 50000 (float);
# tail.wav: 2000 frames of silence ending in a 0.5 impulse.
def wav(name, n, at):
    data = bytearray(struct.pack('<%df' % n, *([0.0] * n)))
    struct.pack_into('<f', data, 4 * at, 0.5)
    hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 3, 1, 44100, 44100 * 4, 4, 32)
    open(name, 'wb').write(hdr + b'data' + struct.pack('<I', len(data)) + bytes(data))
wav('impulse.wav', 66150, 50000)
wav('tail.wav', 2000, 1999)
PY
peak() { python3 -c "
import struct,sys
d=open('$1','rb').read(); v=struct.unpack('<%df'%(len(d)//4),d)
i=max(range(len(v)),key=lambda k:abs(v[k])); print(i, round(v[i],5), len(v))" 2>/dev/null; }
"$tool" denoise impulse.wav comp.raw --learn 0:1 --format raw --block 441 &&
  [ "$(peak comp.raw)" = "50000 0.5 66150" ] && pass "latency compensated" || bad "latency compensated ($(peak comp.raw))"
"$tool" denoise impulse.wav raw.raw --learn 0:1 --no-latency-compensation &&
  [ "$(peak raw.raw)" = "50511 0.5 66661" ] && pass "raw host view delays by 511" || bad "raw host view ($(peak raw.raw))"
"$tool" denoise tail.wav tail.raw --learn 0:0.04 --no-latency-compensation &&
  [ "$(peak tail.raw)" = "2510 0.5 2511" ] && pass "raw host view keeps the last sample" ||
  bad "raw host view keeps the last sample ($(peak tail.raw))"
"$tool" denoise comp.raw again.raw --learn 0:1 && [ "$(peak again.raw)" = "50000 0.5 66150" ] &&
  pass "a .raw input is read as 32-bit float" || bad "a .raw input is read as 32-bit float ($(peak again.raw))"

# A file shorter than the learn span learns from what there is, and says so.
"$tool" denoise short.wav short-out.wav 2> err.txt && [ "$(wc -l < err.txt)" = 1 ] &&
  grep -q '^zuver-aduz: warning: .*shorter than the learn span' err.txt &&
  [ "$(soxi -s short-out.wav)" = "$(soxi -s short.wav)" ] && below "$(rms short.wav)" "$(rms short-out.wav)" 0.5 &&
  pass "short file learns from all of it: $(cat err.txt)" || bad "short file learns from all of it: $(cat err.txt)"
"$tool" denoise noisy.wav partly.wav --learn 2:9 2> err.txt && grep -q 'warning' err.txt &&
  pass "learn span past the end is cut to the file" || bad "learn span past the end is cut to the file: $(cat err.txt)"
SECONDS=0
"$tool" denoise short.wav endless.wav --learn-seconds 1e300 2> /dev/null && [ $SECONDS -lt 10 ] &&
  [ "$(soxi -s endless.wav)" = "$(soxi -s short.wav)" ] &&
  pass "a learn length far past the file is bounded" || bad "a learn length far past the file is bounded"

# The output is written under a temporary name until it is done: an input
# that has such a name stays as it was.
cp noisy.wav o.wav.part
"$tool" denoise o.wav.part o.wav && cmp -s noisy.wav o.wav.part && [ "$(soxi -s o.wav)" = 132300 ] &&
  pass "an input named like the temporary output stays" || bad "an input named like the temporary output stays"
rm -f o.wav.part

# --- bad input -----------------------------------------------------------
# Each case must fail with one line saying what and why, in the tool's own
# words, leaving the input, an existing output and a fresh name untouched.
python3 - <<'PY'
import struct
def fxp(pid, chunk):
    h = b'CcnK' + struct.pack('>I', 52 + len(chunk)) + b'FPCh' + struct.pack('>IIII', 1, pid, 1, 1) + b'x'.ljust(28, b'\0')
    return h + struct.pack('>I', len(chunk)) + chunk
def state(thresholds=(), on=1, level=struct.pack('<f', 0.0)):
    t = list(thresholds) + [100] * (513 - len(thresholds))
    return struct.pack('<513i', *t) + struct.pack('<i', on) + level
zuver = 942750006
good = fxp(zuver, state())
presets = {
    'other': fxp(1234, state()), 'size': fxp(zuver, b'\0' * 100), 'short': b'CcnK',
    'cut': good[:1000], 'long': good + b'\0' * 8,
    'nan': fxp(zuver, state(level=struct.pack('<f', float('nan')))),
    'inf': fxp(zuver, state(level=struct.pack('<f', float('inf')))),
    'loud': fxp(zuver, state(level=struct.pack('<f', 1.5))),
    'below': fxp(zuver, state(level=struct.pack('<f', -0.1))),
    'state2': fxp(zuver, state(on=2)), 'stateneg': fxp(zuver, state(on=-1)),
    'negative': fxp(zuver, state(thresholds=[5, -7])),
}
for name, data in presets.items():
    open(name + '.fxp', 'wb').write(data)
open('odd.raw', 'wb').write(b'\0' * 1001)
PY
echo keep > exists.wav
keep=$(md5sum exists.wav)
mkdir -p pristine && cp noisy.wav exists.wav pristine/
: > empty.wav
mkdir -p folder
ln -s . here
mkfifo pipe.wav
libsndfile_words='System error|Format not recognised|Error :|unknown format|malformed'
expect_error() {
  local what=$1 why=$2; shift 2
  "$tool" "$@" > out.txt 2> err.txt
  local rc=$?
  if [ $rc -ne 0 ] && [ $rc -lt 128 ] && [ "$(wc -l < err.txt)" = 1 ] && grep -q '^zuver-aduz: ' err.txt &&
    grep -q -- "$why" err.txt && ! grep -Eq "$libsndfile_words" err.txt &&
    [ "$(md5sum noisy.wav)" = "$before" ] && [ "$(md5sum exists.wav)" = "$keep" ] && ! ls fresh* > /dev/null 2>&1 &&
    ! ls ./*.part > /dev/null 2>&1; then
    pass "$what: $(cat err.txt)"
  else
    bad "$what (exit $rc, expected '$why'): $(cat err.txt)"
    rm -f fresh* ./*.part
    cp pristine/noisy.wav pristine/exists.wav .  # so that the next cases see their files again
  fi
}
# what | words of the reason | arguments
while IFS='|' read -r what why args; do
  # shellcheck disable=SC2086
  expect_error "$what" "$why" $args
done <<'CASES'
output equal to input|overwrite the input|denoise noisy.wav noisy.wav
same file by another path|overwrite the input|denoise noisy.wav ./noisy.wav
saved preset is the input|overwrite the input|denoise noisy.wav exists.wav --save-preset noisy.wav
saved preset is the input by another path|overwrite the input|denoise noisy.wav exists.wav --save-preset here/noisy.wav
saved preset is the output|same file|denoise noisy.wav exists.wav --save-preset ./exists.wav
saved preset is the new output|same file|denoise noisy.wav fresh.wav --save-preset ./fresh.wav
output is the preset read|overwrite the preset|denoise noisy.wav p.fxp --preset p.fxp --format wav
unknown output extension|cannot tell the output format|denoise noisy.wav fresh.mp3
output without extension|cannot tell the output format|denoise noisy.wav fresh
unknown --format|unknown output format|denoise noisy.wav exists.wav --format mp3
format that cannot hold the audio|cannot hold|denoise nine.wav fresh.flac
output is a folder|it is a folder|denoise noisy.wav folder
output is a pipe|not a regular file|denoise noisy.wav pipe.wav
output folder missing|does not exist|denoise noisy.wav /nonexistent/dir/fresh.wav
output folder is a file|is not a folder|denoise noisy.wav noisy.wav/fresh.wav
saved preset's folder missing|does not exist|denoise noisy.wav fresh.wav --save-preset /nonexistent/p.fxp
missing input|No such file|denoise nothing.wav exists.wav
input is a folder|it is a folder|denoise folder exists.wav
empty input|empty|denoise empty.wav exists.wav
not audio|not a sound file|denoise text.wav exists.wav
raw input of an odd byte count|not a whole number|denoise odd.raw fresh.wav
rate for a file with a header|carries its own rate|denoise noisy.wav fresh.wav --rate 8000
learn span wholly after the file|starts after the end|denoise noisy.wav exists.wav --learn 3.5:9
learn span ending before it starts|end must come after|denoise noisy.wav exists.wav --learn 5:2
empty learn span|end must come after|denoise noisy.wav exists.wav --learn 2:2
learn span before the file|before the file's start|denoise noisy.wav exists.wav --learn -1:2
learn span without a colon|START:END|denoise noisy.wav exists.wav --learn 5
learn span not numbers|not a number|denoise noisy.wav exists.wav --learn a:b
learn length zero|positive|denoise noisy.wav exists.wav --learn-seconds 0
preset of another plug-in|another plug-in|denoise noisy.wav exists.wav --preset other.fxp
preset of the wrong size|wrong size|denoise noisy.wav exists.wav --preset size.fxp
preset of four bytes|not a VST preset|denoise noisy.wav exists.wav --preset short.fxp
preset cut short|truncated|denoise noisy.wav exists.wav --preset cut.fxp
preset with bytes after it|damaged|denoise noisy.wav exists.wav --preset long.fxp
preset with Level NaN|Level is NaN|denoise noisy.wav exists.wav --preset nan.fxp
preset with Level infinite|Level is inf|denoise noisy.wav exists.wav --preset inf.fxp
preset with Level above 1|Level is 1.5|denoise noisy.wav exists.wav --preset loud.fxp
preset with Level below 0|Level is -0.1|denoise noisy.wav exists.wav --preset below.fxp
preset with Level NaN and --level|Level is NaN|denoise noisy.wav exists.wav --preset nan.fxp --level 0.5
preset with State 2|State is 2|denoise noisy.wav exists.wav --preset state2.fxp
preset with State -1|State is -1|denoise noisy.wav exists.wav --preset stateneg.fxp
preset with a negative threshold|threshold 1 is -7|denoise noisy.wav exists.wav --preset negative.fxp
audio as preset|not a VST preset|denoise noisy.wav exists.wav --preset noisy.wav
missing preset|No such file|denoise noisy.wav exists.wav --preset none.fxp
folder as preset|it is a folder|denoise noisy.wav exists.wav --preset folder
level out of range|between 0 and 1|denoise noisy.wav exists.wav --level 1.5
level not a number|not a number|denoise noisy.wav exists.wav --level abc
level NaN|not a number|denoise noisy.wav exists.wav --level nan
block zero|whole number|denoise noisy.wav exists.wav --block 0
block fraction|whole number|denoise noisy.wav exists.wav --block 12.5
unknown option|unknown option|denoise noisy.wav exists.wav --volume 3
missing output|needs an input and an output|denoise noisy.wav
missing option value|missing value|denoise noisy.wav exists.wav --level
stereo preset|mono input|denoise stereo.wav exists.wav --save-preset s.fxp
CASES
[ ! -e s.fxp ] && pass "no preset saved by a failing run" || bad "a failing run saved a preset"

# The output is checked before the work: with one-frame host calls the
# work would take many seconds.
SECONDS=0
"$tool" denoise noisy.wav /nonexistent/fresh.wav --block 1 2> /dev/null
[ $? -eq 1 ] && [ $SECONDS -lt 4 ] && pass "a bad output fails before the work" ||
  bad "a bad output fails before the work (${SECONDS} s)"
"$tool" > /dev/null 2>&1; [ $? -eq 2 ] && pass "usage without a command" || bad "usage without a command"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
