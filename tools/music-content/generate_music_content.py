#!/usr/bin/env python3
"""Writes the bundle's built-in music tracks, synthesised with ffmpeg's lavfi sources.

The track list is a data file (store_tracks.json): each entry names its file (a seven-character
prefix before the shown name, e.g. "snvl01_Morning Walk.m4a"), its length in seconds and its lavfi
audio source. Files already present are kept; each is written under a private name and renamed
into place, so an interrupted run leaves no half-written track.
"""
import argparse
import json
import os
import subprocess
import sys


def safe_name(name):
    return bool(name) and "/" not in name and "\0" not in name and name not in (".", "..")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tracks", required=True, help="the track list (JSON)")
    parser.add_argument("--out", required=True, help="the bundle folder")
    parser.add_argument("--ffmpeg", default="ffmpeg")
    args = parser.parse_args()

    with open(args.tracks, encoding="utf-8") as f:
        listing = json.load(f)
    folder = listing.get("folder", "StoreTracks")
    if not safe_name(folder):
        sys.exit(f"music-content: refused folder name {folder!r}")
    out_dir = os.path.join(args.out, folder)
    os.makedirs(out_dir, exist_ok=True)

    for track in listing["tracks"]:
        name = track["file"]
        if not safe_name(name) or len(os.path.splitext(name)[0]) < 8:
            sys.exit(f"music-content: refused track name {name!r} (a plain name with a seven-character prefix)")
        target = os.path.join(out_dir, name)
        if os.path.exists(target):
            continue
        print(f"music-content: writing {folder}/{name}", flush=True)
        partial = os.path.join(out_dir, f".part-{os.getpid()}-{name}")
        command = [args.ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", track["source"],
                   "-t", str(track["seconds"]), "-c:a", "aac", "-b:a", "128k", "-f", "mp4", partial]
        result = subprocess.run(command)
        if result.returncode != 0:
            if os.path.exists(partial):
                os.remove(partial)
            sys.exit(f"music-content: ffmpeg failed for {name}")
        os.replace(partial, target)


if __name__ == "__main__":
    main()
