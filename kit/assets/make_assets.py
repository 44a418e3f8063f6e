#!/usr/bin/env python3
"""Regenerate the launcher artwork in assets/launcher/.

  title-bg.jpg   1600x1000 night sky with a faint nebula, for the window background
  Korvane.png    512x512 app icon: a crystal lattice on a dark rounded square

Both files are committed, so the app never needs this script at build time.
It uses ImageMagick's `convert` (6 or 7) and a fixed seed, so a rerun gives
the same pictures on the same ImageMagick version.

Usage: python3 kit/assets/make_assets.py [--out DIR]
"""

import argparse
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ACCENT = "#5CC7FF"
SEED = "7341"


def convert_cmd():
    for name in ("convert", "magick"):
        path = shutil.which(name)
        if path:
            return [path]
    sys.exit("make_assets: ImageMagick is needed (apt-get install -y imagemagick / brew install imagemagick)")


def run(args):
    subprocess.run(convert_cmd() + args, check=True)


def make_backdrop(path):
    w, h = 1600, 1000
    size = "%dx%d" % (w, h)
    run([
        "-seed", SEED,
        # deep blue sky, lighter near the horizon
        "-size", size, "gradient:#03040c-#0e1a3a",
        # nebula: a soft fractal cloud tinted violet and teal, screened on
        "(", "-size", size, "plasma:fractal", "-blur", "0x45",
        "-colorspace", "gray", "-level", "25%,85%",
        "(", "-size", size, "gradient:#6a3aa8-#1f86a8", "-rotate", "90", "-resize", size + "!", ")",
        "-compose", "multiply", "-composite", ")",
        "-compose", "screen", "-composite",
        # faint stars: sparse single pixels
        "(", "-size", size, "xc:black", "+noise", "Random", "-channel", "G", "-separate", "+channel",
        "-threshold", "99.6%", "-blur", "0x0.5", "-level", "0%,60%", ")",
        "-compose", "screen", "-composite",
        # a few bright stars with a glow
        "(", "-size", size, "xc:black", "+noise", "Random", "-channel", "R", "-separate", "+channel",
        "-threshold", "99.993%", "-morphology", "Dilate", "Disk:1", "-blur", "0x2.5", "-level", "0%,25%", ")",
        "-compose", "screen", "-composite",
        # a little film grain so it reads as a photograph
        "-attenuate", "0.25", "+noise", "Gaussian",
        # darken the corners
        "(", "-size", size, "radial-gradient:white-#202020", ")",
        "-compose", "multiply", "-composite",
        "-strip", "-interlace", "None", "-sampling-factor", "4:2:0", "-quality", "80",
        path,
    ])


def lattice_draw():
    """Draw primitives for a hexagonal crystal lattice seen slightly from above."""
    cx, cy, r = 256, 262, 150
    hexagon = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
               for a in range(-90, 270, 60)]
    inner = [(cx + 0.5 * (x - cx), cy + 0.5 * (y - cy)) for x, y in hexagon]
    edges = []
    for i in range(6):
        edges.append((hexagon[i], hexagon[(i + 1) % 6]))        # outer ring
        edges.append((inner[i], inner[(i + 1) % 6]))            # inner ring
        edges.append((hexagon[i], inner[i]))                    # spokes out
        edges.append((inner[i], (cx, cy)))                      # spokes in
        edges.append((inner[i], hexagon[(i + 1) % 6]))          # facets
    draws = []
    # soft facet fill inside the outer ring
    draws += ["-fill", "#5CC7FF22", "-stroke", "none",
              "-draw", "polygon " + " ".join("%.1f,%.1f" % p for p in hexagon)]
    draws += ["-fill", "#5CC7FF33",
              "-draw", "polygon " + " ".join("%.1f,%.1f" % p for p in inner)]
    draws += ["-fill", "none", "-stroke", ACCENT, "-strokewidth", "7"]
    for (x1, y1), (x2, y2) in edges:
        draws += ["-draw", "line %.1f,%.1f %.1f,%.1f" % (x1, y1, x2, y2)]
    draws += ["-stroke", "#0d1626", "-strokewidth", "4", "-fill", "#D6F1FF"]
    for x, y in hexagon + inner + [(cx, cy)]:
        rad = 15 if (x, y) == (cx, cy) else 12
        draws += ["-draw", "circle %.1f,%.1f %.1f,%.1f" % (x, y, x + rad, y)]
    return draws


def make_icon(path):
    run([
        # dark, slightly top-lit background; the rounded corners are cut last
        "-size", "512x512", "gradient:#1b2a44-#070b14",
        # a glow under the lattice
        "(", "-size", "512x512", "xc:none", "-fill", "#5CC7FF55", "-draw", "circle 256,262 256,92",
        "-blur", "0x40", ")", "-compose", "over", "-composite",
    ] + lattice_draw() + [
        "(", "-size", "512x512", "xc:black", "-fill", "white",
        "-draw", "roundrectangle 16,16 495,495 104,104", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite",
        "-strip", "PNG32:" + path,
    ])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(HERE, "launcher"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    make_backdrop(os.path.join(args.out, "title-bg.jpg"))
    make_icon(os.path.join(args.out, "Korvane.png"))
    for name in ("title-bg.jpg", "Korvane.png"):
        p = os.path.join(args.out, name)
        print("%s: %d KB" % (p, os.path.getsize(p) // 1024))


if __name__ == "__main__":
    main()
