#!/usr/bin/env python3
"""Writes the app's music, synthesised with ffmpeg's lavfi sources.

Two lists, two outputs:
- --tracks (store_tracks.json): the bundle's built-in tracks ("StoreTracks"). Each entry names its
  file (a seven-character prefix before the shown name, e.g. "snvl01_Morning Walk.m4a"), its length
  in seconds and its lavfi audio source.
- --catalogue (music_catalogue.json): the music catalogue. Writes the bundle's "DefaultMusics"
  list (the two leading entries, then the bundle's categories), the content mirror's tracks at
  contents/tracks/<category>/<file>.mp3 with each category's cover.png, and the mirror's database
  fragment (the database's categories and the base address). Every track is a tone pulsed at a
  tempo, both kept in the list, so tests can check what they hear.
Files newer than their list are kept; each is written under a private name and renamed into
place, so an interrupted run leaves no half-written file.
"""
import argparse
import concurrent.futures
import json
import os
import plistlib
import subprocess
import sys


def safe_name(name):
    return bool(name) and "/" not in name and "\0" not in name and name not in (".", "..")


def up_to_date(target, source):
    return os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source)


def write_atomically(target, data):
    partial = f"{target}.part-{os.getpid()}"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, target)


def run_ffmpeg(ffmpeg, arguments, target):
    """Runs ffmpeg writing to a private name, then renames it into place; None or an error text."""
    folder, name = os.path.split(target)
    partial = os.path.join(folder, f".part-{os.getpid()}-{name}")
    result = subprocess.run([ffmpeg, "-v", "error", "-y", *arguments, partial])
    if result.returncode != 0:
        if os.path.exists(partial):
            os.remove(partial)
        return f"ffmpeg failed for {target}"
    os.replace(partial, target)
    return None


def track_source(tone, tempo, seconds):
    """A tone with its fifth, struck on every beat and decaying until the next."""
    beat = 60.0 / tempo
    expression = (f"(0.40*sin(2*PI*{tone}*t)+0.12*sin(2*PI*{tone * 1.5}*t))"
                  f"*exp(-4*mod(t\\,{beat:.6f}))")
    return ["-f", "lavfi", "-i", f"aevalsrc=exprs={expression}:s=44100:c=stereo:d={seconds}",
            "-c:a", "libmp3lame", "-b:a", "96k", "-ar", "44100", "-ac", "2", "-f", "mp3"]


def cover_source(colours):
    first, second = colours
    return ["-f", "lavfi", "-i",
            f"gradients=s=580x480:c0={first}:c1={second}:x0=0:y0=0:x1=580:y1=480:nb_colors=2",
            "-frames:v", "1", "-f", "image2", "-c:v", "png"]


def category_record(category):
    return {"category": category["category"], "files": [t["file"] for t in category["tracks"]]}


def write_catalogue(catalogue_path, out, ffmpeg):
    with open(catalogue_path, encoding="utf-8") as f:
        listing = json.load(f)
    seconds = listing["seconds"]
    jobs = []
    for category in listing["categories"]:
        name = category["category"]
        if not safe_name(name) or category.get("in") not in ("bundle", "database"):
            sys.exit(f"music-content: refused category {name!r}")
        folder = os.path.join(out, "content", "contents", "tracks", name)
        os.makedirs(folder, exist_ok=True)
        cover = os.path.join(folder, "cover.png")
        if not up_to_date(cover, catalogue_path):
            jobs.append((cover_source(category["cover"]), cover))
        for track in category["tracks"]:
            if not safe_name(track["file"]) or not track["file"].endswith(".mp3"):
                sys.exit(f"music-content: refused track name {track['file']!r}")
            target = os.path.join(folder, track["file"])
            if not up_to_date(target, catalogue_path):
                jobs.append((track_source(track["tone"], track["tempo"], seconds), target))
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        for target in (t for _, t in jobs):
            print(f"music-content: writing {os.path.relpath(target, out)}", flush=True)
        failures = [e for e in pool.map(lambda job: run_ffmpeg(ffmpeg, *job), jobs) if e]
    if failures:
        sys.exit("music-content: " + "; ".join(failures))

    in_bundle = [category_record(c) for c in listing["categories"] if c["in"] == "bundle"]
    in_database = [category_record(c) for c in listing["categories"] if c["in"] == "database"]
    app_folder = os.path.join(out, "sonvelle")
    os.makedirs(app_folder, exist_ok=True)
    write_atomically(os.path.join(app_folder, "DefaultMusics.plist"),
                     plistlib.dumps({"Tracks": listing["leading"] + in_bundle}))
    fragments = os.path.join(out, "content", "database.d")
    os.makedirs(fragments, exist_ok=True)
    fragment = {"BaseURL": {"tracks": listing["base"]}, "Tracks": in_database}
    write_atomically(os.path.join(fragments, "music.json"),
                     json.dumps(fragment, indent=2, ensure_ascii=False).encode("utf-8"))


def write_store_tracks(tracks_path, out, ffmpeg):
    with open(tracks_path, encoding="utf-8") as f:
        listing = json.load(f)
    folder = listing.get("folder", "StoreTracks")
    if not safe_name(folder):
        sys.exit(f"music-content: refused folder name {folder!r}")
    out_dir = os.path.join(out, folder)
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
        command = [ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", track["source"],
                   "-t", str(track["seconds"]), "-c:a", "aac", "-b:a", "128k", "-f", "mp4", partial]
        result = subprocess.run(command)
        if result.returncode != 0:
            if os.path.exists(partial):
                os.remove(partial)
            sys.exit(f"music-content: ffmpeg failed for {name}")
        os.replace(partial, target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tracks", help="the built-in track list (JSON)")
    parser.add_argument("--catalogue", help="the music catalogue (JSON)")
    parser.add_argument("--out", required=True, help="the bundle folder")
    parser.add_argument("--ffmpeg", default="ffmpeg")
    args = parser.parse_args()
    if args.tracks:
        write_store_tracks(args.tracks, args.out, args.ffmpeg)
    if args.catalogue:
        write_catalogue(args.catalogue, args.out, args.ffmpeg)


if __name__ == "__main__":
    main()
