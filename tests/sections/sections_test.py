#!/usr/bin/env python3
"""The standard-value and tolerance sections of a design from the command line, as a user
gets them: the program is run with its options, its CSV and JSON are read back, and every
figure is recomputed here from the values the program chose.

Usage: sections_test.py PROGRAM [unittest arguments, such as a test class name]
"""

import collections
import concurrent.futures
import csv
import io
import json
import math
import re
import subprocess
import sys
import unittest

PROGRAM = ""

# IEC 60063, one decade each, as published: E6 to E24 with their historic two-figure
# values, E48 to E192 with three figures.
E6 = (10, 15, 22, 33, 47, 68)
E12 = (10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82)
E24 = (10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30, 33, 36, 39, 43, 47, 51, 56, 62, 68,
       75, 82, 91)
E48 = (100, 105, 110, 115, 121, 127, 133, 140, 147, 154, 162, 169, 178, 187, 196, 205, 215,
       226, 237, 249, 261, 274, 287, 301, 316, 332, 348, 365, 383, 402, 422, 442, 464, 487,
       511, 536, 562, 590, 619, 649, 681, 715, 750, 787, 825, 866, 909, 953)
E96 = (100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143, 147,
       150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210, 215, 221,
       226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309, 316, 324, 332,
       340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453, 464, 475, 487, 499,
       511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665, 681, 698, 715, 732, 750,
       768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976)
E192 = (100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121,
        123, 124, 126, 127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149,
        150, 152, 154, 156, 158, 160, 162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182,
        184, 187, 189, 191, 193, 196, 198, 200, 203, 205, 208, 210, 213, 215, 218, 221, 223,
        226, 229, 232, 234, 237, 240, 243, 246, 249, 252, 255, 258, 261, 264, 267, 271, 274,
        277, 280, 284, 287, 291, 294, 298, 301, 305, 309, 312, 316, 320, 324, 328, 332, 336,
        340, 344, 348, 352, 357, 361, 365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412,
        417, 422, 427, 432, 437, 442, 448, 453, 459, 464, 470, 475, 481, 487, 493, 499, 505,
        511, 517, 523, 530, 536, 542, 549, 556, 562, 569, 576, 583, 590, 597, 604, 612, 619,
        626, 634, 642, 649, 657, 665, 673, 681, 690, 698, 706, 715, 723, 732, 741, 750, 759,
        768, 777, 787, 796, 806, 816, 825, 835, 845, 856, 866, 876, 887, 898, 909, 920, 931,
        942, 953, 965, 976, 988)
BASES = {"E6": E6, "E12": E12, "E24": E24, "E48": E48, "E96": E96, "E192": E192}

# How the standard derives the series, with the values it keeps against the rule: the
# series EN rounds 10^(i/N) to two figures (E6 to E24) or three (E48 to E192), except the
# historic values of E24 (which E12 and E6 inherit) and 9.20 of E192; each coarser series
# is every second value of the next finer one.
HISTORIC = {"E24": {26: 27, 29: 30, 32: 33, 35: 36, 38: 39, 42: 43, 46: 47, 83: 82},
            "E192": {919: 920}}
FINER = {"E6": "E12", "E12": "E24", "E48": "E96", "E96": "E192"}


def rule_values(name):
    """The base values of series name by the standard's rule and its exceptions."""
    if name in FINER:
        return rule_values(FINER[name])[::2]
    count = int(name[1:])
    scale = 10 if count <= 24 else 100
    rounded = (round(scale * 10 ** (i / count)) for i in range(count))
    return tuple(HISTORIC[name].get(value, value) for value in rounded)


def series_values(name):
    """Every value of the series from 1 ohm to 10 megohm, each the double nearest to its
    decimal figure, as the program writes them."""
    bases = BASES[name]
    digits = len(str(bases[0]))
    values = {float(f"{base}e{decade - digits + 1}") for decade in range(7) for base in bases}
    values.add(1e7)
    return sorted(values)


def nearest(values, ohms):
    """The series value nearest to ohms, the lower one on a tie: rounding on its own."""
    return min(values, key=lambda value: (abs(value - ohms), value))


# Designs: source, load, dB per step, steps. The last has a load below the source, so
# position 1 has no shunt and the shunts of the first positions are large.
DESIGNS = (("10k", "100k", "2", "24"), ("50k", "470k", "1.5", "47"), ("10k", "8.2k", "2", "16"))
OHMS = {"10k": 10e3, "50k": 50e3, "100k": 100e3, "470k": 470e3, "8.2k": 8.2e3}

_runs = {}


class Run:
    def __init__(self, args, completed):
        self.args = args
        self.status = completed.returncode
        self.out = completed.stdout.decode("utf-8")
        self.err = completed.stderr.decode("utf-8")

    def describe(self):
        return "attenuator " + " ".join(self.args)


def run(*args):
    """The program's run with args; each distinct run is made once."""
    if args not in _runs:
        completed = subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=300, check=False)
        _runs[args] = Run(args, completed)
    return _runs[args]


def design_args(design):
    source, load, db, steps = design
    return ("--source", source, "--load", load, "--db", db, "--steps", steps)


def succeeded(test, result):
    test.assertEqual(result.status, 0, f"{result.describe()}: {result.err}")
    test.assertEqual(result.err, "", result.describe())
    return result


def csv_rows(test, *args):
    result = succeeded(test, run(*args, "--format", "csv"))
    return list(csv.DictReader(io.StringIO(result.out, newline="")))


def json_document(test, *args):
    return json.loads(succeeded(test, run(*args, "--format", "json")).out)


def number(text):
    """A CSV cell as a number; None for an empty cell."""
    return None if text == "" else float(text)


def close(a, b, relative=1e-12, absolute=1e-9):
    return math.isclose(a, b, rel_tol=relative, abs_tol=absolute)


def shunted(r2, load):
    """R2 || RL, or RL alone where there is no shunt."""
    return load if r2 is None else r2 * load / (r2 + load)


def divider_db(r1, r2, load):
    """The loss of a position in dB with the wiper load attached."""
    shunt = shunted(r2, load)
    return -20.0 * math.log10(shunt / (r1 + shunt))


def input_ohm(r1, r2, load):
    return r1 + shunted(r2, load)


def worst(errors):
    """The error of largest magnitude, with its sign (the first of equals)."""
    return max(errors, key=abs)


def signed(error, decimals):
    """An error with its sign as the report shows it: one that rounds to nothing is +0."""
    text = f"{error:+.{decimals}f}"
    return "+" + text[1:] if float(text) == 0 else text


def marking(ohms):
    """A resistance as marked on resistors: three significant figures with the multiplier."""
    if ohms == 0:
        return "0"
    mantissa, exponent = f"{ohms:.2e}".split("e")
    figures = mantissa.replace(".", "")
    exponent = int(exponent)
    group = exponent // 3
    before_point = exponent - 3 * group + 1
    text = figures[:before_point] + ("." + figures[before_point:] if before_point < 3 else "")
    return text + ("", "k", "M", "G")[group]


def resistor_marking(value, first, second, joined):
    if joined == "series":
        return f"{marking(first)} + {marking(second)}"
    if joined == "parallel":
        return f"{marking(first)} || {marking(second)}"
    return marking(value)


CONFIGURATIONS = [(build, combine) for build in ("ladder", "string") for combine in (False, True)]


def standard_args(design, series, build, combine, *more):
    return (*design_args(design), "--series", series, "--build", build,
            *(("--combine",) if combine else ()), *more)


def each_standard_run():
    """Every design in E12, E24 and E96, in both builds, with and without pairs."""
    for design in DESIGNS:
        for series in ("E12", "E24", "E96"):
            for build, combine in CONFIGURATIONS:
                yield design, series, build, combine


PROBE_LOAD = 100e3


def shunt_chosen_for(test, series, ideal):
    """The shunt the program chooses from series for a wire whose ideal shunt is ideal ohms:
    a design of one position, from the source load that makes its ideal shunt ideal."""
    source = ideal * PROBE_LOAD / (ideal + PROBE_LOAD)
    args = ("--source", f"{source:.12g}", "--load", f"{PROBE_LOAD:g}", "--db", "1", "--steps",
            "1", "--series", series, "--format", "csv")
    completed = subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60, check=False)
    test.assertEqual(completed.returncode, 0, f"attenuator {' '.join(args)}: {completed.stderr}")
    row, = csv.DictReader(io.StringIO(completed.stdout.decode("utf-8"), newline=""))
    return float(row["r2_chosen_ohm"])


class FigureChecks:
    """The checks of a run's chosen values and their figures."""

    def check_figures(self, design, series, build, combine, rows, ideal_rows):
        source, load, step = OHMS[design[0]], OHMS[design[1]], float(design[2])
        values = set(series_values(series))
        self.assertEqual(len(rows), int(design[3]))
        previous_db = None
        string_sum = 0.0
        for n, row in enumerate(rows, start=1):
            where = f"position {n}"
            # The ideal columns stay as they are without standard values, and first.
            ideal = ideal_rows[n - 1]
            self.assertEqual(list(row)[:len(ideal)], list(ideal), where)
            self.assertEqual([row[key] for key in ideal], list(ideal.values()), where)

            r1 = number(row["r1_chosen_ohm"])
            r2 = number(row["r2_chosen_ohm"])
            d_r1 = number(row["d_r1_chosen_ohm"])
            self.assertEqual(r2 is None, row["r2_ohm"] == "", where)
            if n == 1:
                self.assertEqual(r1, 0.0, where)
                self.assertIsNone(d_r1, where)
            elif build == "string":
                self.assertIsNotNone(d_r1, where)
                string_sum += d_r1
                self.assertTrue(close(r1, string_sum, absolute=0.0), f"{where}: R1 {r1} is "
                                f"not the sum {string_sum} of the string resistors")
            else:
                self.assertIsNone(d_r1, where)
            self.check_parts(row, build, combine, values, where)

            attenuation = divider_db(r1, r2, load)
            target = (n - 1) * step
            self.assertTrue(close(float(row["attenuation_real_db"]), attenuation), where)
            self.assertTrue(close(float(row["attenuation_error_db"]), attenuation - target),
                            where)
            if previous_db is None:
                self.assertEqual((row["step_real_db"], row["step_error_db"]), ("", ""), where)
            else:
                real_step = attenuation - previous_db
                self.assertTrue(close(float(row["step_real_db"]), real_step), where)
                self.assertTrue(close(float(row["step_error_db"]), real_step - step), where)
            previous_db = attenuation
            resistance = input_ohm(r1, r2, load)
            self.assertTrue(close(float(row["input_real_ohm"]), resistance), where)
            self.assertTrue(close(float(row["input_error_pct"]),
                                  (resistance - source) / source * 100.0), where)
            output = 0.0 if r1 == 0.0 else 1.0 / (1.0 / r1 + 1.0 / shunted(r2, load))
            self.assertTrue(close(float(row["output_real_ohm"]), output), where)

    def check_parts(self, row, build, combine, values, where):
        """Every soldered part is a series value; a pair gives what its parts give."""
        places = ("d_r1", "r2") if build == "string" else ("r1", "r2")
        if not combine:
            self.assertNotIn("r1_first_ohm", row, where)
            for place in places:
                value = number(row[f"{place}_chosen_ohm"])
                if value:
                    self.assertIn(value, values, f"{where}: {place} {value}")
            return
        if build == "string":
            self.assertEqual([row["r1_first_ohm"], row["r1_second_ohm"], row["r1_joined"]],
                             ["", "", ""], where)
        for place in places:
            value = number(row[f"{place}_chosen_ohm"])
            first = number(row[f"{place}_first_ohm"])
            second = number(row[f"{place}_second_ohm"])
            joined = row[f"{place}_joined"]
            if not value:
                self.assertEqual((first, second, joined), (None, None, ""), where)
                continue
            self.assertIn(first, values, f"{where}: {place} first part {first}")
            if joined == "":
                self.assertIsNone(second, where)
                self.assertEqual(value, first, where)
                continue
            self.assertIn(second, values, f"{where}: {place} second part {second}")
            self.assertIn(joined, ("series", "parallel"), where)
            together = first + second if joined == "series" else first * second / (first + second)
            self.assertTrue(close(value, together, absolute=0.0),
                            f"{where}: {place} {value} is not {first} {joined} {second}")


class RealFigures(FigureChecks, unittest.TestCase):
    """The chosen values are standard values, and every real figure is what they give."""

    def test_series_tables_as_published(self):
        # The tables written out here against the standard's rule, counts and well-known
        # values, so that the probes below check the program against the standard.
        for name, bases in BASES.items():
            with self.subTest(series=name):
                self.assertEqual(len(bases), int(name[1:]))
                self.assertEqual(bases, rule_values(name))
        self.assertEqual(E24[10:], (27, 30, 33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91))
        self.assertTrue({105, 249, 511, 750, 953} <= set(E48))
        self.assertTrue({102, 182, 340, 499, 976} <= set(E96) - set(E48))
        self.assertTrue({101, 271, 470, 920, 988} <= set(E192) - set(E96))
        # The program's tables, one probe a run: a single position is a wire, whose shunt
        # is the series value nearest to its ideal S·RL / (RL - S). Aiming the ideal at each
        # value of the decade from 1 kOhm must give that value, and aiming it at a third
        # and at two thirds of each gap the values on either side, so that a value changed,
        # missing or put between two others is found.
        probes = []
        for name, bases in BASES.items():
            decade = [base * 1000 / bases[0] for base in bases] + [10000.0]
            for low, high in zip(decade, decade[1:]):
                gap = high - low
                probes += [(name, low, low), (name, low + gap / 3, low),
                           (name, low + 2 * gap / 3, high)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            chosen = list(pool.map(lambda probe: shunt_chosen_for(self, *probe[:2]), probes))
        wrong = [f"{name} at {ideal:.2f}: {got}, not {expected}"
                 for (name, ideal, expected), got in zip(probes, chosen) if got != expected]
        self.assertEqual(wrong, [], f"{len(wrong)} of {len(probes)} probes")

    def test_figures_recomputed_from_the_chosen_values(self):
        for design, series, build, combine in each_standard_run():
            args = standard_args(design, series, build, combine)
            with self.subTest(run=" ".join(args)):
                self.check_figures(design, series, build, combine, csv_rows(self, *args),
                                   csv_rows(self, *design_args(design)))


def rounded_each_on_its_own(rows, series, build, load, step):
    """The worst attenuation error of the peers' method: every ideal value rounded to its
    nearest series value on its own (in the string build each string resistor)."""
    values = series_values(series)
    errors = []
    r1 = 0.0
    for n, row in enumerate(rows, start=1):
        ideal_r2 = number(row["r2_ohm"])
        r2 = None if ideal_r2 is None else nearest(values, ideal_r2)
        if n > 1:
            if build == "string":
                r1 += nearest(values, float(row["d_r1_ohm"]))
            else:
                r1 = nearest(values, float(row["r1_ohm"]))
        errors.append(divider_db(r1, r2, load) - (n - 1) * step)
    return worst(errors)


class ChosenAgainstRounding(unittest.TestCase):
    """The chosen values beat rounding each value on its own; pairs beat single values."""

    def test_summary_is_the_worst_of_the_positions(self):
        for design, series, build, combine in each_standard_run():
            args = standard_args(design, series, build, combine)
            with self.subTest(run=" ".join(args)):
                document = json_document(self, *args)
                positions = document["positions"]
                summary = document["summary"]
                self.assertEqual(summary["attenuation_error_worst_db"],
                                 worst(p["attenuation_error_db"] for p in positions))
                self.assertEqual(summary["step_error_worst_db"],
                                 worst(p["step_error_db"] for p in positions[1:]))
                self.assertEqual(summary["input_error_worst_pct"],
                                 worst(p["input_error_pct"] for p in positions))
                parameters = document["parameters"]
                self.assertEqual((parameters["series"], parameters["build"],
                                  parameters["slack_db"], parameters["window"],
                                  parameters["channels"]),
                                 (series, build, 0.05, 2 if build == "ladder" else 1, 1))
                pairs = sum(1 for p in positions for place in ("r1", "r2", "d_r1")
                            if p.get(f"{place}_joined"))
                self.assertEqual(summary["pairs_used"], pairs)

    def test_never_worse_than_rounding_each_value(self):
        """Attenuation first (no slack), the choice is no worse than rounding, and pairs no
        worse in the ladder; with the slack, both stay within it of rounding."""
        for design in DESIGNS:
            load, step = OHMS[design[1]], float(design[2])
            ideal_rows = csv_rows(self, *design_args(design))
            for series in ("E12", "E24", "E96"):
                for build in ("ladder", "string"):
                    rounded = rounded_each_on_its_own(ideal_rows, series, build, load, step)
                    for slack in (0.0, 0.05):
                        more = ("--slack", str(slack))
                        worst = [json_document(self, *standard_args(design, series, build,
                                                                    combine, *more))
                                 ["summary"]["attenuation_error_worst_db"]
                                 for combine in (False, True)]
                        message = (f"{'/'.join(design)} {series} {build} slack {slack}: rounded"
                                   f" {rounded:+.6f} dB, chosen {worst[0]:+.6f} dB, pairs"
                                   f" {worst[1]:+.6f} dB")
                        with self.subTest(message):
                            for chosen in worst:
                                self.assertLessEqual(abs(chosen), abs(rounded) + slack + 1e-12,
                                                     message)
                            if slack == 0.0 and build == "ladder":
                                self.assertLessEqual(abs(worst[1]), abs(worst[0]) + 1e-12,
                                                     message)


def pieces_of(row, place, combine):
    """The pieces soldered at a place of a position's row ("r1", "r2", "d_r1"): (ohms, how
    they are joined), none for a wire or no part."""
    value = number(row[f"{place}_chosen_ohm"])
    if not value:
        return []
    if combine and row[f"{place}_joined"]:
        return [(number(row[f"{place}_{key}_ohm"]), row[f"{place}_joined"])
                for key in ("first", "second")]
    return [(value, "single")]


def piece_power(piece, value, voltage, current):
    """The power in one piece of a resistor of value with voltage across and current
    through it."""
    ohms, joined = piece
    if joined == "series":
        return current * current * ohms
    if joined == "parallel":
        return voltage * voltage / ohms
    return voltage * current


def soldered(rows, build, combine, load, level=2.0):
    """What one channel of a rotary build solders, read from the positions' columns: by
    value, the count of pieces, every (place, position) it goes to and the most power one
    piece takes with level volts rms across the input, each position worked out here as a
    divider from its own values (a string's links all carrying the position's current)."""
    series_place = "d_r1" if build == "string" else "r1"
    parts = {}

    def entry(piece):
        return parts.setdefault(piece[0], {"count": 0, "uses": set(), "power": 0.0})

    def carry(piece, power):
        entry(piece)["power"] = max(entry(piece)["power"], power)

    links = []  # the string's links above the current contact: (pieces, value)
    for row in rows:
        n = int(row["position"])
        r2 = number(row["r2_chosen_ohm"])
        # A mute row's R2 is the wire to ground: 0.
        shunt = 0.0 if r2 == 0 else shunted(r2, load)
        own = pieces_of(row, series_place, combine)
        value = number(row[f"{series_place}_chosen_ohm"]) or 0.0
        if build == "string":
            if own:
                links.append((own, value))
            arm = list(links)
        else:
            arm = [(own, value)] if own else []
        r1 = sum(value for _, value in arm)
        current = level / (r1 + shunt)
        for pieces, value in arm:
            for piece in pieces:
                carry(piece, piece_power(piece, value, current * value, current))
        if r2:
            voltage = current * shunt
            for piece in pieces_of(row, "r2", combine):
                carry(piece, piece_power(piece, r2, voltage, voltage / r2))
    # Each piece is counted once, at the place it is soldered.
    for row in rows:
        for place in (series_place, "r2"):
            for piece in pieces_of(row, place, combine):
                entry(piece)["count"] += 1
                entry(piece)["uses"].add((place, int(row["position"])))
    return parts


def build_parts(rows, build, combine):
    """The parts soldered in one channel, by value, read from the positions' columns."""
    return collections.Counter({value: part["count"]
                                for value, part in soldered(rows, build, combine, 1.0).items()})


def ranges(places):
    """Places as runs of consecutive numbers: "2-5", "7"."""
    runs = []
    for place in sorted(places):
        if runs and runs[-1][1] == place - 1:
            runs[-1][1] = place
        else:
            runs.append([place, place])
    return [f"{a}-{b}" if b > a else f"{a}" for a, b in runs]


def positions_text(uses, order):
    """Where a value goes as the CSV writes it: "r1:2-5,7;r2:7", its kinds of resistor
    in order."""
    return ";".join(f"{place}:" + ",".join(ranges(n for p, n in uses if p == place))
                    for place in order if any(p == place for p, _ in uses))


REPORT_PLACES = {"r1": "R1", "r2": "R2", "d_r1": "d-R1"}


def used_at_text(uses, order):
    """The same as the report writes it: "R1 2-5, 7; R2 7"."""
    return "; ".join(f"{REPORT_PLACES[place]} " +
                     ", ".join(ranges(n for p, n in uses if p == place))
                     for place in order if any(p == place for p, _ in uses))


def order_code(ohms):
    """A resistance as it is ordered: three figures, the multiplier letter for the point,
    no zeros at the end (2k2, 4R7, 100R, 1M)."""
    mantissa, exponent = f"{ohms:.2e}".split("e")
    figures = mantissa.replace(".", "")
    exponent = int(exponent)
    group = exponent // 3
    before_point = exponent - 3 * group + 1
    return figures[:before_point] + "RkMG"[group] + figures[before_point:].rstrip("0")


def power_marking(watts):
    """A power with three figures and its prefix, from pW to MW; <1pW below."""
    if watts < 1e-12 and float(f"{watts:.2e}") < 1e-12:
        return "<1pW"
    mantissa, exponent = f"{watts:.2e}".split("e")
    figures = mantissa.replace(".", "")
    exponent = int(exponent)
    group = min(exponent // 3, 2)
    before_point = exponent - 3 * group + 1
    text = figures[:before_point] + "0" * max(0, before_point - 3)
    if before_point < 3:
        text += "." + figures[before_point:]
    return text + "pnum kM"[group + 4].strip() + "W"


class PartsList(unittest.TestCase):
    """The parts list counts every resistor of the build, for every channel."""

    def test_quantities_add_up_to_the_build(self):
        for design in DESIGNS:
            for build, combine in CONFIGURATIONS:
                for channels in (1, 2, 3):
                    args = standard_args(design, "E24", build, combine, "--channels",
                                         str(channels))
                    with self.subTest(run=" ".join(args)):
                        self.check_parts_list(args, build, combine, channels, int(design[3]))

    def check_parts_list(self, args, build, combine, channels, steps):
        rows = csv_rows(self, *args)
        load = json_document(self, *args)["parameters"]["load_ohm"]
        parts = soldered(rows, build, combine, load)
        per_channel = {value: part["count"] for value, part in parts.items()}
        # Every R2 where there is a shunt, every R1 (string resistor) after the wire, and a
        # pair counts two.
        resistors = sum(1 for row in rows if row["r2_chosen_ohm"]) + steps - 1
        pairs = sum(1 for row in rows for place in ("r1", "r2", "d_r1")
                    if combine and row[f"{place}_joined"])
        self.assertEqual(sum(per_channel.values()), resistors + pairs)

        listed = csv_rows(self, *args, "--parts")
        self.assertEqual(list(listed[0]), ["value_ohm", "quantity", "positions", "power_max_w"])
        values = [float(line["value_ohm"]) for line in listed]
        self.assertEqual(values, sorted(set(values)), "distinct and sorted by value")
        quantities = {float(line["value_ohm"]): int(line["quantity"]) for line in listed}
        self.assertEqual(sum(quantities.values()), (resistors + pairs) * channels)
        self.assertEqual(quantities, {value: count * channels
                                      for value, count in per_channel.items()})
        order = ("d_r1", "r2") if build == "string" else ("r1", "r2")
        for line in listed:
            part = parts[float(line["value_ohm"])]
            self.assertEqual(line["positions"], positions_text(part["uses"], order))
            self.assertTrue(close(float(line["power_max_w"]), part["power"], 1e-12, 0.0),
                            f"{line} against {part['power']}")

        document = json_document(self, *args)
        self.assertEqual(document["parameters"]["channels"], channels)
        self.assertEqual(document["parameters"]["level_v"], 2)
        self.assertEqual([[line[key] for key in ("value_ohm", "quantity", "positions")] +
                          [repr(line["power_max_w"])] for line in document["parts"]],
                         [[value, quantities[value], line["positions"], line["power_max_w"]]
                          for value, line in zip(values, listed)])

    def test_power_at_the_level(self):
        """The power goes with the square of the level given; the level is read in volts or
        millivolts."""
        args = standard_args(DESIGNS[0], "E24", "ladder", False)
        at_two = csv_rows(self, *args, "--parts")
        for level, volts in (("775mV", 0.775), ("10V", 10.0), ("0.001", 0.001)):
            with self.subTest(level=level):
                listed = csv_rows(self, *args, "--level", level, "--parts")
                self.assertEqual([line["positions"] for line in listed],
                                 [line["positions"] for line in at_two])
                for line, two in zip(listed, at_two):
                    self.assertTrue(close(float(line["power_max_w"]),
                                          float(two["power_max_w"]) * (volts / 2) ** 2, 1e-12,
                                          0.0), line)
                self.assertEqual(json_document(self, *args, "--level", level)
                                 ["parameters"]["level_v"], volts)


TOLERANCE_COLUMNS = ("attenuation_worst_low_db", "attenuation_worst_high_db",
                     "attenuation_p99_low_db", "attenuation_p99_high_db", "mismatch_p99_db",
                     "input_worst_low_ohm", "input_worst_high_ohm", "input_p99_low_ohm",
                     "input_p99_high_ohm")
TRIALS = ("--trials", "2000")
DESIGN = DESIGNS[0]


def built_values(row, chosen):
    """R1 and R2 of a position as built: the chosen standard values or the ideal ones."""
    if chosen:
        return float(row["r1_chosen_ohm"]), number(row["r2_chosen_ohm"])
    return float(row["r1_ohm"]), number(row["r2_ohm"])


def spread(rows, key):
    return [float(row[f"{key}_high_db"]) - float(row[f"{key}_low_db"]) for row in rows]


class CornerChecks:
    """The checks of a run's worst-case columns against the corners of the bands."""

    def check_corners(self, rows, load, share, chosen):
        low, high = 1.0 - share, 1.0 + share
        for n, row in enumerate(rows, start=1):
            where = f"position {n}"
            r1, r2 = built_values(row, chosen)
            # Every part of a pair at the same corner moves the pair by the same factor, and
            # a string's R1 is the sum of its parts, all high or all low.
            corners = {
                "attenuation_worst_low_db": divider_db(r1 * low, r2 and r2 * high, load),
                "attenuation_worst_high_db": divider_db(r1 * high, r2 and r2 * low, load),
                "input_worst_low_ohm": input_ohm(r1 * low, r2 and r2 * low, load),
                "input_worst_high_ohm": input_ohm(r1 * high, r2 and r2 * high, load),
            }
            for key, expected in corners.items():
                self.assertTrue(close(float(row[key]), expected, relative=1e-11),
                                f"{where}: {key} {row[key]}, the corner gives {expected}")
            for quantity in ("attenuation", "input"):
                unit = "db" if quantity == "attenuation" else "ohm"
                bounds = [float(row[f"{quantity}_{which}_{unit}"])
                          for which in ("worst_low", "p99_low", "p99_high", "worst_high")]
                self.assertEqual(bounds, sorted(bounds), f"{where}: {quantity} {bounds}")
            mismatch = float(row["mismatch_p99_db"])
            widest = float(row["attenuation_worst_high_db"]) - float(
                row["attenuation_worst_low_db"])
            self.assertGreaterEqual(mismatch, 0.0, where)
            self.assertLessEqual(mismatch, widest + 1e-12, where)


class ToleranceColumns(CornerChecks, unittest.TestCase):
    """The worst case and the Monte Carlo of the values as built."""

    def test_worst_case_at_the_corners_and_the_samples_inside(self):
        tolerance = 1.0
        for design in DESIGNS:
            for series, build, combine in ((None, "ladder", False), (None, "string", False),
                                           ("E24", "ladder", False), ("E24", "string", True),
                                           ("E96", "ladder", True), ("E12", "string", False)):
                args = (*design_args(design), "--build", build, "--tolerance", "1", *TRIALS)
                if series:
                    args += ("--series", series) + (("--combine",) if combine else ())
                with self.subTest(run=" ".join(args)):
                    self.check_corners(csv_rows(self, *args), OHMS[design[1]],
                                       tolerance / 100.0, series is not None)
                    self.check_summary(json_document(self, *args))

    def check_summary(self, document):
        positions = document["positions"]
        summary = document["summary"]
        self.assertEqual(summary["mismatch_p99_worst_db"],
                         max(p["mismatch_p99_db"] for p in positions))
        self.assertEqual(summary["attenuation_p99_spread_worst_db"],
                         max(p["attenuation_p99_high_db"] - p["attenuation_p99_low_db"]
                             for p in positions))

    def test_parameters(self):
        for tolerance, more, expected in (("1", (), (1, 100000, 1)),
                                          ("0.5%", ("--trials", "1000", "--seed", "7"),
                                           (0.5, 1000, 7)),
                                          ("1%", ("--seed", "18446744073709551615", *TRIALS),
                                           (1, 2000, 18446744073709551615))):
            args = (*design_args(DESIGN), "--tolerance", tolerance, *more)
            with self.subTest(run=" ".join(args)):
                parameters = json_document(self, *args)["parameters"]
                self.assertEqual((parameters["tolerance_pct"], parameters["trials"],
                                  parameters["seed"]), expected)
                self.assertIsInstance(parameters["trials"], int)
                self.assertIsInstance(parameters["seed"], int)
                self.assertEqual(parameters["build"], "ladder")

    def test_ten_times_the_tolerance_ten_times_the_spread(self):
        # The same seed draws the same points of each band, so the spread scales with the
        # band but for the dividers' curvature.
        for build in ("ladder", "string"):
            args = (*design_args(DESIGN), "--series", "E24", "--build", build, *TRIALS)
            with self.subTest(build=build):
                wide = csv_rows(self, *args, "--tolerance", "1")
                narrow = csv_rows(self, *args, "--tolerance", "0.1")
                for n in range(2, len(wide) + 1):
                    a, b = wide[n - 1], narrow[n - 1]
                    ratios = {
                        "worst": spread([a], "attenuation_worst")[0] /
                        spread([b], "attenuation_worst")[0],
                        "p99": spread([a], "attenuation_p99")[0] /
                        spread([b], "attenuation_p99")[0],
                        "mismatch": float(a["mismatch_p99_db"]) / float(b["mismatch_p99_db"]),
                    }
                    for name, ratio in ratios.items():
                        self.assertTrue(9.5 < ratio < 10.5,
                                        f"position {n}: {name} spread ratio {ratio}")

    def test_same_seed_same_bytes(self):
        for build in ("ladder", "string"):
            for form in ("report", "csv", "json"):
                args = (*design_args(DESIGN), "--series", "E24", "--build", build,
                        "--tolerance", "1", "--seed", "7", *TRIALS, "--format", form)
                with self.subTest(run=" ".join(args)):
                    first = succeeded(self, run(*args))
                    completed = subprocess.run([PROGRAM, *args], capture_output=True,
                                               check=False)
                    self.assertEqual(completed.returncode, 0)
                    self.assertEqual(completed.stdout, first.out.encode("utf-8"))

    def test_other_seed_other_samples_within_the_margin(self):
        for build in ("ladder", "string"):
            args = (*design_args(DESIGN), "--series", "E24", "--build", build,
                    "--tolerance", "1", "--trials", "20000")
            with self.subTest(build=build):
                first = csv_rows(self, *args)
                other = csv_rows(self, *args, "--seed", "7")
                self.assertNotEqual([row["attenuation_p99_low_db"] for row in first],
                                    [row["attenuation_p99_low_db"] for row in other])
                for n, (a, b) in enumerate(zip(first, other), start=1):
                    for key in TOLERANCE_COLUMNS:
                        if "worst" in key:
                            self.assertEqual(a[key], b[key], f"position {n}: {key}")
                    # At 20000 trials the standard deviation over 30 seeds was at most 0.3 %
                    # of the worst-case band for the interval bounds and 0.6 % for the
                    # mismatch, so two seeds differ by far less than 5 % of it.
                    width = spread([a], "attenuation_worst")[0]
                    input_width = float(a["input_worst_high_ohm"]) - float(
                        a["input_worst_low_ohm"])
                    margins = {"attenuation_p99_low_db": width, "attenuation_p99_high_db": width,
                               "mismatch_p99_db": width, "input_p99_low_ohm": input_width,
                               "input_p99_high_ohm": input_width}
                    for key, band in margins.items():
                        difference = abs(float(a[key]) - float(b[key]))
                        self.assertLessEqual(difference, 0.05 * band,
                                             f"position {n}: {key} {a[key]} against {b[key]}")


def lines_of(text):
    return text.split("\n")


# The report's sections, their tables' headings and alignments.
FIGURE_HEADINGS = ["Att.(dB)", "Error(dB)", "Step(dB)", "Error(dB)", "Input", "Error(%)",
                   "Output"]
BAND_HEADINGS = ["Pos", "worst low", "worst high", "99% low", "99% high"]
TOLERANCE_HEADINGS = [["", "Att.(dB)", "", "", "", "Mismatch(dB)"],
                      BAND_HEADINGS + ["99th pct."]]
INPUT_HEADINGS = [["", "Input", "", "", ""], BAND_HEADINGS]
STRING_NOTE = ["R1: the string's resistance from the input to the position's contact, the sum",
               "of the d-R1 above it; no part of its own"]


def place_cells(test, line, cells):
    """Where each non-empty cell of cells stands in line, in order: start and end, in
    characters; only blanks, at least two, stand between them."""
    places = []
    at = 0
    for cell in cells:
        if cell == "":
            places.append(None)
            continue
        start = line.find(cell, at)
        test.assertGreaterEqual(start, 0, f"{cell!r} missing in {line!r}")
        test.assertEqual(line[at:start].strip(" "), "", f"{cell!r} in {line!r}")
        if at > 0:
            test.assertGreaterEqual(start - at, 2, f"{cell!r} in {line!r}")
        at = start + len(cell)
        test.assertIn(line[at:at + 1], ("", " "), f"{cell!r} in {line!r}")
        places.append((start, at))
    test.assertEqual(line[at:], "", f"more than the cells in {line!r}")
    return places


def check_grid(test, lines, table, right_aligned):
    """Each column's cells line up: on the right for the columns right_aligned, else on
    the left or on the right; no column reaches into the next."""
    placed = [place_cells(test, line, cells) for line, cells in zip(lines, table)]
    for column in range(len(table[0])):
        spans = [row[column] for row in placed if row[column] is not None]
        starts = {span[0] for span in spans}
        ends = {span[1] for span in spans}
        cells = [cells[column] for cells in table]
        if column in right_aligned:
            test.assertEqual(len(ends), 1, f"column {column} not right-aligned: {cells}")
        else:
            test.assertTrue(len(starts) == 1 or len(ends) == 1,
                            f"column {column} not aligned: {cells}")
        if column + 1 < len(table[0]):
            following = [row[column + 1] for row in placed if row[column + 1] is not None]
            test.assertLessEqual(max(end for _, end in spans) + 2,
                                 min(start for start, _ in following),
                                 f"column {column} reaches into the next")


def standard_tables(rows, build):
    """The cells of the standard-value tables as they should read, from the CSV: the
    resistors, and what they do."""
    string = build == "string"
    resistors = [["Pos", "d-R1 (A above to A)" if string else "R1 (input to A)",
                  "R2 (B to ground)"]]
    figures = [["Pos"] + (["R1"] if string else []) + FIGURE_HEADINGS]
    for n, row in enumerate(rows, start=1):

        def resistor(place):
            value = number(row[f"{place}_chosen_ohm"])
            if value is None:
                return "none"
            if "r1_joined" in row:
                return resistor_marking(value, number(row[f"{place}_first_ohm"]),
                                        number(row[f"{place}_second_ohm"]),
                                        row[f"{place}_joined"])
            return marking(value)

        if string:
            resistors.append([str(n), "" if n == 1 else resistor("d_r1"), resistor("r2")])
        else:
            resistors.append([str(n), "wire" if n == 1 else resistor("r1"), resistor("r2")])
        cells = [str(n)] + ([marking(float(row["r1_chosen_ohm"]))] if string else [])
        step = number(row["step_real_db"])
        step_error = number(row["step_error_db"])
        cells += [f"{float(row['attenuation_real_db']):.3f}",
                  signed(float(row['attenuation_error_db']), 3),
                  "" if step is None else f"{step:.3f}",
                  "" if step_error is None else signed(step_error, 3),
                  marking(float(row["input_real_ohm"])), signed(float(row['input_error_pct']), 2),
                  marking(float(row["output_real_ohm"]))]
        figures.append(cells)
    return resistors, figures


def wiring_lines(build, channels):
    """The wiring of a rotary build above its table of resistors."""
    deck_a = (["Deck A: its wiper to the output, the input on contact 1, and each string",
               "resistor d-R1 from the contact above (n - 1) to its own (n)."]
              if build == "string" else
              ["Deck A: its wiper to the output, each R1 from the input to its contact."])
    lines = ["Wiring, per channel: a switch of two decks, A and B, whose contact n makes",
             "position n; in the table A and B stand for the row's contact of each deck.",
             "Position 1, the loudest, is the clockwise end of the rotation (the shaft seen",
             "from the front); each position anticlockwise from it loses more."] + deck_a + [
             "Deck B: its wiper to the output, each R2 from its contact to ground.",
             "wire: the two points joined; none: the contact left open."]
    if channels > 1:
        lines.append(f"Each of the {channels} channels has two decks of its own, wired alike "
                     f"({2 * channels} decks).")
    return lines


def tolerance_tables(rows):
    """The tolerance section's tables, the attenuation and the input, from the CSV."""
    attenuation = [list(cells) for cells in TOLERANCE_HEADINGS]
    inputs = [list(cells) for cells in INPUT_HEADINGS]
    for n, row in enumerate(rows, start=1):
        attenuation.append([str(n)] + [f"{float(row[key]):.3f}"
                                       for key in TOLERANCE_COLUMNS[:5]])
        inputs.append([str(n)] + [marking(float(row[key])) for key in TOLERANCE_COLUMNS[5:]])
    return attenuation, inputs


class ReportSections(unittest.TestCase):
    """The sections of the report format follow the printed report, as the CSV has them."""

    def test_sections_follow_the_printed_report(self):
        for design in DESIGNS[:2]:
            plain = succeeded(self, run(*design_args(design))).out
            for build, combine in CONFIGURATIONS:
                for tolerance in (False, True):
                    args = standard_args(design, "E24", build, combine, "--channels", "2")
                    if design is DESIGNS[1] and not tolerance:
                        args += ("--slack", "0.125", "--window", "2")
                    if tolerance:
                        args += ("--tolerance", "1", *TRIALS)
                    with self.subTest(run=" ".join(args)):
                        text = succeeded(self, run(*args)).out
                        self.assertTrue(text.startswith(plain))
                        rest = lines_of(text[len(plain):])
                        rest = self.check_standard_section(rest, args, build, combine)
                        if tolerance:
                            self.assertEqual(rest[0], "", "a blank line between the sections")
                            rest = self.check_tolerance_section(rest[1:], args, build, "standard")
                        self.assertEqual(rest, [""], "the text ends with its last line")

    def test_a_long_parts_list_goes_on_over_rows(self):
        """Values used at many places have their places go on over rows of their own, and
        the level given is the one the power is at."""
        for build in ("ladder", "string"):
            design = ("10k", "10M", "0.5", "64")
            args = standard_args(design, "E6", build, True, "--level", "0.775")
            with self.subTest(run=" ".join(args)):
                plain = succeeded(self, run(*design_args(design))).out
                text = succeeded(self, run(*args)).out
                self.assertTrue(text.startswith(plain))
                rest = self.check_standard_section(lines_of(text[len(plain):]), args, build,
                                                   True)
                self.assertEqual(rest, [""])
                self.assertRegex(text, r"\n {20,}\S")

    def test_tolerance_alone_follows_the_printed_report(self):
        for build in ("ladder", "string"):
            args = (*design_args(DESIGN), "--build", build, "--tolerance", "0.1", *TRIALS)
            with self.subTest(run=" ".join(args)):
                plain = succeeded(self, run(*design_args(DESIGN))).out
                text = succeeded(self, run(*args)).out
                self.assertTrue(text.startswith(plain))
                rest = self.check_tolerance_section(lines_of(text[len(plain):]), args, build,
                                                    "ideal")
                self.assertEqual(rest, [""])

    def test_the_finished_command_prints_both_sections(self):
        args = (*design_args(DESIGN), "--series", "E24", "--tolerance", "1")
        text = succeeded(self, run(*args)).out
        plain = succeeded(self, run(*design_args(DESIGN))).out
        rest = lines_of(text[len(plain):])
        rest = self.check_standard_section(rest, args, "ladder", False)
        self.assertEqual(rest[0], "")
        self.assertEqual(self.check_tolerance_section(rest[1:], args, "ladder", "standard"),
                         [""])
        self.assertIn("\n100000 stereo builds, each resistor drawn uniformly within its band, "
                      "seed 1\n", text)

    def check_standard_section(self, lines, args, build, combine):
        """Checks the standard-value section at the start of lines; returns the lines after
        it."""
        rows = csv_rows(self, *args)
        summary = json_document(self, *args)["summary"]
        series = args[args.index("--series") + 1]
        title = f"Standard values: {series} series, {build} build" + (
            ", pairs where they earn their place" if combine else "")
        slack = args[args.index("--slack") + 1] if "--slack" in args else "0.05"
        window = int(args[args.index("--window") + 1]) if "--window" in args else (
            2 if build == "ladder" else 1)
        plural = "" if window == 1 else "s"
        if build == "ladder":
            rule = [f"Rule: each position's smallest input error within {slack} dB of its "
                    "smallest",
                    f"attenuation error; window: {window} series value{plural} on each side of "
                    "each ideal value"]
        else:
            rule = [f"Rule: the smallest worst input error within {slack} dB of the smallest "
                    "worst",
                    f"attenuation error; window: each R1 within {window} series step{plural} of "
                    "its ideal"]
        # Every ladder is exact; a string beyond what the exact search takes says so.
        self.assertIn(summary["search"], ("exact", "bounded") if build == "string" else
                      ("exact",))
        if summary["search"] == "bounded":
            rule += ["Search: the best a bounded search finds; the design is beyond what the "
                     "exact",
                     "search takes (a narrower window or a smaller source load brings it in)"]
        if combine:
            places = ("d_r1", "r2") if build == "string" else ("r1", "r2")
            resistors = sum(1 for row in rows for place in places
                            if number(row[f"{place}_chosen_ohm"]))
            rule += [f"Pairs: only where no single value comes within {slack} dB or one lowers "
                     "the",
                     f"input error by more than 1 %; {summary['pairs_used']} of {resistors} "
                     "resistors are pairs"]
        self.assertEqual(lines[:len(rule) + 2], [title] + rule + [""])
        lines = lines[len(rule) + 2:]
        channels = int(args[args.index("--channels") + 1]) if "--channels" in args else 1
        wiring = wiring_lines(build, channels)
        self.assertEqual(lines[:len(wiring) + 1], wiring + [""])
        lines = lines[len(wiring) + 1:]
        resistors, figures = standard_tables(rows, build)
        # The resistors, then a blank line and what they do, every column of that on the
        # right.
        grid = lines[:len(resistors)]
        check_grid(self, grid, resistors, {0})
        self.assertEqual(lines[len(resistors)], "")
        lines = lines[len(resistors) + 1:]
        check_grid(self, lines[:len(figures)], figures, set(range(len(figures[0]))))
        grid += lines[:len(figures)]
        for line in grid:
            self.assertFalse(line.endswith(" "), line)
        rest = lines[len(figures):]
        if build == "string":
            self.assertEqual(rest[:2], STRING_NOTE)
            rest = rest[2:]
        def worst_line(name, key, unit):
            error = summary[key]
            position = self.position_of(rows, key.replace("_worst", ""), error)
            return f"Worst {name} error{' ' * (11 - len(name))} = {signed(error, 3)} {unit} at " \
                   f"position {position}"

        worst_lines = ["", worst_line("attenuation", "attenuation_error_worst_db", "dB"),
                       worst_line("step", "step_error_worst_db", "dB"),
                       worst_line("input", "input_error_worst_pct", "%"), ""]
        self.assertEqual(rest[:5], worst_lines)
        tolerance = (f", {args[args.index('--tolerance') + 1]} % tolerance"
                     if "--tolerance" in args else "")
        self.assertEqual(rest[5], f"Parts list, {channels} channel{'s' if channels > 1 else ''}"
                                  f"{tolerance}:")
        return self.check_parts_table(rest[6:], args, build, combine, rows)

    def check_parts_table(self, lines, args, build, combine, rows):
        """Checks the parts list's table below its heading, and the line on the level;
        returns the lines after them."""
        load = json_document(self, *args)["parameters"]["load_ohm"]
        level = float(args[args.index("--level") + 1]) if "--level" in args else 2.0
        parts = soldered(rows, build, combine, load, level)
        listed = csv_rows(self, *args, "--parts")
        order = ("d_r1", "r2") if build == "string" else ("r1", "r2")
        table = [["Value", "Quantity", "Power", "Used at"]]
        used_at = []
        for line in listed:
            part = parts[float(line["value_ohm"])]
            table.append([order_code(float(line["value_ohm"])), line["quantity"],
                          power_marking(float(line["power_max_w"]))])
            used_at.append(used_at_text(part["uses"], order))
        # Where a value goes may go on over rows of its own, which hold nothing else; the
        # last column starts where its heading does.
        column = lines[0].index("Used at")
        grid, texts = [lines[0]], []
        at = 1
        while not lines[at].startswith("Total"):
            self.assertLessEqual(len(lines[at]), 80, lines[at])
            if lines[at][:column].strip():
                grid.append(lines[at])
                texts.append(lines[at][column:])
            else:
                self.assertEqual(lines[at][:column], " " * column, lines[at])
                texts[-1] += " " + lines[at][column:]
            at += 1
        self.assertEqual(texts, used_at)
        # The columns line up; of the last, its first word.
        table[0][3] = "Used"
        for cells, text in zip(table[1:], used_at):
            cells.append(text.split(" ")[0])
        check_grid(self, [line[:column] + line[column:].split(" ")[0] for line in grid],
                   table, {0, 1, 2})
        total = sum(int(line["quantity"]) for line in listed)
        self.assertEqual(lines[at].split(), ["Total", str(total)])
        self.assertEqual(lines[at].index(str(total)) + len(str(total)),
                         grid[0].index("Quantity") + len("Quantity"))
        level_text = "%r" % level if level != int(level) else str(int(level))
        self.assertEqual(lines[at + 1:at + 3],
                         ["Power: the most that one resistor of the value takes, whatever the "
                          "setting,", f"with {level_text} V rms across the input"])
        return lines[at + 3:]

    def check_tolerance_section(self, lines, args, build, values):
        rows = csv_rows(self, *args)
        document = json_document(self, *args)
        parameters, summary = document["parameters"], document["summary"]
        percent = args[args.index("--tolerance") + 1].rstrip("%")
        self.assertEqual(lines[0], f"Tolerance: every resistor within +-{percent} % of its "
                         f"{values} value, {build} build")
        self.assertEqual(lines[1], f"{parameters['trials']} stereo builds, each resistor drawn "
                         f"uniformly within its band, seed {parameters['seed']}")
        self.assertEqual(lines[2], "")
        attenuation, inputs = tolerance_tables(rows)
        lines = lines[3:]
        check_grid(self, lines[:len(attenuation)], attenuation, set(range(len(attenuation[0]))))
        self.assertEqual(lines[len(attenuation)], "", "a blank line between the tables")
        lines = lines[len(attenuation) + 1:]
        check_grid(self, lines[:len(inputs)], inputs, set(range(len(inputs[0]))))
        rest = lines[len(inputs):]
        mismatch = summary["mismatch_p99_worst_db"]
        widest = summary["attenuation_p99_spread_worst_db"]
        mismatches = [float(row["mismatch_p99_db"]) for row in rows]
        spreads = spread(rows, "attenuation_p99")
        self.assertEqual(rest[:3], [
            "", f"Worst channel mismatch (99th percentile) = {mismatch:.3f} dB at position "
            f"{mismatches.index(max(mismatches)) + 1}",
            f"Widest 99% attenuation interval         = {widest:.3f} dB at position "
            f"{spreads.index(max(spreads)) + 1}"])
        return rest[3:]

    @staticmethod
    def position_of(rows, key, value):
        return [float(row[key]) if row[key] else None for row in rows].index(value) + 1

    def test_out_of_range_flagged(self):
        # 0.5 dB steps from a 10 ohm source: the ideal R1 of position 2 is below 1 ohm.
        args = ("--source", "10", "--load", "100k", "--db", "0.5", "--steps", "3", "--series",
                "E12")
        text = succeeded(self, run(*args)).out
        self.assertRegex(text, r"\n  2  1\.00!  ")
        # The note follows the table of resistors, which holds the mark.
        self.assertRegex(text, r"\n  3  [^\n]*\n! the ideal value lies outside the series' "
                         r"range of 1 to 10M: the value at\nits nearer end is used\n\nPos  Att")
        rows = csv_rows(self, *args)
        self.assertEqual(rows[1]["r1_chosen_ohm"], "1")
        self.assertEqual(rows[1]["out_of_range"], "r1")
        self.assertEqual(rows[0]["out_of_range"], "")
        flagged = json_document(self, *args)["positions"]
        self.assertEqual([p["out_of_range"] for p in flagged],
                         [None, "r1"] + [row["out_of_range"] or None for row in rows[2:]])


# The report's width: designs at the ends of the ranges (the smallest and largest loads, the
# finest and the coarsest step, the most positions, a relay termination of near 1G), each
# with every build and family of options, the widest values and the longest notes each
# brings.
WIDTH_DESIGNS = (("1", "1", "0.5"), ("10M", "10M", "0.1"), ("4k7", "10M", "19"),
                 ("600", "600", "6"), ("9M1", "10M", "0.05"))
WIDTH_FAMILIES = (
    ("--steps", "64"),
    ("--steps", "64", "--series", "E6"),
    ("--steps", "64", "--series", "E192", "--combine", "--slack", "0.125", "--window", "10"),
    ("--steps", "64", "--tolerance", "20", "--trials", "100"),
    ("--steps", "63", "--mute", "--series", "E24", "--channels", "1000", "--tolerance", "0.1",
     "--trials", "100"),
    ("--steps", "64", "--build", "string", "--series", "E96", "--combine", "--tolerance", "20",
     "--trials", "100"),
    ("--steps", "63", "--build", "string", "--mute", "--tolerance", "1", "--trials", "100"),
    ("--law", "0:0.5:20,30,40,mute", "--build", "string", "--series", "E12"),
    ("--build", "relay", "--stages", "8"),
    ("--build", "relay", "--stages", "8", "--mute", "--series", "E6", "--combine",
     "--channels", "1000", "--tolerance", "5", "--trials", "100"),
    # Values of the user's own with every figure a double has.
    ("--steps", "64", "--series", "E24", "--combine", "--slack", "0.12345678901234568",
     "--level", "0.0012345678901234567", "--tolerance", "0.14444444444444443", "--trials", "100",
     "--seed", "18446744073709551615"),
)
TERMINAL_COLUMNS = 80


class ReportWidth(unittest.TestCase):
    """Every line of the report fits an 80-column terminal and is ASCII, for every build and
    family of options."""

    def test_every_line_fits_a_terminal(self):
        runs = []
        for (source, load, db), family in ((d, f) for d in WIDTH_DESIGNS for f in WIDTH_FAMILIES):
            given = ("--source", source, "--load", load)
            runs.append(given + (() if "--law" in family else ("--db", db)) + family)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda args: run(*args), runs))
        widest = 0
        for result in results:
            with self.subTest(run=result.describe()):
                succeeded(self, result)
                self.assertTrue(result.out.isascii())
                for line in lines_of(result.out):
                    self.assertLessEqual(len(line), TERMINAL_COLUMNS, line)
                    widest = max(widest, len(line))
        # The measure sees lines near the limit, not only short ones.
        self.assertGreater(widest, TERMINAL_COLUMNS - 5)


DESIGN_ARGS = design_args(DESIGN)

# Refusals: the arguments, and the lines expected on standard error, each given by
# fragments it must hold in order.
REFUSALS = (
    ((*DESIGN_ARGS, "--series", "E10"),
     [["--series 'E10'", "not a series", "E6, E12, E24, E48, E96 or E192"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--build", "spiral"),
     [["--build 'spiral'", "not a build", "ladder, string or relay"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--channels", "0"),
     [["--channels '0'", "1 to 1000"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--channels", "two"),
     [["--channels 'two'", "a whole number"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--slack", "-0.1"), [["--slack '-0.1'", "0 to 20 dB"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--slack", "21"), [["--slack '21'", "0 to 20 dB"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--slack", "nan"), [["--slack 'nan'", "not a slack"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--window", "0"), [["--window '0'", "1 to 10"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--window", "11"), [["--window '11'", "1 to 10"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--window", "2.5"),
     [["--window '2.5'", "a whole number"]]),
    ((*DESIGN_ARGS, "--slack", "0.1"), [["--slack", "--series"]]),
    ((*DESIGN_ARGS, "--window", "2"), [["--window", "--series"]]),
    ((*DESIGN_ARGS, "--tolerance", "0"), [["--tolerance '0'", "above 0 and at most 20"]]),
    ((*DESIGN_ARGS, "--tolerance", "25"), [["--tolerance '25'", "above 0 and at most 20"]]),
    ((*DESIGN_ARGS, "--tolerance", "1.5x"), [["--tolerance '1.5x'", "not a percentage"]]),
    ((*DESIGN_ARGS, "--tolerance", "1", "--trials", "5"),
     [["--trials '5'", "100 to 10000000"]]),
    ((*DESIGN_ARGS, "--tolerance", "1", "--seed", "-1"),
     [["--seed '-1'", "0 to 18446744073709551615"]]),
    ((*DESIGN_ARGS, "--tolerance", "1", "--seed", "18446744073709551616"),
     [["--seed '18446744073709551616'", "0 to 18446744073709551615"]]),
    ((*DESIGN_ARGS, "--combine"), [["--combine", "--series"]]),
    ((*DESIGN_ARGS, "--channels", "2"), [["--channels", "--series"]]),
    ((*DESIGN_ARGS, "--level", "2V"), [["--level", "--series"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--level", "2kV"),
     [["--level '2kV'", "not a voltage", "775mV"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--level", "0.9mV"),
     [["--level '0.9mV'", "out of range (1mV to 1000V)"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--level", "1000.1"),
     [["--level '1000.1'", "out of range (1mV to 1000V)"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--level", "-2V"),
     [["--level '-2V'", "out of range (1mV to 1000V)"]]),
    ((*DESIGN_ARGS, "--parts", "--format", "csv"), [["--parts", "--series"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--parts"), [["--parts", "--format csv"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--parts", "--format", "json"),
     [["--parts", "--format csv"]]),
    ((*DESIGN_ARGS, "--trials", "1000"), [["--trials", "--tolerance"]]),
    ((*DESIGN_ARGS, "--seed", "7"), [["--seed", "--tolerance"]]),
    ((*DESIGN_ARGS, "--series", "E10", "--tolerance", "25"),
     [["--series 'E10'", "not a series"], ["--tolerance '25'", "at most 20"]]),
    # One line for one argument: what it goes with first.
    ((*DESIGN_ARGS, "--parts"), [["--parts", "--series"]]),
    ((*DESIGN_ARGS, "--build", "string"), [["--build", "--series", "--tolerance"]]),
    # The options without a value, given one.
    ((*DESIGN_ARGS, "--series", "E24", "--combine=1"),
     [["--combine takes no value", "'--combine=1'"]]),
    ((*DESIGN_ARGS, "--series", "E24", "--parts=yes", "--format", "csv"),
     [["--parts takes no value", "'--parts=yes'"]]),
    (("--version=2",), [["--version takes no value", "'--version=2'"]]),
    # Without the design values the builder's options go to the dialogue, under the same
    # rules; what only a design takes is refused, one line for each.
    (("--combine",), [["--combine", "--series"]]),
    (("--build", "string"), [["--build", "--series", "--tolerance"]]),
    (("--tolerance", "1", "--trials", "5"), [["--trials '5'", "100 to 10000000"]]),
    (("--series", "E24", "--format", "csv", "--parts", "--mute"),
     [["--mute", "goes with a design", "--source, --load, --db and --steps"],
      ["--format 'csv':", "goes with a design", "--source, --load, --db and --steps"],
      ["--parts", "goes with a design", "--source, --load, --db and --steps"]]),
    (("--series", "E24", "--build", "relay"),
     [["--build 'relay':", "goes with a design", "--source, --load, --db and --stages"]]),
    (("--stages", "3"),
     [["--stages '3':", "goes with a design", "--source, --load, --db and --stages"]]),
)


class Refusals(FigureChecks, CornerChecks, unittest.TestCase):
    """A bad value or an option without what it needs: one line each, status 2, no output."""

    def test_refusals(self):
        for args, expected in REFUSALS:
            with self.subTest(run="attenuator " + " ".join(args)):
                result = run(*args)
                self.assertEqual(result.status, 2)
                self.assertEqual(result.out, "")
                self.assertTrue(result.err.endswith("\n"))
                lines = result.err[:-1].split("\n")
                self.assertEqual(len(lines), len(expected), result.err)
                for line, fragments in zip(lines, expected):
                    self.assertTrue(line.startswith("attenuator: "), line)
                    pattern = ".*".join(re.escape(fragment) for fragment in fragments)
                    self.assertRegex(line, pattern)

    def test_accepted_forms(self):
        """Each accepted form does what it says, not merely something."""
        # A series named in small letters is the same series.
        for form in ("report", "csv", "json"):
            with self.subTest(series="e24", form=form):
                self.assertEqual(
                    succeeded(self, run(*DESIGN_ARGS, "--series", "e24", "--format", form)).out,
                    succeeded(self, run(*DESIGN_ARGS, "--series", "E24", "--format", form)).out)

        # E192 in the string build: its values, in a string.
        with self.subTest(more="--series E192 --build string"):
            args = (*DESIGN_ARGS, "--series", "E192", "--build", "string")
            parameters = json_document(self, *args)["parameters"]
            self.assertEqual((parameters["series"], parameters["build"]), ("E192", "string"))
            self.check_figures(DESIGN, "E192", "string", False, csv_rows(self, *args),
                               csv_rows(self, *DESIGN_ARGS))

        # A thousand channels: a thousand times the parts of one.
        with self.subTest(more="--series E6 --channels 1000"):
            args = (*DESIGN_ARGS, "--series", "E6")
            one = csv_rows(self, *args, "--parts")
            thousand = csv_rows(self, *args, "--channels", "1000", "--parts")
            self.assertEqual([line["value_ohm"] for line in thousand],
                             [line["value_ohm"] for line in one])
            self.assertEqual([int(line["quantity"]) for line in thousand],
                             [1000 * int(line["quantity"]) for line in one])
            self.assertIn("\nParts list, 1000 channels:\n",
                          succeeded(self, run(*args, "--channels", "1000")).out)

        # The widest band: the corners at 20 %.
        with self.subTest(more="--tolerance 20"):
            args = (*DESIGN_ARGS, "--tolerance", "20", *TRIALS)
            self.assertEqual(json_document(self, *args)["parameters"]["tolerance_pct"], 20)
            self.check_corners(csv_rows(self, *args), OHMS[DESIGN[1]], 0.2, False)

        # A percent sign changes nothing.
        seeded = ("--trials", "100", "--seed", "0")
        for form in ("report", "json"):
            with self.subTest(tolerance="0.5%", form=form):
                self.assertEqual(
                    succeeded(self, run(*DESIGN_ARGS, "--tolerance", "0.5%", *seeded,
                                        "--format", form)).out,
                    succeeded(self, run(*DESIGN_ARGS, "--tolerance", "0.5", *seeded,
                                        "--format", form)).out)

        # Seed 0 is a seed of its own, and repeats.
        with self.subTest(seed="0"):
            args = (*DESIGN_ARGS, "--tolerance", "0.5", *seeded, "--format", "csv")
            first = succeeded(self, run(*args)).out
            again = subprocess.run([PROGRAM, *args], stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=300, check=False)
            self.assertEqual(again.returncode, 0)
            self.assertEqual(again.stdout.decode("utf-8"), first)
            other = csv_rows(self, *DESIGN_ARGS, "--tolerance", "0.5", "--trials", "100",
                             "--seed", "1")
            zero = list(csv.DictReader(io.StringIO(first, newline="")))
            for key in ("attenuation_p99_low_db", "mismatch_p99_db", "input_p99_high_ohm"):
                self.assertNotEqual([row[key] for row in zero[1:]],
                                    [row[key] for row in other[1:]], key)
            self.assertEqual(json_document(self, *args[:-2])["parameters"]["seed"], 0)

        # The parts list in CSV is the parts of the build, and the JSON's parts section.
        with self.subTest(more="--series E48 --parts --format csv"):
            args = (*DESIGN_ARGS, "--series", "E48")
            listed = csv_rows(self, *args, "--parts")
            self.assertEqual(list(listed[0]),
                             ["value_ohm", "quantity", "positions", "power_max_w"])
            quantities = {float(line["value_ohm"]): int(line["quantity"]) for line in listed}
            self.assertEqual(quantities, dict(build_parts(csv_rows(self, *args), "ladder",
                                                          False)))
            self.assertTrue(set(quantities) <= set(series_values("E48")))
            self.assertEqual([(part["value_ohm"], part["quantity"])
                              for part in json_document(self, *args)["parts"]],
                             list(quantities.items()))


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=1)
