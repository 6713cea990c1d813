#!/usr/bin/env python3
"""Checks the generated music catalogue in the build's bundle: every track is read by ffprobe as
a 30-second 44.1 kHz stereo MP3, every category has its cover, the bundle list names exactly the
bundle's categories after its two leading entries, and the database fragment the others."""
import argparse
import json
import os
import plistlib
import subprocess
import sys


def probe(ffprobe, path):
    out = subprocess.run([ffprobe, "-v", "error", "-show_entries",
                          "stream=codec_name,sample_rate,channels:format=duration", "-of", "json", path],
                         capture_output=True, text=True)
    if out.returncode != 0:
        return None
    j = json.loads(out.stdout)
    streams = j.get("streams", [])
    if len(streams) != 1:
        return None
    s = streams[0]
    return s.get("codec_name"), int(s.get("sample_rate", 0)), s.get("channels"), float(j["format"]["duration"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--ffprobe", default="ffprobe")
    args = parser.parse_args()
    with open(args.catalogue, encoding="utf-8") as f:
        listing = json.load(f)
    errors = []
    tracks_root = os.path.join(args.bundle, "content", "contents", "tracks")

    expected_bundle, expected_database = [], []
    for category in listing["categories"]:
        name = category["category"]
        record = {"category": name, "files": [t["file"] for t in category["tracks"]]}
        (expected_bundle if category["in"] == "bundle" else expected_database).append(record)
        folder = os.path.join(tracks_root, name)
        present = sorted(f for f in os.listdir(folder) if f.endswith(".mp3"))
        if present != sorted(record["files"]):
            errors.append(f"{name}: files on disk {present} differ from the list {record['files']}")
        if not os.path.isfile(os.path.join(folder, "cover.png")):
            errors.append(f"{name}: no cover.png")
        for file in record["files"]:
            got = probe(args.ffprobe, os.path.join(folder, file))
            if got is None:
                errors.append(f"{name}/{file}: ffprobe cannot read it")
                continue
            codec, rate, channels, duration = got
            if codec != "mp3" or rate != 44100 or channels != 2 or abs(duration - listing["seconds"]) > 0.1:
                errors.append(f"{name}/{file}: {codec} {rate} Hz {channels} ch {duration:.3f} s")

    with open(os.path.join(args.bundle, "sonvelle", "DefaultMusics.plist"), "rb") as f:
        plist = plistlib.load(f)
    tracks = plist.get("Tracks", [])
    if tracks[:2] != listing["leading"] or tracks[2:] != expected_bundle:
        errors.append(f"DefaultMusics Tracks differ: {tracks}")
    with open(os.path.join(args.bundle, "content", "database.d", "music.json"), encoding="utf-8") as f:
        fragment = json.load(f)
    if fragment.get("Tracks") != expected_database or fragment.get("BaseURL") != {"tracks": listing["base"]}:
        errors.append(f"database fragment differs: {fragment}")

    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
