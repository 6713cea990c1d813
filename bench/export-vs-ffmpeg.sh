#!/usr/bin/env bash
# Export of a 10 s 1080p30 clip with a tone through the pass-through compositor at the 1920x1080
# preset, against the ffmpeg command line doing the same transcode (same x264 preset and crf).
# Three runs each, alternating; the last line is the median of our time over ffmpeg's.
# Run from the repository root: bench/export-vs-ffmpeg.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
BUILD="$BENCH_BUILD/export-vs-ffmpeg"
PRESET=${X264_PRESET:-veryfast}
CRF=${CRF:-20}
RUNS=3

bench_build export_vs_ffmpeg
bench_host
DRIVER="$BUILD/export_vs_ffmpeg"

INPUT="$BUILD/input-1080p30-tone.mp4"
if [ ! -s "$INPUT" ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
    -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -g 60 -c:a aac -b:a 128k "$INPUT.tmp.mp4"
  mv "$INPUT.tmp.mp4" "$INPUT"
fi

now() { date +%s.%N; }
ours=()
theirs=()
for i in $(seq "$RUNS"); do
  t0=$(now)
  "$DRIVER" "$INPUT" "$BUILD/ours.mp4" "$PRESET" "$CRF" >/dev/null
  t1=$(now)
  ours+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')")
  rm -f "$BUILD/theirs.mp4"
  t0=$(now)
  ffmpeg -v error -y -i "$INPUT" -c:v libx264 -preset "$PRESET" -crf "$CRF" -pix_fmt yuv420p \
    -c:a aac -b:a 128k -ar 44100 -ac 2 -movflags +faststart "$BUILD/theirs.mp4"
  t1=$(now)
  theirs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')")
  echo "run $i: export ${ours[-1]} s, ffmpeg ${theirs[-1]} s"
done

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=noprint_wrappers=1:nokey=1 "$BUILD/ours.mp4")
echo "exported frames: $frames (ffmpeg: $(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of default=noprint_wrappers=1:nokey=1 "$BUILD/theirs.mp4"))"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratios=()
for i in $(seq 0 $((RUNS - 1))); do ratios+=("$(awk -v a="${ours[$i]}" -v b="${theirs[$i]}" 'BEGIN {print a / b}')"); done
echo "median export $(median "${ours[@]}") s, median ffmpeg $(median "${theirs[@]}") s (x264 $PRESET, crf $CRF)"
printf 'export_vs_ffmpeg_ratio=%.3f\n' "$(median "${ratios[@]}")"
