#!/usr/bin/env python3
"""Speaks the missions' voice lines from their subtitle texts, one WAV per line.

    tools/voice_lines/voice_lines.py LINES.json OUT_DIR [--voice en-us] [--speed 160]

LINES.json maps a clip name to its text, or to a text and the caller's voice, either at its
top level or under "lines", for example
    {"lines": {"mission0_line0": {"voice": "en-us+f3", "text": "Hey, it's me. I need a driver."},
               "mission0_line1": "Meet me at the docks."}}
and the clips land as OUT_DIR/mission0_line0.wav, ready to be named in a scene as
"audio/voice/mission0_line0.wav" when OUT_DIR is assets/audio/voice. A line without its own
voice is spoken with --voice. Clips already newer than LINES.json are left as they are.

espeak-ng is started with an argument list (never through a shell) and the text is passed on
its standard input, so no subtitle can turn into a command or an option. Clip names are
plain file names: letters, digits, '_' and '-'.
"""
import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

NAME = re.compile(r"^[A-Za-z0-9_-]{1,64}$")
VOICE = re.compile(r"[A-Za-z0-9+_-]{1,32}")


def fail(message):
    print(f"voice_lines: {message}", file=sys.stderr)
    sys.exit(2)


def main():
    parser = argparse.ArgumentParser(description="Speak voice lines into WAV clips with espeak-ng.")
    parser.add_argument("lines", help="JSON object: clip name -> text")
    parser.add_argument("out_dir", help="folder for the WAV files")
    parser.add_argument("--voice", default="en-us", help="espeak-ng voice (default en-us)")
    parser.add_argument("--speed", type=int, default=160, help="words per minute (80..400)")
    args = parser.parse_args()

    if not VOICE.fullmatch(args.voice):
        fail(f"voice name {args.voice!r} is not a plain voice name")
    if not 80 <= args.speed <= 400:
        fail(f"speed {args.speed} is outside 80..400")
    try:
        with open(args.lines, encoding="utf-8") as f:
            lines = json.load(f)
    except OSError as e:
        fail(f"{args.lines}: cannot read: {e.strerror}")
    except json.JSONDecodeError as e:
        fail(f"{args.lines}: not JSON: {e.msg} at line {e.lineno}")
    if isinstance(lines, dict) and isinstance(lines.get("lines"), dict):
        lines = lines["lines"]
    if not isinstance(lines, dict):
        fail(f"{args.lines}: expected an object of clip name -> text")
    spoken = {}
    for name, line in lines.items():
        if not NAME.match(name):
            fail(f"{args.lines}: clip name {name!r} must be letters, digits, '_' or '-'")
        voice = args.voice
        if isinstance(line, dict):
            voice = line.get("voice", args.voice)
            line = line.get("text")
            if not isinstance(voice, str) or not VOICE.fullmatch(voice):
                fail(f"{args.lines}: clip {name!r}: voice {voice!r} is not a plain voice name")
        if not isinstance(line, str) or not line.strip():
            fail(f"{args.lines}: clip {name!r} needs a non-empty text")
        spoken[name] = (voice, line)

    out = Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    source_time = Path(args.lines).stat().st_mtime
    for name, (voice, text) in spoken.items():
        target = out / f"{name}.wav"
        if target.exists() and target.stat().st_mtime >= source_time:
            continue
        done = subprocess.run(
            ["espeak-ng", "-v", voice, "-s", str(args.speed), "-w", str(target), "--stdin"],
            input=text.encode("utf-8"), capture_output=True)
        if done.returncode != 0:
            fail(f"espeak-ng failed on {name!r}: {done.stderr.decode(errors='replace').strip()}")
        print(f"{target}")


if __name__ == "__main__":
    main()
