#!/usr/bin/env python3
"""Whole-process figures of the game in a window, which no in-process
benchmark shows: the processor time while level 72's pieces move, and the
time from launch to the first frame on the screen. Medians of --runs runs,
with the machine's load average.

    bench/window/window_figures.py moving build/default/vimbrel
    bench/window/window_figures.py start build/default/vimbrel          # a first run: fresh data folder
    bench/window/window_figures.py start-kept build/default/vimbrel     # a later run: window.json kept
    ... --env SDL_RENDER_DRIVER=opengl                                    # a renderer named

Needs a display (DISPLAY, an X server such as Xvfb) and a C compiler: the
frames shown are counted by present_probe.c, preloaded into the game.
"""
import argparse, os, statistics, struct, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
# Level 72: the man at (250, 309.5), then start; pieces move from 0.4 s of
# game time, the strike that decides comes at 2.2 s and the menu at 4.2 s.
SCRIPT = "300 tap 250 309.5\n400 tap 420 47\n"
MOVING_FROM, MOVING_TO = 0.8, 3.8


def probe_library(build):
    library = os.path.join(build, "present_probe.so")
    source = os.path.join(HERE, "present_probe.c")
    if not os.path.exists(library) or os.path.getmtime(library) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", source, "-o", library, "-ldl"], check=True)
    return library


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def presents(log):
    try:
        with open(log, "rb") as f:
            data = f.read(16)
    except FileNotFoundError:
        return 0, 0
    return struct.unpack("qq", data) if len(data) == 16 else (0, 0)


def one_run(args, library, env_extra):
    folder = tempfile.mkdtemp(prefix="vimbrel-figures-")
    try:
        log = os.path.join(folder, "present.log")
        game = [args.binary, "--data-dir", folder] + (["--resources", args.resources] if args.resources else [])
        env = dict(os.environ, **env_extra)
        if args.what == "start-kept":
            # A run before, ended as a player ends it, leaves window.json.
            subprocess.run(game + ["--frames", "30"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env.update(PRESENT_LOG=log, LD_PRELOAD=library)
        if args.what == "moving":
            script = os.path.join(folder, "play.script")
            with open(script, "w") as f:
                f.write(SCRIPT)
            game += ["--scene", "stages.level72", "--script", script]
        launched = time.monotonic_ns()
        process = subprocess.Popen(game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if args.what != "moving":
                deadline = time.monotonic() + 10
                while presents(log)[0] == 0 and time.monotonic() < deadline:
                    time.sleep(0.002)
                return ((presents(log)[1] - launched) / 1e6,)
            time.sleep(MOVING_FROM)
            c0, w0, n0 = cpu_seconds(process.pid), time.monotonic(), presents(log)[0]
            time.sleep(MOVING_TO - MOVING_FROM)
            c1, w1, n1 = cpu_seconds(process.pid), time.monotonic(), presents(log)[0]
            return 100 * (c1 - c0) / (w1 - w0), (n1 - n0) / (w1 - w0), 1000 * (c1 - c0) / max(1, n1 - n0)
        finally:
            process.kill()
            process.wait()
    finally:
        subprocess.run(["rm", "-rf", folder])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["moving", "start", "start-kept"])
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--resources")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the game")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("window_figures.py: no DISPLAY (start an X server, e.g. Xvfb :34, and set DISPLAY=:34)")
    env_extra = dict(item.split("=", 1) for item in args.env)
    library = probe_library(os.path.dirname(os.path.abspath(args.binary)))
    runs = [one_run(args, library, env_extra) for _ in range(args.runs)]
    load = open("/proc/loadavg").read().split()[0]
    if args.what == "moving":
        cpu = [r[0] for r in runs]
        print("process CPU while level 72 moves: median %.0f %% of a core (runs %s), %.0f frames/s, %.1f ms a frame; load %s"
              % (statistics.median(cpu), " ".join("%.0f" % c for c in cpu), statistics.median(r[1] for r in runs),
                 statistics.median(r[2] for r in runs), load))
    else:
        ms = [r[0] for r in runs]
        print("launch to the first frame (%s): median %.0f ms (runs %s); load %s"
              % (args.what, statistics.median(ms), " ".join("%.0f" % m for m in ms), load))


if __name__ == "__main__":
    main()
