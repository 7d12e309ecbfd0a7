#!/usr/bin/env python3
"""Writes the provisional level designs: every level simple but sound, and a
few that show each piece kind at work. The real designs replace it."""
import json
import os

TO_SELECT = [1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4,
             1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
             1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 5,
             4, 4, 5, 2, 1, 2, 2, 3, 4, 3, 4, 4, 3, 4, 2, 5, 4, 3]
KINDS = ["circle", "donut", "square", "wrecking", "spill", "triangle", "straight",
         "bounce", "piston", "box", "seesaw", "explosion", "man"]
FLOOR = 339.5  # the floor's top; a full-size man stands at his y + 30


def record(level, **pieces):
    r = {}
    for kind in KINDS:
        placed = pieces.get(kind, [])
        r[kind + "Count"] = len(placed)
        r[kind + "Int"] = placed
    r["toSelect"] = TO_SELECT[shown_by(level) - 1]
    r["selected"] = 0
    return r


def man(x, y=FLOOR - 30, scale=1):
    return {"xposition": x, "yposition": y, "scale": scale, "order": 1}


def ball(x, y, w=50):
    return {"xposition": x, "yposition": y, "width": w, "height": w}


def shown_by(record_level):
    # Scenes 24 and 25 show each other's record.
    return {24: 25, 25: 24}.get(record_level, record_level)


def simple(level):
    # As many balls as men to choose fall on men standing on the floor, the
    # lower a ball the sooner it strikes; one more man stands in the clear.
    n = TO_SELECT[shown_by(level) - 1]
    men, balls = [], []
    gap = 400 / (n + 1)
    for i in range(n):
        x = round(40 + gap * (i + 0.5) + (level * 7) % 20)
        men.append(man(x))
        balls.append(ball(x, round(110 + 25 * ((i + level) % n)), 40))
    men.append(man(440))
    return record(level, circle=balls, man=men)


def showcase_stage_one(level):
    # A ball rolls down a bar, bounces off a bouncer and meets a triangle;
    # a square and a box hold the men up.
    return record(level,
                  circle=[ball(60, 110, 40)],
                  straight=[{"xposition": 30, "yposition": 140, "width": 170, "height": 4, "rotation": 20}],
                  bounce=[{"xposition": 205, "yposition": 330, "width": 15, "height": 60, "rotation": -60}],
                  triangle=[{"xposition": 420, "yposition": 314, "width": 50, "height": 50, "rotation": 0}],
                  square=[{"xposition": 330, "yposition": 320, "width": 40, "height": 40}],
                  box=[{"xposition": 120, "yposition": 334, "width": 60, "height": 11, "rotation": 0}],
                  man=[man(300), man(330, FLOOR - 40 - 30), man(120, FLOOR - 11 - 30)])


def showcase_stage_two(level):
    # A wrecking ball swings into a ring on a see-saw; a spill slows a ball.
    return record(level,
                  wrecking=[{"xBass": 120, "yBass": 100, "xBall": 60, "yBall": 100, "width": 40, "height": 40,
                             "swing": 45}],
                  donut=[{"xposition": 200, "yposition": 180, "width": 40, "height": 40}],
                  seesaw=[{"xposition": 230, "yposition": 230, "width": 3, "height": 100, "rotation": 90}],
                  spill=[{"xposition": 330, "yposition": 300, "width": 60, "height": 20}],
                  circle=[ball(380, 120, 40)],
                  straight=[{"xposition": 300, "yposition": 150, "width": 120, "height": 4, "rotation": 160}],
                  man=[man(120), man(280), man(420)])


def showcase_stage_three(level):
    # A piston pushes an explosive barrel off a shelf; it lands hard on a box
    # and its blast reaches the man beside it.
    return record(level,
                  piston=[{"xposition": 128, "yposition": 143, "width": 25, "height": 50, "rotation": 90,
                           "power": 5}],
                  straight=[{"xposition": 30, "yposition": 170, "width": 140, "height": 4, "rotation": 0}],
                  explosion=[{"xposition": 162, "yposition": 148, "width": 40, "height": 40}],
                  box=[{"xposition": 185, "yposition": 300, "width": 60, "height": 11, "rotation": 0}],
                  man=[man(260), man(90), man(420)])


def showcase_everything(level):
    # Every kind of piece in one level.
    return record(level,
                  circle=[ball(60, 100, 36)],
                  donut=[{"xposition": 280, "yposition": 215, "width": 36, "height": 36}],
                  square=[{"xposition": 440, "yposition": 320, "width": 36, "height": 36}],
                  wrecking=[{"xBass": 250, "yBass": 105, "xBall": 200, "yBall": 105, "width": 34, "height": 34,
                             "swing": 45}],
                  spill=[{"xposition": 160, "yposition": 250, "width": 50, "height": 16}],
                  triangle=[{"xposition": 90, "yposition": 314, "width": 50, "height": 50, "rotation": 0}],
                  straight=[{"xposition": 25, "yposition": 125, "width": 140, "height": 4, "rotation": 25}],
                  bounce=[{"xposition": 175, "yposition": 338, "width": 15, "height": 50, "rotation": -70}],
                  piston=[{"xposition": 330, "yposition": 170, "width": 25, "height": 50, "rotation": 90,
                           "power": 5}],
                  # the second box holds the see-saw's pivot block up
                  box=[{"xposition": 380, "yposition": 200, "width": 70, "height": 11, "rotation": 0},
                       {"xposition": 300, "yposition": 289.5, "width": 30, "height": 11, "rotation": 0}],
                  seesaw=[{"xposition": 300, "yposition": 270, "width": 3, "height": 100, "rotation": 90}],
                  explosion=[{"xposition": 365, "yposition": 174, "width": 40, "height": 40}],
                  man=[man(250), man(360), man(230, FLOOR - 15, 0.5), man(405, 194.5 - 30)])


def main():
    showcases = {2: showcase_stage_one, 20: showcase_stage_two, 38: showcase_stage_three,
                 72: showcase_everything}
    table = {}
    for level in range(1, 73):
        make = showcases.get(level, simple)
        table["level%d" % level] = make(level)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "resources", "levelDesignFile.json"), "w") as out:
        json.dump(table, out, indent=1, sort_keys=True)
        out.write("\n")


if __name__ == "__main__":
    main()
