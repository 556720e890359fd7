#!/usr/bin/env python3
"""The picture of a design (--format svg) as a reader sees it.

Run as: picture_test.py PATH_TO_ATTENUATOR PATH_TO_RSVG_CONVERT [unittest options]

Each picture is parsed by Python's own XML parser and rendered by librsvg (rsvg-convert);
the rendered pixels are read back with Pillow. What the picture must show comes from the
same design's JSON: every dot, line and band is looked for in the rendered image where the
picture's own labelled grid puts its value, so a mark drawn at a wrong value, left out or
drawn where nothing belongs fails, whatever the document's text says. Texts are checked in
the document only: how they render depends on the fonts of the machine.
"""

import itertools
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

PROGRAM = None
RSVG_CONVERT = None
TIMEOUT_SECONDS = 30
SVG = "{http://www.w3.org/2000/svg}"

# The axis titles' units and what their labels are worth in the values' own units.
UNIT_FACTORS = {"dB": 1.0, "ohm": 1.0, "kOhm": 1e3, "MOhm": 1e6}

# Colours the picture draws with besides its marks': the page, the grid, the frame and texts.
PAGE_COLOURS = {"page": (255, 255, 255), "grid": (0xE4, 0xE4, 0xE4), "ink": (0, 0, 0)}


def run_program(arguments):
    completed = subprocess.run([PROGRAM] + arguments, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=TIMEOUT_SECONDS)
    if completed.returncode != 0:
        raise AssertionError("%s: status %d, %r" % (arguments, completed.returncode,
                                                    completed.stderr))
    return completed.stdout


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


class Axis:
    """A straight map from values to px, fitted through a panel's labelled grid lines."""

    def __init__(self, ticks):
        if len(ticks) == 1:
            value, place = ticks[0]
            self.scale, self.offset = 0.0, place
            return
        (low, low_place), (high, high_place) = ticks[0], ticks[-1]
        self.scale = (high_place - low_place) / (high - low)
        self.offset = low_place - low * self.scale
        for value, place in ticks:
            assert abs(self.px(value) - place) < 0.02, "ticks not on one straight scale"

    def px(self, value):
        return self.offset + value * self.scale


class Panel:
    def __init__(self, group):
        self.id = group.get("id")[len("panel-"):]
        frame = group.find(SVG + "rect[@class='frame']")
        self.left = float(frame.get("x"))
        self.top = float(frame.get("y"))
        self.right = self.left + float(frame.get("width"))
        self.bottom = self.top + float(frame.get("height"))
        titles = [t.text for t in group.findall(SVG + "text[@class='axis-title']")]
        unit = re.fullmatch(r".* \((.*)\)", titles[0]).group(1)
        factor = UNIT_FACTORS[unit]
        y_ticks = []
        numbered = []
        self.named = {}
        for tick in group.findall(SVG + "g[@class='y-tick']"):
            line, label = tick.find(SVG + "line"), tick.find(SVG + "text")
            y_ticks.append((float(label.text) * factor, float(line.get("y1"))))
        for tick in group.findall(SVG + "g[@class='x-tick']"):
            line, label = tick.find(SVG + "line"), tick.find(SVG + "text")
            if re.fullmatch(r"[0-9]+", label.text):
                numbered.append((int(label.text), float(line.get("x1"))))
            else:
                self.named[label.text] = float(line.get("x1"))
        self.y = Axis(sorted(y_ticks))
        self.x = Axis(sorted(numbered))
        self.colours = {}
        for css_class, attribute in (("line", "stroke"), ("points", "fill"),
                                     ("outer-band", "fill"), ("inner-band", "fill")):
            element = group.find(".//" + SVG + "*[@class='%s']" % css_class)
            if element is not None:
                self.colours[css_class] = hex_colour(element.get(attribute))
        circle = group.find(".//" + SVG + "circle")
        self.radius = float(circle.get("r")) if circle is not None else None

    def place_px(self, place):
        """place: a number, or a named place such as 'mute'."""
        if isinstance(place, str):
            return self.named[place]
        return self.x.px(place)


class Picture:
    """A picture's document, its panels and its rendered pixels."""

    def __init__(self, svg_bytes, png_path):
        self.text = svg_bytes.decode("ascii")
        self.root = ElementTree.fromstring(svg_bytes)
        self.panels = {}
        for group in self.root.findall(SVG + "g"):
            if group.get("id", "").startswith("panel-"):
                panel = Panel(group)
                self.panels[panel.id] = panel
        image = Image.open(png_path).convert("RGB")
        self.width, self.height = image.size
        self.pixels = image.load()
        self.cache = {}
        self.references = dict(PAGE_COLOURS)
        for panel in self.panels.values():
            self.references.update(panel.colours)

    def kind(self, x, y):
        """The reference colour nearest the pixel at x, y, or None where none is near."""
        colour = self.pixels[x, y]
        if colour not in self.cache:
            name, distance = min(((name, math.dist(colour, reference))
                                  for name, reference in self.references.items()),
                                 key=lambda item: item[1])
            self.cache[colour] = name if distance < 80 else None
        return self.cache[colour]


    def blend_of(self, x, y, kinds):
        """Whether the pixel at x, y has one of kinds' colours or a mix of two of them."""
        if self.kind(x, y) in kinds:
            return True
        colour = self.pixels[x, y]
        for a, b in itertools.combinations([self.references[k] for k in kinds], 2):
            span = [q - p for p, q in zip(a, b)]
            share = sum(s * (c - p) for s, c, p in zip(span, colour, a)) / sum(s * s for s in span)
            mix = [p + s * min(max(share, 0.0), 1.0) for p, s in zip(a, span)]
            if math.dist(colour, mix) < 20:
                return True
        return False


def render(svg_bytes, directory, name):
    svg_path = os.path.join(directory, name + ".svg")
    png_path = os.path.join(directory, name + ".png")
    with open(svg_path, "wb") as out:
        out.write(svg_bytes)
    subprocess.run([RSVG_CONVERT, "--format", "png", "--output", png_path, svg_path],
                   check=True, timeout=TIMEOUT_SECONDS)
    return Picture(svg_bytes, png_path)


def places_of(rows, key_number):
    """Each row's place on the numbered axis: its number, or 'mute'."""
    return ["mute" if row["mute"] else row[key_number] for row in rows]


class Design:
    """A design's picture and its JSON, with the rows of its positions or codes."""

    def __init__(self, arguments, directory, name):
        self.arguments = arguments
        self.picture = render(run_program(arguments + ["--format", "svg"]), directory, name)
        self.document = json.loads(run_program(arguments + ["--format", "json"]))
        relay = "codes" in self.document
        self.rows = self.document["codes" if relay else "positions"]
        for row in self.rows:
            row.setdefault("mute", False)
        self.places = places_of(self.rows, "code" if relay else "position")

    def series(self, key):
        """(place, value) of every row that has a value under key."""
        return [(place, row[key]) for place, row in zip(self.places, self.rows)
                if row.get(key) is not None]


# Designs of every build, as a builder asks for them.
DESIGNS = {
    "ladder": ["--source", "10k", "--load", "100k", "--db", "2", "--steps", "8", "--mute",
               "--series", "E24", "--tolerance", "5"],
    "string": ["--source", "4k7", "--load", "47k", "--law", "0:2:34,38,42,46,50,60,mute",
               "--series", "E24", "--build", "string", "--combine"],
    "relay": ["--source", "10k", "--load", "100k", "--db", "3", "--build", "relay", "--stages",
              "3", "--mute", "--series", "E12"],
    "relay-dense": ["--source", "10k", "--load", "100k", "--db", "1", "--build", "relay",
                    "--stages", "6", "--series", "E24", "--tolerance", "1"],
    "single": ["--source", "2M2", "--load", "10M", "--db", "3", "--steps", "1", "--series",
               "E96"],
    # A law of many figures, whose heading goes on over lines.
    "law-long": ["--source", "10k", "--load", "100k", "--law",
                 ",".join("%.7f" % (i * 1.0123456789) for i in range(40)) + ",mute"],
    "ladder-ideal": ["--source", "10k", "--load", "100k", "--db", "3", "--steps", "5",
                     "--tolerance", "10", "--mute"],
    "relay-ideal": ["--source", "470", "--load", "4k7", "--db", "4", "--build", "relay",
                    "--stages", "2", "--mute", "--tolerance", "8"],
}

# The panels and, for each mark, the JSON keys of its values.
DOTS = {"attenuation": "attenuation_real_db", "step-error": "step_error_db",
        "input-resistance": "input_real_ohm"}
LINES = {"attenuation": "attenuation_db", "input-resistance": "input_ohm"}
BANDS = {"attenuation": ("attenuation_worst_low_db", "attenuation_worst_high_db",
                         "attenuation_p99_low_db", "attenuation_p99_high_db"),
         "input-resistance": ("input_worst_low_ohm", "input_worst_high_ohm",
                              "input_p99_low_ohm", "input_p99_high_ohm")}


class PictureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        cls.designs = {name: Design(arguments, cls.directory.name, name)
                       for name, arguments in DESIGNS.items()}

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_a_self_contained_document_of_three_panels(self):
        for name, design in self.designs.items():
            with self.subTest(name):
                picture = design.picture
                self.assertEqual(picture.root.tag, SVG + "svg")
                self.assertEqual((float(picture.root.get("width")),
                                  float(picture.root.get("height"))),
                                 (picture.width, picture.height))
                self.assertEqual(list(picture.panels),
                                 ["attenuation", "step-error", "input-resistance"])
                # Nothing outside the document: no links, images, styles or scripts to fetch.
                for element in picture.root.iter():
                    self.assertNotIn(element.tag.replace(SVG, ""),
                                     ("image", "use", "script", "style", "a", "foreignObject"))
                    for attribute in element.attrib:
                        self.assertNotIn("href", attribute)
                self.assertNotIn("url(", picture.text)

    def test_the_title_names_the_design(self):
        expected = {
            "ladder": ["Ladder attenuator: 8 positions in 2 dB steps, and a mute position",
                       "Source load 10k, wiper load 100k; E24 values; +-5 % tolerance, seed 1"],
            "string": ["String attenuator: the law (dB) 0:2:34,38,42,46,50,60,mute",
                       "Source load 4k7, wiper load 47k; E24 values, pairs where they come "
                       "closer"],
            "relay": ["Relay attenuator: 3 stages, 8 codes in 3 dB steps, and a mute relay",
                      "Source load 10k, wiper load 100k; E12 values"],
            "single": ["Ladder attenuator: 1 position in 3 dB steps",
                       "Source load 2M2, wiper load 10M; E96 values"],
        }
        for name, lines in expected.items():
            with self.subTest(name):
                root = self.designs[name].picture.root
                self.assertEqual(root.find(SVG + "title").text, lines[0])
                texts = [t.text for t in root.findall(SVG + "text")]
                self.assertEqual(texts[:2], lines)
        # However long, the heading's lines stay within the picture's width (70 characters
        # of its bold type) and hold the whole title, a law broken after its commas.
        for name, design in self.designs.items():
            with self.subTest(name):
                root = design.picture.root
                heading = [t.text for t in root.findall(SVG + "text")
                           if t.get("font-weight") == "bold"]
                self.assertTrue(all(len(line) <= 70 for line in heading), heading)
                joined = heading[0]
                for line in heading[1:]:
                    joined += ("" if joined.endswith(",") else " ") + line
                self.assertEqual(joined, root.find(SVG + "title").text)
        self.assertGreater(len([t for t in self.designs["law-long"].picture.root.iter()
                                if t.get("font-weight") == "bold"]), 3)

    def test_the_numbered_axis_names_positions_codes_and_mute(self):
        for name, design in self.designs.items():
            with self.subTest(name):
                for panel in design.picture.panels.values():
                    self.assertEqual("mute" in panel.named, design.rows[-1]["mute"])
                    first = design.places[0]
                    self.assertAlmostEqual(panel.place_px(first), panel.left
                                           + (panel.right - panel.left) / len(design.rows) / 2,
                                           delta=0.01)

    def test_every_dot_where_its_value_is_and_none_elsewhere(self):
        for name, design in self.designs.items():
            picture = design.picture
            for panel_id, key in DOTS.items():
                with self.subTest(name=name, panel=panel_id):
                    panel = picture.panels[panel_id]
                    expected = design.series(key)
                    found = self.dot_blobs(picture, panel)
                    self.assertEqual(len(found), len(expected))
                    for place, value in expected:
                        x, y = panel.place_px(place), panel.y.px(value)
                        centre = self.centroid(picture, panel, x, y, panel.radius + 1.5)
                        self.assertIsNotNone(centre, "no dot at %s" % place)
                        self.assertLess(math.dist(centre, (x, y)), 0.5,
                                        "the dot of %s is at %s, not %s" % (place, centre,
                                                                            (x, y)))

    def test_the_ideal_line_through_every_ideal_value(self):
        for name, design in self.designs.items():
            picture = design.picture
            for panel_id, key in LINES.items():
                with self.subTest(name=name, panel=panel_id):
                    panel = picture.panels[panel_id]
                    points = [(panel.place_px(place), panel.y.px(value))
                              for place, value in design.series(key)]
                    # Between each two places, away from the dots on them.
                    for (x1, y1), (x2, y2) in zip(points, points[1:]):
                        x, y = (x1 + x2) / 2, (y1 + y2) / 2
                        column = math.floor(x)
                        rows = [r for r in range(math.floor(y) - 8, math.floor(y) + 9)
                                if picture.kind(column, r) == "line"]
                        self.assertTrue(rows, "no line at %.1f, %.1f" % (x, y))
                        middle = sum(rows) / len(rows) + 0.5
                        # The pixel column's own middle is where the line is measured.
                        expected = y1 + (y2 - y1) * (column + 0.5 - x1) / (x2 - x1)
                        self.assertLess(abs(middle - expected), 1.0)

    def test_the_tolerance_bands_from_worst_case_and_random_builds(self):
        for name in ("ladder-ideal", "relay-ideal"):
            design = self.designs[name]
            picture = design.picture
            for panel_id, keys in BANDS.items():
                with self.subTest(name=name, panel=panel_id):
                    panel = picture.panels[panel_id]
                    edges = [design.series(key) for key in keys]
                    nominal = design.series(LINES[panel_id])
                    places = [place for place, _ in edges[0]]
                    self.assertEqual(places, [place for place, _ in nominal])
                    for i in range(len(places) - 1):
                        x1, x2 = panel.place_px(places[i]), panel.place_px(places[i + 1])
                        column = math.floor((x1 + x2) / 2)
                        share = (column + 0.5 - x1) / (x2 - x1)

                        def at(series):
                            low, high = series[i][1], series[i + 1][1]
                            return panel.y.px(low + (high - low) * share)

                        start = round(at(nominal))
                        outer = self.run_of(picture, column, start,
                                            ("outer-band", "inner-band", "line"))
                        inner = self.run_of(picture, column, start, ("inner-band", "line"))
                        # px grow downwards, values upwards: a high edge is the run's top.
                        for (top, bottom), low_key, high_key in ((outer, 0, 1), (inner, 2, 3)):
                            self.assertLess(abs(top - at(edges[high_key])), 1.5)
                            self.assertLess(abs(bottom - at(edges[low_key])), 1.5)

    def test_a_picture_without_tolerance_has_no_bands(self):
        for name in ("string", "relay", "single"):
            with self.subTest(name):
                picture = self.designs[name].picture
                for panel in picture.panels.values():
                    self.assertFalse({"outer-band", "inner-band"} & set(panel.colours))

    # Helpers over the rendered pixels.

    def dot_blobs(self, picture, panel):
        """The connected runs of the dots' colour inside panel's frame."""
        inside = set()
        for y in range(math.ceil(panel.top) - 4, math.floor(panel.bottom) + 5):
            for x in range(math.ceil(panel.left) - 4, math.floor(panel.right) + 5):
                if picture.kind(x, y) == "points":
                    inside.add((x, y))
        blobs = []
        while inside:
            stack = [inside.pop()]
            blob = []
            while stack:
                x, y = stack.pop()
                blob.append((x, y))
                for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if neighbour in inside:
                        inside.remove(neighbour)
                        stack.append(neighbour)
            if len(blob) >= 3:
                blobs.append(blob)
        return blobs

    def centroid(self, picture, panel, x, y, reach):
        found = [(px + 0.5, py + 0.5)
                 for py in range(math.floor(y - reach), math.floor(y + reach) + 1)
                 for px in range(math.floor(x - reach), math.floor(x + reach) + 1)
                 if math.dist((px + 0.5, py + 0.5), (x, y)) <= reach
                 and picture.kind(px, py) == "points"]
        if not found:
            return None
        return (sum(p[0] for p in found) / len(found), sum(p[1] for p in found) / len(found))

    def run_of(self, picture, column, start, kinds):
        """The top and bottom edges, in px, of the run of kinds in column through start; a
        pixel where two of them meet, smoothed into a mix of their colours, is in it."""
        self.assertTrue(picture.blend_of(column, start, kinds),
                        "no band at %d, %d" % (column, start))
        top = start
        while picture.blend_of(column, top - 1, kinds):
            top -= 1
        bottom = start
        while picture.blend_of(column, bottom + 1, kinds):
            bottom += 1
        return top, bottom + 1

if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    RSVG_CONVERT = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
