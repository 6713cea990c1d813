#!/usr/bin/env bash
# A whole 3-minute 44.1 kHz stereo track rendered as the trim screen's first waveform (1125 x 200
# points at scale 2, logarithmic), start to completion, against the ffmpeg command line decoding
# the same file on one thread. Five runs each, alternating, for an MP3 and an AAC track; the last
# line is the MP3 median of our time over ffmpeg's.
# Run from the repository root: bench/waveform-vs-ffmpeg.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
BUILD="$BENCH_BUILD/waveform-vs-ffmpeg"
RUNS=5

bench_build waveform_vs_ffmpeg
bench_host
DRIVER="$BUILD/waveform_vs_ffmpeg"

SOURCE_EXPR="(0.5*sin(2*PI*220*t)+0.2*(random(0)-0.5))*(0.2+0.8*abs(sin(PI*t/4)))"
make_track() {  # name, codec arguments...
  local out="$BUILD/$1"; shift
  if [ ! -s "$out" ]; then
    ffmpeg -v error -y -f lavfi -i "aevalsrc=${SOURCE_EXPR}|${SOURCE_EXPR}:s=44100:d=180" "$@" "$out.tmp.${out##*.}"
    mv "$out.tmp.${out##*.}" "$out"
  fi
}
make_track track.mp3 -c:a libmp3lame -b:a 192k
make_track track.m4a -c:a aac -b:a 192k

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {print b - a}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

for kind in m4a mp3; do
  ours=(); theirs=()
  for i in $(seq "$RUNS"); do
    t0=$(now); "$DRIVER" "$BUILD/track.$kind" "$BUILD/waveform-$kind.png" >/dev/null; t1=$(now)
    ours+=("$(elapsed "$t0" "$t1")")
    t0=$(now); ffmpeg -v error -threads 1 -i "$BUILD/track.$kind" -f null -; t1=$(now)
    theirs+=("$(elapsed "$t0" "$t1")")
    echo "$kind run $i: waveform ${ours[-1]} s (ffmpeg ${theirs[-1]} s)"
  done
  ratio=$(awk -v a="$(median "${ours[@]}")" -v b="$(median "${theirs[@]}")" 'BEGIN {printf "%.3f", a / b}')
  echo "picture: $BUILD/waveform-$kind.png"
  echo "waveform_vs_ffmpeg_ratio_$kind=$ratio"
done
echo "waveform_vs_ffmpeg_ratio=$ratio"
