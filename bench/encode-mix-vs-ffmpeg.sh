#!/usr/bin/env bash
# The encoder (BGRA frames to H.264, 1080p30, 90 frames) and the audio mix (three looped tracks
# with fades, 60 s, AAC 48 kHz to 44.1 kHz stereo float) against the ffmpeg command line doing the
# same work. Three runs each, alternating; the last lines are the medians of our time over ffmpeg's.
# Run from the repository root: bench/encode-mix-vs-ffmpeg.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
BUILD="$BENCH_BUILD/encode-mix-vs-ffmpeg"
PRESET=${X264_PRESET:-veryfast}
CRF=${CRF:-20}
RUNS=3

bench_build encode_mix_vs_ffmpeg
bench_host
DRIVER="$BUILD/encode_mix_vs_ffmpeg"

RAW="$BUILD/frames-1080p-bgra.raw"
if [ ! -s "$RAW" ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v 90 -f rawvideo -pix_fmt bgra "$RAW.tmp"
  mv "$RAW.tmp" "$RAW"
fi
SONG="$BUILD/song-48k.m4a"
if [ ! -s "$SONG" ]; then
  ffmpeg -v error -y -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*550*t):s=48000:d=30" -c:a aac "$SONG.tmp.m4a"
  mv "$SONG.tmp.m4a" "$SONG"
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {print b - a}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

enc_ours=(); enc_theirs=(); mix_ours=(); mix_theirs=()
for i in $(seq "$RUNS"); do
  t0=$(now); "$DRIVER" encode "$RAW" 1920 1080 "$BUILD/ours.mp4" "$PRESET" "$CRF" >/dev/null; t1=$(now)
  enc_ours+=("$(elapsed "$t0" "$t1")")
  t0=$(now)
  ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i "$RAW" -c:v libx264 -preset "$PRESET" \
    -crf "$CRF" -pix_fmt yuv420p -movflags +faststart "$BUILD/theirs.mp4"
  t1=$(now)
  enc_theirs+=("$(elapsed "$t0" "$t1")")

  t0=$(now); "$DRIVER" mix "$SONG" 60 >/dev/null; t1=$(now)
  mix_ours+=("$(elapsed "$t0" "$t1")")
  t0=$(now)
  ffmpeg -v error -y -stream_loop -1 -i "$SONG" -stream_loop -1 -i "$SONG" -stream_loop -1 -i "$SONG" \
    -filter_complex "amix=inputs=3:duration=first,afade=t=in:d=3,afade=t=out:st=57:d=3" -t 60 -ar 44100 \
    -f f32le /dev/null
  t1=$(now)
  mix_theirs+=("$(elapsed "$t0" "$t1")")
  echo "run $i: encode ${enc_ours[-1]} s (ffmpeg ${enc_theirs[-1]} s), mix ${mix_ours[-1]} s (ffmpeg ${mix_theirs[-1]} s)"
done

ratio() { awk -v a="$(median "${!1}")" -v b="$(median "${!2}")" 'BEGIN {printf "%.3f", a / b}'; }
echo "frames: $(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=noprint_wrappers=1:nokey=1 "$BUILD/ours.mp4") (ffmpeg: $(ffprobe -v error -count_frames \
  -select_streams v:0 -show_entries stream=nb_read_frames -of default=noprint_wrappers=1:nokey=1 "$BUILD/theirs.mp4"))"
echo "encode_vs_ffmpeg_ratio=$(ratio 'enc_ours[@]' 'enc_theirs[@]')"
echo "mix_vs_ffmpeg_ratio=$(ratio 'mix_ours[@]' 'mix_theirs[@]')"
