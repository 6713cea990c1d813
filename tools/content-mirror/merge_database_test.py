#!/usr/bin/env python3
"""The catalogue merge: union of the fragments' keys; a key owned twice or a broken fragment fails."""
import json
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "merge_database.py")


def run(content):
    return subprocess.run([sys.executable, SCRIPT, content], capture_output=True, text=True)


def write(content, name, text):
    os.makedirs(os.path.join(content, "database.d"), exist_ok=True)
    with open(os.path.join(content, "database.d", name), "w") as f:
        f.write(text)


def main():
    with tempfile.TemporaryDirectory() as content:
        assert run(content).returncode == 0
        with open(os.path.join(content, "database.json")) as f:
            assert json.load(f) == {}
        write(content, "effects.json", '{"AI_Effect_URL": [{"Name": "Glow", "ServerURL": "./effects/glow.zip"}]}')
        write(content, "filters.json", '{"FilterURL": [{"URL": "./Filters/"}], "Filter": []}')
        assert run(content).returncode == 0
        with open(os.path.join(content, "database.json")) as f:
            assert sorted(json.load(f)) == ["AI_Effect_URL", "Filter", "FilterURL"]
        for name, text, message in [("twice.json", '{"Filter": 1}', "both"), ("broken.json", "{", "malformed"),
                                    ("list.json", "[1]", "not a JSON object")]:
            write(content, name, text)
            result = run(content)
            assert result.returncode != 0 and message in result.stderr, (name, result.stderr)
            os.remove(os.path.join(content, "database.d", name))
    print("ok")


if __name__ == "__main__":
    main()
