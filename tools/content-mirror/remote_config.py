#!/usr/bin/env python3
"""Writes the mirror's remote configuration document from the app's built-in defaults, so the
offline app fetches and activates the same values a configuration server would send."""
import json
import os
import plistlib
import sys


def main(defaults_plist, out_json):
    with open(defaults_plist, "rb") as f:
        defaults = plistlib.load(f)
    if not isinstance(defaults, dict):
        sys.exit(f"{defaults_plist}: not a dictionary")
    with open(out_json + ".tmp", "w") as f:
        json.dump(defaults, f, indent=2, sort_keys=True)
        f.write("\n")
    os.replace(out_json + ".tmp", out_json)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
