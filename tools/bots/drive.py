#!/usr/bin/env python3
"""Writes the driving part of a chapter bot: steering and throttle that follow a route.

    tools/bots/drive.py ROUTE.json

The route file names the chapter ("level": the CurrentLevel to prepare, and any other "prefs"
KEY=VALUE), the script to start from ("base": its lines are kept as they are), the game
second the driving starts at ("start"), the step between two decisions ("step", seconds) and
its legs, in order:

  {"events": [...], "until": T}   lines to add as they are ("t" absolute, or "dt" after now);
                                  the next leg starts at T (or now)
  {"path": [[x, z], [x, z, speed], ...], "speed": S, "stop": true, "until_objective": N,
   "hold_within": R, "radius": R}
                                  drive along the path (world x, z; a third number slows the
                                  car to that speed, in units a second, as it comes to the
                                  point) at S; the leg ends within "radius" of the last point,
                                  or once the director's objective reaches N; "stop" slows down
                                  for the end; within "hold_within" of the end the stick is let go

The throttle: with "cap": M in the route file the stick is held at the speed wanted (a
"Vertical" value v caps the car at about 229 v units a second) and brakes only when the car
is M over it, which keeps the speed steady; otherwise it is base + gain * (wanted - speed),
braking at "brake" when "margin" over, from "throttle": [base, gain, margin, brake] of the
leg or the route (default [0.2, 0.15, 4, -0.3]).

Bots play their chapter in a city entered without the opening story, as the chapter test and
the career do: each step's run skips the story, pauses, restarts the level and plays the
script so far from the restarted city's load, and "start" and every time in the script count
from that load. The game program is build/citycall, or the one CITYCALL_GAME names.

It plays the game program headless to each step (the same seed, the script so far) and reads
where the player's vehicle is from the run report (position, heading, speed), then adds one
step of the "btn_Scissor" (steering) and "Vertical" (throttle and brake) axes, as a player's
stick would give them. A run is deterministic, so every step starts from the state the script
so far leads to. The whole script is written to "out"; a leg that gets stuck (no speed for a
few steps) writes what it has to "out".partial and stops.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = os.environ.get("CITYCALL_GAME", os.path.join(ROOT, "build", "citycall"))
# The restarted city loads about this many seconds into a run.
RESTART_LOAD = 7.0


def wrap(a):
    return (a + 180) % 360 - 180


def play(cfg, lines, seconds):
    """The run report of a headless run of `lines` to `seconds`."""
    d = tempfile.mkdtemp(prefix="citycall-drive-")
    try:
        prefs = ["CurrentLevel=%d" % cfg["level"]] + cfg.get("prefs", [])
        args = [GAME, "--data-dir", d]
        for p in prefs:
            args += ["--set-pref", p]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        script = os.path.join(d, "script.jsonl")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        restart = os.path.join(d, "restart.jsonl")
        with open(restart, "w") as f:
            f.write('{"t": 2.0, "click": "Story/StoryOverlay/SkipButton"}\n{"t": 4.0, "click": "HUD/PauseButton"}\n'
                    '{"t": 4.5, "click": "HUD/PauseScreen/Restart"}\n{"t": 4.5, "afterLoad": "GamePlay"}\n'
                    '{"t": 0, "play": "script.jsonl"}\n')
        report = os.path.join(d, "report.json")
        subprocess.run([GAME, "--headless", "--scene", "GamePlay", "--seconds", "%.4f" % (RESTART_LOAD + seconds), "--seed",
                        str(cfg.get("seed", 17)), "--script", restart, "--data-dir", d, "--report", report],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            return json.load(f)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def lookahead(path, pos, distance):
    """The point `distance` along the path from the point of it nearest `pos`, and that segment."""
    best = None
    for i in range(len(path) - 1):
        (ax, az), (bx, bz) = path[i][:2], path[i + 1][:2]
        dx, dz = bx - ax, bz - az
        u = max(0.0, min(1.0, ((pos[0] - ax) * dx + (pos[1] - az) * dz) / (dx * dx + dz * dz or 1e-9)))
        d = math.hypot(pos[0] - (ax + u * dx), pos[1] - (az + u * dz))
        if best is None or d < best[0]:
            best = (d, i, u)
    _, i, u = best
    x = path[i][0] + u * (path[i + 1][0] - path[i][0])
    z = path[i][1] + u * (path[i + 1][1] - path[i][1])
    j = i
    while j < len(path) - 1:
        seg = math.hypot(path[j + 1][0] - x, path[j + 1][1] - z)
        if seg >= distance:
            f = distance / seg if seg else 0
            return (x + f * (path[j + 1][0] - x), z + f * (path[j + 1][1] - z)), i
        distance -= seg
        x, z = path[j + 1][:2]
        j += 1
    return (x, z), i


def main():
    with open(sys.argv[1]) as f:
        cfg = json.load(f)
    with open(cfg["base"]) as f:
        lines = [l for l in f.read().splitlines() if l.strip()]
    step = cfg.get("step", 0.35)
    t = cfg["start"]
    axis = lambda name, value: json.dumps({"t": round(t, 3), "axis": name, "value": round(value, 3 if name == "Vertical" else 2)})
    for leg in cfg["legs"]:
        if "events" in leg:
            for e in leg["events"]:
                e = dict(e)
                if "t" not in e:
                    e["t"] = round(t + e.pop("dt", 0), 3)
                lines.append(json.dumps(e))
            t = max(t, leg.get("until", t))
            continue
        path, speed = leg["path"], leg["speed"]
        last_heading, stuck = None, 0
        while True:
            report = play(cfg, lines, t)
            player = report["player"]
            pos = (player["position"][0], player["position"][2])
            heading, v = player["heading"], player["speed"]
            objective = report["director"]["objective"]
            to_end = math.hypot(pos[0] - path[-1][0], pos[1] - path[-1][1])
            print("t=%.2f at (%.1f, %.1f) heading %.1f speed %.1f objective %d" % (t, pos[0], pos[1], heading, v, objective))
            if to_end < leg.get("radius", 4) or ("until_objective" in leg and objective >= leg["until_objective"]):
                break
            stuck = stuck + 1 if v < 0.5 else 0
            if stuck >= 6 and "until_objective" not in leg:
                with open(cfg["out"] + ".partial", "w") as f:
                    f.write("\n".join(lines) + "\n")
                sys.exit("stuck at t=%.2f" % t)
            # Steering: toward a point ahead on the path, damped by the turn already under way.
            target, seg = lookahead(path, pos, 4 + 0.6 * v)
            error = wrap(math.degrees(math.atan2(target[0] - pos[0], target[1] - pos[1])) - heading)
            rate = wrap(heading - last_heading) / step if last_heading is not None else 0.0
            last_heading = heading
            steer = max(-1.0, min(1.0, (error - 0.25 * rate) / 40))
            # Throttle: the leg's speed, less where the path asks, for a sharp turn and near the end.
            want = path[seg][2] if len(path[seg]) > 2 else speed
            if seg + 1 < len(path) and len(path[seg + 1]) > 2:
                nxt = path[seg + 1]
                want = min(want, nxt[2] + 0.25 * math.hypot(pos[0] - nxt[0], pos[1] - nxt[1]))
            if leg.get("stop"):
                want = min(speed, max(2, to_end * 0.5))
            want = min(want, max(4, speed * (1 - min(1, abs(error) / 60))))
            if cfg.get("cap"):
                # The throttle caps the car's speed (about 229 units a second at full stick): hold
                # the stick at the speed wanted, and brake only when well over it.
                throttle = round(max(0.01, min(1.0, want / 229.0)), 3)
                if v > want + cfg["cap"]:
                    throttle = -0.3
            else:
                base, gain, margin, brake = leg.get("throttle", cfg.get("throttle", [0.2, 0.15, 4, -0.3]))
                throttle = max(0.02, min(1.0, base + gain * (want - v)))
                if v > want + margin:
                    throttle = brake
            if to_end < leg.get("hold_within", 0):
                steer = throttle = 0.0
            lines += [axis("btn_Scissor", steer), axis("Vertical", throttle)]
            t += step
        lines += [axis("btn_Scissor", 0), axis("Vertical", 0)]
    with open(cfg["out"], "w") as f:
        f.write("\n".join(lines) + "\n")
    print("written to", cfg["out"], "up to t=%.2f" % t)


if __name__ == "__main__":
    main()
