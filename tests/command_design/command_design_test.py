#!/usr/bin/env python3
"""Designs from the command line, read back by Python's csv and json modules.

Run as: command_design_test.py PATH_TO_ATTENUATOR [unittest options]

For each design the CSV and the JSON are checked against the report format's numbers of the
same design (the report prints kOhm with 4 decimals, so those are compared as rounded), and
against the ladder's own relations (constant input resistance, the outputs' extremes). The
program runs with a standard input that is never written, so a read would hang it until the
timeout, and once with standard input closed.
"""

import csv
import decimal
import io
import itertools
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
TIMEOUT_SECONDS = 10

COLUMNS = ["position", "attenuation_db", "r1_ohm", "r2_ohm", "d_r1_ohm", "input_ohm",
           "output_ohm"]

# (source, load, dB per step, steps) as given, and the same in ohms.
DESIGNS = [
    (("10k", "100k", "3", "5"), (10000.0, 100000.0, 3.0, 5)),
    (("10k", "100k", "3", "1"), (10000.0, 100000.0, 3.0, 1)),
    (("10k", "100k", "1", "64"), (10000.0, 100000.0, 1.0, 64)),
    (("10k", "100k", "2dB", "24"), (10000.0, 100000.0, 2.0, 24)),
    # The load below the source, the step still buildable (the limit is 7.08k).
    (("10k", "8k", "3", "5"), (10000.0, 8000.0, 3.0, 5)),
    # The load equal to the source: no shunt at position 1 either.
    (("4k7", "4.7k", "1.5", "12"), (4700.0, 4700.0, 1.5, 12)),
]


class Run:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err


def run(arguments, stdin_closed=False):
    """Runs the program; its standard input is a pipe that nobody writes and that stays open
    (or, with stdin_closed, no descriptor 0 at all)."""
    command = [PROGRAM] + list(arguments)
    if stdin_closed:
        command = ["sh", "-c", 'exec "$0" "$@" <&-'] + command
    read_end, write_end = os.pipe()
    try:
        completed = subprocess.run(command, stdin=read_end, capture_output=True,
                                   timeout=TIMEOUT_SECONDS)
    finally:
        os.close(read_end)
        os.close(write_end)
    return Run(completed.returncode, completed.stdout, completed.stderr)


def design_arguments(given, output_format):
    source, load, db, steps = given
    return ["--source", source, "--load", load, "--db", db, "--steps", steps,
            "--format", output_format]


def parse_report(text):
    """The report's numbers: its head, the rows (step -> kOhm values) and the summary."""
    def number_after(label):
        match = re.search(re.escape(label) + r"\s*(-?[0-9.]+)", text)
        if match is None:
            raise AssertionError("no %r in the report:\n%s" % (label, text))
        return float(match.group(1))

    report = {
        "source_kohm": number_after("Source loading resistance="),
        "load_kohm": number_after("Attenuator wiper load res. ="),
        "db_per_step": number_after("Attenuation per step ="),
        "steps": int(number_after("Number of steps =")),
        "max_kohm": number_after("Max attenuator output resistance ="),
        "min_kohm": number_after("Min attenuator output resistance ="),
        "delta_kohm": number_after("Delta att output resistance      ="),
        "rows": {},
    }
    for line in text.split("\n"):
        fields = line.split()
        if len(fields) == 5 and re.fullmatch(r"[0-9]+", fields[0]):
            report["rows"][int(fields[0])] = [float(field) for field in fields[1:]]
    return report


def parse_ohms(text):
    """A resistance as a message writes it (470, 1.34, 4.7k, 5.02M) or as a schematic does
    (4k7, 1R5, 10M), in ohms."""
    match = re.fullmatch(r"([0-9]+)([.kMR]?)([0-9]*)([kM]?)", text)
    if match is None:
        raise ValueError(text)
    whole, mark, fraction, multiplier = match.groups()
    power = {"k": 3, "M": 6}.get(multiplier or mark, 0)
    return float(decimal.Decimal(whole + "." + (fraction or "0")).scaleb(power))


def significant(text):
    """The decimal value of a number text, normalised: equal for equal numbers."""
    return decimal.Decimal(text).normalize()


class CommandDesignTest(unittest.TestCase):
    def assert_rounded(self, ohms, reported_kohm, what):
        # The report rounds kOhm to 4 decimals; a value within half a unit of the last
        # decimal (and a hair for the conversion from ohms) prints as the report shows it.
        kohm = ohms / 1000.0
        tolerance = 0.00005 * (1 + 1e-9) + 1e-12 * abs(kohm)
        self.assertLessEqual(abs(kohm - reported_kohm), tolerance,
                             "%s: %r ohms against the report's %.4f kOhm"
                             % (what, ohms, reported_kohm))

    def assert_close(self, value, expected, what, relative=1e-12):
        self.assertTrue(math.isclose(value, expected, rel_tol=relative, abs_tol=1e-9),
                        "%s: %r, expected %r" % (what, value, expected))

    def report_of(self, given):
        result = run(design_arguments(given, "report"))
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.err, b"")
        return parse_report(result.out.decode("ascii"))

    def check_shortest(self, text, what):
        """A number text: the shortest that reads back, so Python's repr (the shortest
        digits, the closest of them) names the same decimal."""
        value = float(text)
        self.assertTrue(math.isfinite(value), "%s: %s" % (what, text))
        self.assertEqual(significant(text), significant(repr(value)), "%s: %s" % (what, text))

    def check_positions(self, positions, ohms, report):
        """positions: one dict per row, the numbers as floats, None where empty."""
        source, load, db, steps = ohms
        self.assertEqual(len(positions), steps)
        for index, row in enumerate(positions):
            n = index + 1
            self.assertEqual(row["position"], n)
            self.assertEqual(row["attenuation_db"], (n - 1) * db, "position %d" % n)
        first = positions[0]
        self.assertEqual(first["r1_ohm"], 0.0)
        self.assertIsNone(first["d_r1_ohm"])
        self.assertEqual(first["output_ohm"], 0.0)
        if load > source:
            self.assert_close(first["r2_ohm"], source * load / (load - source), "R2 at 1")
            self.assert_close(first["input_ohm"], source, "input at 1", 1e-9)
        else:
            self.assertIsNone(first["r2_ohm"])
            self.assertEqual(first["input_ohm"], load)
        self.assertEqual(sorted(report["rows"]), list(range(2, steps + 1)))
        for row in positions[1:]:
            n = row["position"]
            what = "position %d" % n
            r1, r2 = row["r1_ohm"], row["r2_ohm"]
            self.assertGreater(r1, 0.0, what)
            self.assertGreater(r2, 0.0, what)
            self.assert_close(row["d_r1_ohm"], r1 - positions[n - 2]["r1_ohm"], what, 1e-9)
            self.assert_close(row["input_ohm"], source, what + " input", 1e-9)
            self.assert_close(row["output_ohm"], 1.0 / (1.0 / r1 + 1.0 / r2 + 1.0 / load),
                              what + " output", 1e-9)
            attenuation, r1_kohm, r2_kohm, d_r1_kohm = report["rows"][n]
            self.assertAlmostEqual(row["attenuation_db"], attenuation, places=4)
            self.assert_rounded(r1, r1_kohm, what + " R1")
            self.assert_rounded(r2, r2_kohm, what + " R2")
            self.assert_rounded(row["d_r1_ohm"], d_r1_kohm, what + " d-R1")

    def test_csv_agrees_with_the_report(self):
        for given, ohms in DESIGNS:
            with self.subTest(design=given):
                report = self.report_of(given)
                result = run(design_arguments(given, "csv"))
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(result.err, b"")
                text = result.out.decode("ascii")
                # RFC 4180: every record ends with CR LF, and no bare LF stands anywhere.
                self.assertTrue(text.endswith("\r\n"))
                self.assertEqual(text.count("\n"), text.count("\r\n"))
                self.assertEqual(text.count("\r\n"), ohms[3] + 1)
                rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
                self.assertEqual(rows[0], COLUMNS)
                positions = []
                for row in rows[1:]:
                    self.assertEqual(len(row), len(COLUMNS))
                    values = {}
                    for name, field in zip(COLUMNS, row):
                        if field == "":
                            values[name] = None
                        elif name == "position":
                            self.assertRegex(field, r"^[1-9][0-9]*$")
                            values[name] = int(field)
                        else:
                            self.check_shortest(field, name)
                            values[name] = float(field)
                    positions.append(values)
                self.check_positions(positions, ohms, report)

    def test_json_agrees_with_the_report(self):
        for given, ohms in DESIGNS:
            with self.subTest(design=given):
                report = self.report_of(given)
                result = run(design_arguments(given, "json"))
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(result.err, b"")
                text = result.out.decode("utf-8")
                self.assertTrue(text.endswith("}\n"))

                def no_constant(name):
                    raise AssertionError("not JSON: " + name)

                def keys_kept(pairs):
                    keys = [key for key, _ in pairs]
                    self.assertEqual(len(keys), len(set(keys)), keys)
                    return pairs

                pairs = json.loads(text, object_pairs_hook=keys_kept,
                                   parse_constant=no_constant)
                document = json.loads(text)
                # Keys in the documented order, at every level.
                self.assertEqual([key for key, _ in pairs], ["parameters", "positions", "summary"])
                self.assertEqual(list(document["parameters"]),
                                 ["source_ohm", "load_ohm", "db_per_step", "steps"])
                source, load, db, steps = ohms
                self.assertEqual(document["parameters"],
                                 {"source_ohm": source, "load_ohm": load, "db_per_step": db,
                                  "steps": steps})
                self.assertIsInstance(document["parameters"]["steps"], int)
                self.assert_rounded(source, report["source_kohm"], "source")
                self.assert_rounded(load, report["load_kohm"], "load")
                self.assertEqual(report["db_per_step"], db)
                self.assertEqual(report["steps"], steps)
                for position in document["positions"]:
                    self.assertEqual(list(position), COLUMNS)
                    self.assertIsInstance(position["position"], int)
                # Every number text as the shortest that reads back.
                for number in re.findall(r"(?<=: )-?[0-9][0-9.e+-]*", text):
                    self.check_shortest(number, "JSON number")
                positions = document["positions"]
                self.check_positions(positions, ohms, report)

                summary = document["summary"]
                if steps == 1:
                    self.assertIsNone(summary)
                    continue
                self.assertEqual(list(summary),
                                 ["output_max_ohm", "output_min_ohm", "output_delta_ohm"])
                outputs = [position["output_ohm"] for position in positions[1:]]
                self.assertEqual(summary["output_max_ohm"], max(outputs))
                self.assertEqual(summary["output_min_ohm"], min(outputs))
                self.assert_close(summary["output_delta_ohm"],
                                  summary["output_max_ohm"] - summary["output_min_ohm"],
                                  "delta", 1e-9)
                self.assert_rounded(summary["output_max_ohm"], report["max_kohm"], "max")
                self.assert_rounded(summary["output_min_ohm"], report["min_kohm"], "min")
                self.assert_rounded(summary["output_delta_ohm"], report["delta_kohm"], "delta")

    def test_csv_and_json_hold_the_same_numbers(self):
        for given, _ in DESIGNS:
            with self.subTest(design=given):
                csv_rows = list(csv.reader(io.StringIO(
                    run(design_arguments(given, "csv")).out.decode("ascii"), newline="")))
                document = json.loads(run(design_arguments(given, "json")).out)
                for row, position in zip(csv_rows[1:], document["positions"], strict=True):
                    for name, field in zip(COLUMNS, row):
                        expected = None if field == "" else float(field)
                        self.assertEqual(position[name], expected, name)

    def assert_refused(self, arguments, lines):
        """Status 2, nothing on standard output, and on standard error these lines."""
        result = run(arguments)
        self.assertEqual(result.status, 2, result.err)
        self.assertEqual(result.out, b"")
        self.assertEqual(result.err, b"".join(b"attenuator: " + line + b"\n" for line in lines))

    def test_an_unbuildable_design_is_refused(self):
        message = (b"--load 1k is too small for a 10k source at 3 dB per step: "
                   b"the wiper load must be at least 7.08k")
        for output_format in ["report", "csv", "json"]:
            with self.subTest(format=output_format):
                self.assert_refused(design_arguments(("10k", "1k", "3", "5"), output_format),
                                    [message])
        # At the bound that the message names, the design is made.
        result = run(design_arguments(("10k", "7.08k", "3", "5"), "csv"))
        self.assertEqual(result.status, 0, result.err)

    def test_the_bound_named_builds_and_a_load_below_the_limit_does_not(self):
        # (source, dB per step), each as given; the limit is source x 10^(-dB/20).
        designs = [("10k", "3"), ("4k7", "1.5"), ("470", "6"), ("1k", "0.001"),
                   ("999999", "0.001"), ("10M", "19.99"), ("10M", "0.001"), ("1R5", "1"),
                   ("2M2", "0.5"), ("4421.5658650993555", "2.13"), ("817.70761090292717", "1.35"),
                   ("22", "6"), ("100k", "0.000001")]
        pattern = re.compile(rb"^attenuator: --load 1 is too small for a [0-9.kM]+ source at "
                             rb"[0-9.e-]+ dB per step: the wiper load must be at least "
                             rb"([0-9.kM]+)\n$")
        for source, db in designs:
            with self.subTest(source=source, db=db):
                refused = run(design_arguments((source, "1", db, "3"), "csv"))
                self.assertEqual(refused.status, 2)
                self.assertEqual(refused.out, b"")
                match = pattern.match(refused.err)
                self.assertIsNotNone(match, refused.err)
                bound = match.group(1).decode("ascii")
                at_bound = run(design_arguments((source, bound, db, "3"), "csv"))
                self.assertEqual(at_bound.status, 0, refused.err + at_bound.err)
                # The bound read back lies above the limit, and a load a little below the
                # limit is refused.
                source_ohm = float(parse_ohms(source))
                limit = source_ohm * 10.0 ** (-float(db) / 20.0)
                self.assertGreater(parse_ohms(bound), limit * (1 - 1e-12), bound)
                below = repr(limit * (1 - 1e-9))
                self.assertEqual(run(design_arguments((source, below, db, "3"), "csv")).status,
                                 2, below)

    def test_resistances_from_one_ohm_to_ten_megohm(self):
        for source, load in [("1", "1"), ("1R", "10M"), ("10M", "10M"), ("1e7", "1.0"),
                             ("10000k", "100k")]:
            with self.subTest(source=source, load=load):
                result = run(design_arguments((source, load, "3", "1"), "csv"))
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(result.err, b"")
        for option, text in [("--source", "0.99"), ("--source", "10.1M"), ("--load", "0R99"),
                             ("--load", "10000001")]:
            with self.subTest(option=option, text=text):
                arguments = design_arguments(("10k", "100k", "3", "5"), "report")
                arguments[arguments.index(option) + 1] = text
                self.assert_refused(arguments, [option.encode() + b" '" + text.encode() +
                                                b"': out of range (1 to 10M)"])

    def test_words_in_any_letter_case_and_unique_beginnings_give_the_same_bytes(self):
        full = ["--source", "10k", "--load", "100k", "--db", "2", "--steps", "12",
                "--series", "E24", "--build", "string", "--format", "json"]
        expected = run(full)
        self.assertEqual(expected.status, 0, expected.err)
        for arguments in [
                ["--source", "10k", "--load", "100k", "--db", "2", "--steps", "12",
                 "--series", "e24", "--build", "String", "--format", "JSON"],
                ["--so", "10k", "--lo", "100k", "--d", "2", "--ste", "12", "--ser", "E24",
                 "--b=STRING", "--f", "Json"]]:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(result.err, b"")
                self.assertEqual(result.out, expected.out)

    def test_an_ambiguous_or_misspelt_option_is_one_line(self):
        see_help = b" (see 'attenuator --help')"
        cases = [
            (["--s", "10k"],
             [b"ambiguous option '--s': it could be --source, --steps, --stages, --series, --slack, --stock, --stock-only or --seed" +
              see_help]),
            (["--s", "10k", "--load", "100k", "--db", "3", "--steps", "5"],
             [b"ambiguous option '--s': it could be --source, --steps, --stages, --series, --slack, --stock, --stock-only or --seed" +
              see_help]),
            (["--source", "10k", "--load", "100k", "--db", "3", "--steps", "5", "--sereis",
              "E24", "--combine"],
             [b"unknown argument '--sereis': did you mean --series?" + see_help]),
            (["--frobnicate", "x"], [b"unknown argument '--frobnicate'" + see_help]),
        ]
        for arguments, lines in cases:
            with self.subTest(arguments=arguments):
                self.assert_refused(arguments, lines)

    def test_a_refused_argument_reaches_the_terminal_as_printable_ascii(self):
        # A CSI byte, a C1 control in UTF-8, invalid UTF-8, a bidirectional override, an
        # escape sequence: each quoted so that bash reads back the same bytes.
        nasty = [b"\x9b", b"\xc2\x9b31m", b"\xff\xfe10k", b"\xe2\x80\xae" + b"k01",
                 b"\x1b[2J\x1b[H", b"4k7\xce\xa9", b"it's \x07\x7f"]
        for argument in nasty:
            for option in ["--source", None]:
                with self.subTest(argument=argument, option=option):
                    arguments = ([option, argument, "--load", "100k", "--db", "3", "--steps",
                                  "5"] if option else [argument])
                    result = run(arguments)
                    self.assertEqual(result.status, 2)
                    self.assertEqual(result.out, b"")
                    self.assertTrue(result.err.endswith(b"\n"))
                    line = result.err[:-1]
                    self.assertTrue(all(0x20 <= byte < 0x7f for byte in line), line)
                    if option:
                        quoted = re.match(rb"^attenuator: --source (.*): not a resistance",
                                          line).group(1)
                    else:
                        quoted = re.match(rb"^attenuator: unknown argument (.*) \(see ",
                                          line).group(1)
                    read_back = subprocess.run(["bash", "-c", b"printf %s " + quoted],
                                               capture_output=True, timeout=TIMEOUT_SECONDS,
                                               env=dict(os.environ, LC_ALL="C.UTF-8"))
                    self.assertEqual(read_back.stdout, argument, quoted)

    def test_each_refused_argument_is_one_line_and_nothing_is_written(self):
        # In their order: unknown arguments, then each value, then the missing options.
        cases = [
            (["--source", "4,7k", "--load", "100k", "--db", "3", "--steps", "5"],
             [b"attenuator: --source '4,7k': not a resistance"]),
            (["--source", "10k", "--load", "100k", "--db", "20", "--steps", "5"],
             [b"attenuator: --db '20': out of range"]),
            (["--source", "10k", "--steps", "65", "--format", "xml"],
             [b"attenuator: --steps '65': out of range",
              b"attenuator: --format 'xml': not a format",
              b"attenuator: --load is missing",
              b"attenuator: --db is missing"]),
            (["--bogus"], [b"attenuator: unknown argument '--bogus'"]),
        ]
        for arguments, starts in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.status, 2)
                self.assertEqual(result.out, b"")
                lines = result.err.split(b"\n")
                self.assertEqual(lines.pop(), b"", result.err)
                self.assertEqual(len(lines), len(starts), result.err)
                for line, start in zip(lines, starts):
                    self.assertTrue(line.startswith(start), result.err)

    def test_standard_input_closed(self):
        for output_format in ["report", "csv", "json"]:
            with self.subTest(format=output_format):
                given = design_arguments(DESIGNS[0][0], output_format)
                closed = run(given, stdin_closed=True)
                self.assertEqual(closed.status, 0, closed.err)
                self.assertEqual(closed.err, b"")
                self.assertEqual(closed.out, run(given).out)



RELAY_COLUMNS = ["code", "relays", "attenuation_db", "input_ohm", "output_ohm",
                 "transient_any_order_db", "dip_safe_order_db"]
RELAY_REAL_COLUMNS = ["attenuation_real_db", "attenuation_error_db", "step_real_db",
                      "step_error_db", "input_real_ohm", "input_error_pct", "output_real_ohm"]
TOLERANCE_COLUMNS = ["attenuation_worst_low_db", "attenuation_worst_high_db",
                     "attenuation_p99_low_db", "attenuation_p99_high_db", "mismatch_p99_db",
                     "input_worst_low_ohm", "input_worst_high_ohm", "input_p99_low_ohm",
                     "input_p99_high_ohm"]

# (source, load, smallest stage, stages) as given, and the same in ohms.
RELAY_DESIGNS = [
    (("10k", "100k", "1", "6"), (10000.0, 100000.0, 1.0, 6)),
    (("600", "600", "2dB", "3"), (600.0, 600.0, 2.0, 3)),
    (("47k", "1M", "0.5", "8"), (47000.0, 1e6, 0.5, 8)),
]


def relay_arguments(given, output_format):
    source, load, db, stages = given
    return ["--source", source, "--load", load, "--db", db, "--build", "relay",
            "--stages", stages, "--format", output_format]


def relay_values(document, which):
    """The stages' (series, shunt) by stage and the termination (None without one) of a relay
    build's JSON: its ideal values, or its chosen ones with each pair joined."""
    def whole(row, name):
        if which == "ideal":
            return row[name + "_ohm"]
        if row.get(name + "_joined") == "series":
            return row[name + "_first_ohm"] + row[name + "_second_ohm"]
        if row.get(name + "_joined") == "parallel":
            a, b = row[name + "_first_ohm"], row[name + "_second_ohm"]
            return a * b / (a + b)
        return row[name + "_chosen_ohm"]

    stages = {row["stage"]: (whole(row, "series"), whole(row, "shunt"))
              for row in document["stages"]}
    termination = document["termination_ohm" if which == "ideal" else "termination_chosen_ohm"]
    if which == "chosen" and termination is not None and "termination_joined" in document:
        joined = {"termination_" + key: document["termination_" + key]
                  for key in ("first_ohm", "second_ohm", "joined")}
        joined["termination_chosen_ohm"] = termination
        termination = whole(joined, "termination")
    return stages, termination


def relay_chain(stages, termination, load, code, series_factor=1.0, shunt_factor=1.0):
    """A code's attenuation (dB), input and output resistance, evaluated here divider by
    divider: the stages it switches in, in chain order, then the termination, every series
    resistor scaled by series_factor and every shunt (the termination's too) by shunt_factor,
    as every part of a pair at one corner scales the pair."""
    chain = [(stages[k][0] * series_factor, stages[k][1] * shunt_factor)
             for k in sorted(stages) if code >> (k - 1) & 1]
    if termination is not None:
        chain.append((0.0, termination * shunt_factor))
    behind, gain = load, 1.0
    for series, shunt in reversed(chain):
        loaded = shunt * behind / (shunt + behind)
        gain *= loaded / (series + loaded)
        behind = series + loaded
    looking = 0.0
    for series, shunt in chain:
        looking = (looking + series) * shunt / (looking + series + shunt)
    output = looking * load / (looking + load)
    return -20 * math.log10(gain), behind, output


def relay_parts_power(document, level, mute=False):
    """By value, every place of the chosen relay build it goes to (as the parts list's
    positions name them) and the most power one piece of it takes over the codes (and the
    mute position), with level volts rms across the input, worked out here divider by
    divider."""
    load = document["parameters"]["load_ohm"]

    def pieces(row, name):
        if row.get(name + "_joined"):
            return [(row[name + "_first_ohm"], row[name + "_joined"]),
                    (row[name + "_second_ohm"], row[name + "_joined"])]
        return [(row[name + "_chosen_ohm"], "single")]

    def whole(parts):
        if parts[0][1] == "series":
            return parts[0][0] + parts[1][0]
        if parts[0][1] == "parallel":
            return parts[0][0] * parts[1][0] / (parts[0][0] + parts[1][0])
        return parts[0][0]

    stages = {row["stage"]: (pieces(row, "series"), pieces(row, "shunt"))
              for row in document["stages"]}
    termination = None
    if document["termination_chosen_ohm"] is not None:
        termination = pieces({key[len("termination"):]: document[key] for key in document
                              if key.startswith("termination_")}, "")
    values = {}

    def use(piece, place, power):
        entry = values.setdefault(piece[0], {"places": [], "power": 0.0})
        if place not in entry["places"]:
            entry["places"].append(place)
        entry["power"] = max(entry["power"], power)

    def piece_power(piece, voltage, current):
        if piece[1] == "series":
            return current * current * piece[0]
        if piece[1] == "parallel":
            return voltage * voltage / piece[0]
        return voltage * current

    count = len(stages)
    codes = [(code, False) for code in range(2 ** count)]
    if mute:
        codes.append((2 ** count - 1, True))
    for code, grounded in codes:
        chain = [(stages[k][0], stages[k][1], ("series", k), ("shunt", k))
                 for k in sorted(stages) if code >> (k - 1) & 1]
        if termination is not None:
            chain.append(([], termination, None, ("termination", None)))
        # Backwards: what each divider's output sees; forwards: the current into each.
        behind = [0.0 if grounded else load]
        for series, shunt, _, _ in reversed(chain):
            r2 = whole(shunt)
            loaded = r2 * behind[0] / (r2 + behind[0])
            behind.insert(0, (whole(series) if series else 0.0) + loaded)
        current = level / behind[0]
        for k, (series, shunt, series_place, shunt_place) in enumerate(chain):
            for piece in series:
                use(piece, series_place, piece_power(piece, current * whole(series), current))
            r2 = whole(shunt)
            loaded = r2 * behind[k + 1] / (r2 + behind[k + 1])
            voltage = current * loaded
            for piece in shunt:
                use(piece, shunt_place, piece_power(piece, voltage, voltage / r2))
            if behind[k + 1] > 0:
                current = voltage / behind[k + 1]
    return values


def relay_positions_text(places):
    """The parts list's positions of a relay build's value: "series:1,3;shunt:2-3;termination",
    runs of stages as ranges."""
    text = []
    for kind in ("series", "shunt", "termination"):
        numbers = sorted(n for name, n in places if name == kind)
        if kind == "termination" and numbers:
            text.append(kind)
        elif numbers:
            runs = []
            for n in numbers:
                if runs and runs[-1][1] == n - 1:
                    runs[-1][1] = n
                else:
                    runs.append([n, n])
            text.append(f"{kind}:" + ",".join(f"{a}-{b}" if b > a else f"{a}" for a, b in runs))
    return ";".join(text)


class RelayDesignTest(unittest.TestCase):
    """The relay build read back: every code steps by the smallest stage at the source load,
    the stages and the termination are the L-pad's, the switching figures follow from the
    codes' own attenuations, and CSV, JSON and the report agree."""

    def test_formats_read_back_and_agree(self):
        for given, (source, load, step, stages) in RELAY_DESIGNS:
            with self.subTest(design=given):
                csv_run = run(relay_arguments(given, "csv"))
                self.assertEqual(csv_run.status, 0, csv_run.err)
                rows = list(csv.reader(io.StringIO(csv_run.out.decode("ascii"), newline="")))
                self.assertEqual(rows[0], RELAY_COLUMNS)
                rows = rows[1:]
                self.assertEqual(len(rows), 2 ** stages)
                losses = [float(row[2]) for row in rows]
                for code, row in enumerate(rows):
                    self.assertEqual(int(row[0]), code)
                    self.assertEqual(row[1], format(code, "0%db" % stages))
                    self.assertEqual(losses[code], code * step)
                    self.assertAlmostEqual(float(row[3]) / source, 1.0, delta=1e-12)
                    if code == 0:
                        self.assertEqual(row[5:], ["", ""])
                        continue
                    before = code - 1
                    louder = min(losses[before], losses[code])
                    quieter = max(losses[before], losses[code])
                    self.assertAlmostEqual(float(row[5]), louder - losses[before & code],
                                           delta=1e-9)
                    self.assertAlmostEqual(float(row[6]), losses[before | code] - quieter,
                                           delta=1e-9)

                document = json.loads(run(relay_arguments(given, "json")).out)
                self.assertEqual(document["parameters"],
                                 {"source_ohm": source, "load_ohm": load, "db_per_step": step,
                                  "stages": stages, "build": "relay"})
                for k, stage in enumerate(document["stages"], start=1):
                    q = 10 ** (-(2 ** (k - 1)) * step / 20)
                    self.assertEqual(stage["stage"], k)
                    self.assertEqual(stage["attenuation_db"], 2 ** (k - 1) * step)
                    self.assertAlmostEqual(stage["series_ohm"] / (source * (1 - q)), 1.0,
                                           delta=1e-12)
                    self.assertAlmostEqual(stage["shunt_ohm"] / (source * q / (1 - q)), 1.0,
                                           delta=1e-12)
                self.assertEqual(len(document["stages"]), stages)
                if load == source:
                    self.assertIsNone(document["termination_ohm"])
                else:
                    self.assertAlmostEqual(
                        document["termination_ohm"] / (source * load / (load - source)), 1.0,
                        delta=1e-15)
                for row, code in zip(rows, document["codes"], strict=True):
                    for name, field in zip(RELAY_COLUMNS, row):
                        expected = field if name == "relays" else (
                            None if field == "" else float(field))
                        self.assertEqual(code[name], expected, name)
                outputs = [float(row[4]) for row in rows[1:]]
                summary = document["summary"]
                self.assertEqual(summary["output_max_ohm"], max(outputs))
                self.assertEqual(summary["output_min_ohm"], min(outputs))
                self.assertEqual(summary["transient_any_order_worst_db"],
                                 max(float(row[5]) for row in rows[1:]))
                self.assertEqual(summary["dip_safe_order_worst_db"],
                                 max(float(row[6]) for row in rows[1:]))

                report = run(relay_arguments(given, "report"))
                self.assertEqual(report.status, 0, report.err)
                text = report.out.decode("ascii")
                self.assertLessEqual(max(len(line) for line in text.split("\n")), 80)
                table = re.findall(r"^ *(\d+) +([01]+) +([\d.]+) +([\d.]+) +([\d.]+)",
                                   text, re.MULTILINE)
                self.assertEqual(len(table), 2 ** stages)
                for (code, relays, db, into, out), row in zip(table, rows, strict=True):
                    self.assertEqual((code, relays), (row[0], row[1]))
                    self.assertEqual(db, "%.3f" % float(row[2]))
                    self.assertEqual(into, "%.2f" % float(row[3]))
                    self.assertEqual(out, "%.2f" % float(row[4]))

    def test_standard_values_read_back_and_agree(self):
        """Every code's real figures, evaluated here from the chosen values the JSON gives,
        are the CSV's; the worst errors, the switching from the chosen values and the parts
        list (resistors and relays, per channel) follow from them; the report shows the same."""
        designs = [
            (("10k", "100k", "1", "6"), ["--series", "E24", "--channels", "2"]),
            (("600", "600", "2dB", "3"), ["--series", "E96", "--combine"]),
            (("47k", "1M", "3", "4"), ["--series", "E12", "--combine", "--slack", "0"]),
        ]
        for given, options in designs:
            with self.subTest(design=given, options=options):
                document = json.loads(run(relay_arguments(given, "json") + options).out)
                parameters = document["parameters"]
                source, load = parameters["source_ohm"], parameters["load_ohm"]
                step, stages = parameters["db_per_step"], parameters["stages"]
                channels = parameters["channels"]

                chosen, termination = relay_values(document, "chosen")
                self.assertEqual(termination is None, load == source)

                real = [relay_chain(chosen, termination, load, code)
                        for code in range(2 ** stages)]

                csv_run = run(relay_arguments(given, "csv") + options)
                self.assertEqual(csv_run.status, 0, csv_run.err)
                rows = list(csv.DictReader(io.StringIO(csv_run.out.decode("ascii"), newline="")))
                self.assertEqual(list(rows[0].keys()), RELAY_COLUMNS + RELAY_REAL_COLUMNS)
                for code, (row, (db, into, out)) in enumerate(zip(rows, real, strict=True)):
                    self.assertAlmostEqual(float(row["attenuation_real_db"]), db, delta=1e-9)
                    self.assertAlmostEqual(float(row["attenuation_error_db"]), db - code * step,
                                           delta=1e-9)
                    self.assertAlmostEqual(float(row["input_real_ohm"]) / into, 1.0, delta=1e-12)
                    self.assertAlmostEqual(float(row["input_error_pct"]),
                                           (into - source) / source * 100, delta=1e-9)
                    self.assertAlmostEqual(float(row["output_real_ohm"]), out, delta=1e-9 * source)
                    if code > 0:
                        self.assertAlmostEqual(float(row["step_real_db"]),
                                               db - real[code - 1][0], delta=1e-9)
                    else:
                        self.assertEqual((row["step_real_db"], row["step_error_db"]), ("", ""))
                for row, code in zip(rows, document["codes"], strict=True):
                    for name in RELAY_REAL_COLUMNS:
                        self.assertEqual(code[name], None if row[name] == "" else float(row[name]))

                summary = document["summary"]
                errors = [float(row["attenuation_error_db"]) for row in rows]
                self.assertEqual(summary["attenuation_error_worst_db"], max(errors, key=abs))
                losses = [float(row["attenuation_real_db"]) for row in rows]
                transients = [min(losses[c - 1], losses[c]) - losses[(c - 1) & c]
                              for c in range(1, len(losses))]
                dips = [losses[(c - 1) | c] - max(losses[c - 1], losses[c])
                        for c in range(1, len(losses))]
                self.assertAlmostEqual(summary["transient_any_order_real_worst_db"],
                                       max(transients), delta=1e-9)
                self.assertAlmostEqual(summary["dip_safe_order_real_worst_db"], max(dips),
                                       delta=1e-9)
                self.assertIn(summary["search"], ("exact", "bounded"))

                parts_run = run(relay_arguments(given, "csv") + options + ["--parts"])
                parts = list(csv.DictReader(io.StringIO(parts_run.out.decode("ascii"),
                                                        newline="")))
                self.assertEqual(list(parts[0].keys()),
                                 ["value_ohm", "quantity", "part", "positions", "power_max_w"])
                powers = relay_parts_power(document, 2.0)
                self.assertEqual(len(powers), sum(1 for row in parts if row["part"] == "resistor"))
                for row in parts:
                    if row["part"] != "resistor":
                        continue
                    value = powers[float(row["value_ohm"])]
                    self.assertEqual(row["positions"], relay_positions_text(value["places"]))
                    self.assertTrue(math.isclose(float(row["power_max_w"]), value["power"],
                                                 rel_tol=1e-12), row)
                resistors = sum(2 if row.get(name + "_joined") else 1
                                for row in document["stages"] for name in ("series", "shunt"))
                if termination is not None:
                    resistors += 2 if document.get("termination_joined") else 1
                self.assertEqual(sum(int(row["quantity"]) for row in parts
                                     if row["part"] == "resistor"), resistors * channels)
                self.assertEqual(parts[-1], {"value_ohm": "", "quantity": str(stages * channels),
                                             "part": "double-pole relay", "positions": "",
                                             "power_max_w": ""})
                self.assertEqual(len(document["parts"]), len(parts))

                report = run(relay_arguments(given, "report") + options)
                self.assertEqual(report.status, 0, report.err)
                text = report.out.decode("utf-8")
                self.assertLessEqual(max(len(line) for line in text.split("\n")), 80)
                chosen_part = text[text.index("Standard values:"):]
                table = re.findall(r"^ *(\d+) +([\d.]+) +([-+][\d.]+) ", chosen_part,
                                   re.MULTILINE)
                self.assertEqual(len(table), 2 ** stages)
                for (code, db, error), row in zip(table, rows, strict=True):
                    self.assertEqual(code, row["code"])
                    self.assertEqual(db, "%.3f" % float(row["attenuation_real_db"]))
                self.assertIn("Relays: %d double-pole, one per stage and channel"
                              % (stages * channels), chosen_part)

    def test_tolerance_per_code(self):
        """Each code's worst case is its chain evaluated here at the corners of the bands, the
        random builds lie within it, the JSON and the report hold the CSV's figures, and the
        tolerance adds its columns and its section behind what the build writes without."""
        designs = [
            (("10k", "100k", "1", "6"), [], ["--tolerance", "1", "--trials", "2000"]),
            (("600", "600", "2dB", "3"), ["--series", "E96", "--combine"],
             ["--tolerance", "0.5%", "--trials", "3000", "--seed", "7"]),
            (("47k", "1M", "3", "4"), ["--series", "E12", "--channels", "2"],
             ["--tolerance", "5", "--trials", "100"]),
        ]
        for given, options, tolerance in designs:
            with self.subTest(design=given, options=options + tolerance):
                base = relay_arguments(given, "json") + options
                document = json.loads(run(base + tolerance).out)
                parameters = document["parameters"]
                load, stages = parameters["load_ohm"], parameters["stages"]
                percent = float(tolerance[1].rstrip("%"))
                self.assertEqual(
                    (parameters["tolerance_pct"], parameters["trials"], parameters["seed"]),
                    (percent, int(tolerance[3]), int(tolerance[5]) if "--seed" in tolerance
                     else 1))
                values, termination = relay_values(document, "chosen" if options else "ideal")
                share = percent / 100

                csv_run = run(relay_arguments(given, "csv") + options + tolerance)
                self.assertEqual(csv_run.status, 0, csv_run.err)
                rows = list(csv.DictReader(io.StringIO(csv_run.out.decode("ascii"), newline="")))
                plain = run(relay_arguments(given, "csv") + options).out.decode("ascii")
                columns = plain.split("\r\n" if "\r\n" in plain else "\n")[0].split(",")
                self.assertEqual(list(rows[0].keys()), columns + TOLERANCE_COLUMNS)
                self.assertEqual(len(rows), 2 ** stages)
                for code, row in enumerate(rows):
                    where = f"code {code}"
                    figures = {name: float(row[name]) for name in TOLERANCE_COLUMNS}
                    most = relay_chain(values, termination, load, code, 1 + share, 1 - share)
                    least = relay_chain(values, termination, load, code, 1 - share, 1 + share)
                    low = relay_chain(values, termination, load, code, 1 - share, 1 - share)
                    high = relay_chain(values, termination, load, code, 1 + share, 1 + share)
                    self.assertAlmostEqual(figures["attenuation_worst_low_db"], least[0],
                                           delta=1e-9, msg=where)
                    self.assertAlmostEqual(figures["attenuation_worst_high_db"], most[0],
                                           delta=1e-9, msg=where)
                    self.assertAlmostEqual(figures["input_worst_low_ohm"] / low[1], 1.0,
                                           delta=1e-12, msg=where)
                    self.assertAlmostEqual(figures["input_worst_high_ohm"] / high[1], 1.0,
                                           delta=1e-12, msg=where)
                    for quantity, unit in (("attenuation", "db"), ("input", "ohm")):
                        bounds = [figures[f"{quantity}_{which}_{unit}"]
                                  for which in ("worst_low", "p99_low", "p99_high", "worst_high")]
                        self.assertEqual(bounds, sorted(bounds), f"{where}: {quantity}")
                    width = figures["attenuation_worst_high_db"] - figures[
                        "attenuation_worst_low_db"]
                    self.assertLessEqual(figures["mismatch_p99_db"], width + 1e-12, where)
                    if code == 0:
                        # No stage switched in: the termination and the load, no loss.
                        self.assertEqual([figures[name] for name in TOLERANCE_COLUMNS[:5]],
                                         [0.0] * 5)
                    else:
                        self.assertGreater(figures["mismatch_p99_db"], 0.0, where)
                for row, code in zip(rows, document["codes"], strict=True):
                    for name in TOLERANCE_COLUMNS:
                        self.assertEqual(code[name], float(row[name]), name)

                summary = document["summary"]
                mismatches = [float(row["mismatch_p99_db"]) for row in rows]
                spreads = [float(row["attenuation_p99_high_db"]) -
                           float(row["attenuation_p99_low_db"]) for row in rows]
                self.assertEqual(summary["mismatch_p99_worst_db"], max(mismatches))
                self.assertEqual(summary["attenuation_p99_spread_worst_db"], max(spreads))
                untouched = json.loads(run(base).out)
                for key, value in untouched["summary"].items():
                    self.assertEqual(summary[key], value, key)

                plain_report = run(relay_arguments(given, "report") + options).out.decode("utf-8")
                report = run(relay_arguments(given, "report") + options + tolerance)
                self.assertEqual(report.status, 0, report.err)
                text = report.out.decode("utf-8")
                # The parts list names the tolerance.
                if options:
                    heading = re.search(r"\nParts list, [^:\n]*", plain_report).group(0)
                    plain_report = plain_report.replace(
                        heading, f"{heading}, {tolerance[1].rstrip('%')} % tolerance", 1)
                self.assertTrue(text.startswith(plain_report + "\n"))
                section = text[len(plain_report) + 1:].split("\n")
                values_name = "standard" if options else "ideal"
                self.assertEqual(section[:3], [
                    f"Tolerance: every resistor within +-{tolerance[1].rstrip('%')} % of its "
                    f"{values_name} value, relay build",
                    f"{tolerance[3]} stereo builds, each resistor drawn uniformly within its "
                    f"band, seed {parameters['seed']}", ""])
                bands = ["Code", "worst", "low", "worst", "high", "99%", "low", "99%", "high"]
                self.assertEqual(section[4].split(), bands + ["99th", "pct."])
                codes = 2 ** stages
                table = section[5:5 + codes]
                for code, (line, row) in enumerate(zip(table, rows, strict=True)):
                    cells = line.split()
                    self.assertEqual(cells[0], str(code))
                    self.assertEqual(cells[1:], ["%.3f" % float(row[name])
                                                 for name in TOLERANCE_COLUMNS[:5]])
                # The input, in a table of its own below, in three figures.
                self.assertEqual([section[5 + codes], section[6 + codes].split(),
                                  section[7 + codes].split()], ["", ["Input"], bands])
                table = section[8 + codes:8 + 2 * codes]
                for code, (line, row) in enumerate(zip(table, rows, strict=True)):
                    cells = line.split()
                    self.assertEqual(cells[0], str(code))
                    self.assertEqual(len(cells), 5, line)
                    for cell, name in zip(cells[1:], TOLERANCE_COLUMNS[5:]):
                        ohms = float(row[name])
                        self.assertLessEqual(abs(parse_ohms(cell) - ohms), 0.005 * ohms, name)
                self.assertEqual(section[8 + 2 * codes:], [
                    "", f"Worst channel mismatch (99th percentile) = {max(mismatches):.3f} dB at "
                    f"code {mismatches.index(max(mismatches))}",
                    f"Widest 99% attenuation interval         = {max(spreads):.3f} dB at code "
                    f"{spreads.index(max(spreads))}", ""])

    def test_what_does_not_go_with_a_relay_build_is_refused(self):
        relay = relay_arguments(("10k", "100k", "1", "6"), "csv")
        cases = [
            (relay + ["--steps", "5"],
             [b"--steps does not go with --build relay: its positions are the 2^N codes of "
              b"--stages"]),
            (relay_arguments(("10k", "4k7", "1", "3"), "json"),
             [b"--load 4k7 is below the 10k source: a relay build's wiper load must be at "
              b"least the source load, which its termination in parallel with the load "
              b"makes up"]),
        ]
        for arguments, lines in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.status, 2, result.err)
                self.assertEqual(result.out, b"")
                self.assertEqual(result.err,
                                 b"".join(b"attenuator: " + line + b"\n" for line in lines))

def every_format(test, arguments):
    """The design of arguments in the report, CSV and JSON, each run checked to succeed
    silently: format name -> text."""
    results = {}
    for output_format in ("report", "csv", "json"):
        result = run(arguments + ["--format", output_format])
        test.assertEqual(result.status, 0, result.err)
        test.assertEqual(result.err, b"")
        results[output_format] = result.out.decode("utf-8")
    return results


class LawDesignTest(unittest.TestCase):
    """A law of the builder's own read back: every position has the law's attenuation at the
    source load, the report names the law and lists position 1 when it attenuates, and the
    CSV, the JSON and the report agree."""

    KIT = "0:2:34,38,42,46,50,60"
    KIT_DB = [float(2 * k) for k in range(18)] + [38.0, 42.0, 46.0, 50.0, 60.0]

    def test_every_position_has_the_laws_attenuation(self):
        cases = [
            (self.KIT, self.KIT_DB),
            ("3,6,10:5:20", [3.0, 6.0, 10.0, 15.0, 20.0]),
            ("0:0.1:0.5", [0.0, 0.1, 0.2, 0.3, 0.4, 0.5]),
        ]
        source, load = 10000.0, 100000.0
        for law, expected in cases:
            with self.subTest(law=law):
                out = every_format(self, ["--source", "10k", "--load", "100k", "--law", law])
                document = json.loads(out["json"])
                self.assertEqual(document["parameters"],
                                 {"source_ohm": source, "load_ohm": load, "law_db": expected})
                positions = document["positions"]
                rows = list(csv.DictReader(io.StringIO(out["csv"])))
                self.assertEqual(len(positions), len(expected))
                self.assertEqual(len(rows), len(expected))
                report = out["report"]
                self.assertIn("\nAttenuation law (dB) =       %s\nNumber of steps =             "
                              "%2d\n" % (law, len(expected)), report)
                self.assertNotIn("Attenuation per step", report)
                listed = parse_report_rows(report)
                self.assertEqual(sorted(listed),
                                 [n for n in range(1, len(expected) + 1) if expected[n - 1] > 0])
                for index, (row, line) in enumerate(zip(positions, rows)):
                    n = index + 1
                    what = "position %d" % n
                    self.assertEqual(row["attenuation_db"], expected[index], what)
                    self.assertEqual(float(line["attenuation_db"]), expected[index], what)
                    self.assertEqual(float(line["r1_ohm"]), row["r1_ohm"], what)
                    if expected[index] == 0:
                        self.assertEqual(row["r1_ohm"], 0.0)
                        self.assertIsNone(row["d_r1_ohm"])
                        continue
                    f = source * 10 ** (-expected[index] / 20)
                    self.assertTrue(math.isclose(row["r1_ohm"], source - f, rel_tol=1e-12), what)
                    self.assertTrue(math.isclose(row["r2_ohm"], f * load / (load - f),
                                                 rel_tol=1e-12), what)
                    self.assertTrue(math.isclose(row["input_ohm"], source, rel_tol=1e-12), what)
                    before = positions[index - 1]["r1_ohm"] if index > 0 else 0.0
                    self.assertTrue(math.isclose(row["d_r1_ohm"], row["r1_ohm"] - before,
                                                 rel_tol=1e-9), what)
                    attenuation, r1_kohm, r2_kohm, _ = listed[n]
                    self.assertAlmostEqual(attenuation, expected[index], places=4)
                    self.assertAlmostEqual(r1_kohm, row["r1_ohm"] / 1000, places=4)
                    self.assertAlmostEqual(r2_kohm, row["r2_ohm"] / 1000, places=4)
                outputs = [row["output_ohm"] for row, db in zip(positions, expected) if db > 0]
                self.assertEqual(document["summary"]["output_max_ohm"], max(outputs))
                self.assertEqual(document["summary"]["output_min_ohm"], min(outputs))

    def test_a_long_law_wraps_after_a_comma(self):
        law = ",".join(str(0.5 * k + 0.25) for k in range(64))
        result = run(["--source", "10k", "--load", "100k", "--law", law])
        self.assertEqual(result.status, 0, result.err)
        lines = result.out.decode("ascii").split("\n")
        start = next(i for i, line in enumerate(lines) if line.startswith("Attenuation law"))
        end = next(i for i, line in enumerate(lines) if line.startswith("Number of steps"))
        head = lines[start:end]
        self.assertGreater(len(head), 1)
        self.assertTrue(all(len(line) <= 79 for line in head), head)
        self.assertTrue(all(line.startswith(" " * 29) for line in head[1:]), head)
        self.assertTrue(all(line.endswith(",") for line in head[:-1]), head)
        self.assertEqual("".join(line[29:] for line in head), law)

    def test_standard_values_and_tolerance_take_each_positions_own_step(self):
        for build, mute in itertools.product(("ladder", "string"), (False, True)):
            with self.subTest(build=build, mute=mute):
                law = self.KIT + (",mute" if mute else "")
                arguments = ["--source", "10k", "--load", "100k", "--law", law, "--series",
                             "E24", "--channels", "2", "--tolerance", "1", "--trials", "1000"]
                out = every_format(self, arguments + ["--build", build])
                rows = list(csv.DictReader(io.StringIO(out["csv"])))
                document = json.loads(out["json"])
                self.assertEqual(document["parameters"]["law_db"],
                                 self.KIT_DB + ([None] if mute else []))
                self.assertEqual(len(rows), len(self.KIT_DB) + mute)
                if mute:
                    last = rows.pop()
                    self.assertEqual((last["mute"], last["attenuation_db"]), ("1", ""))
                    self.assertTrue(all(row["mute"] == "0" for row in rows))
                    self.assertIs(document["positions"][-1]["mute"], True)
                    self.assertRegex(out["report"], r"\n 24  [^\n]* wire\n")
                    self.assertRegex(out["report"], r"\n 24  [^\n]* +mute +[^\n]* 0\n")
                for index, row in enumerate(rows):
                    real = float(row["attenuation_real_db"])
                    self.assertAlmostEqual(float(row["attenuation_error_db"]),
                                           real - self.KIT_DB[index], places=12)
                    self.assertTrue(float(row["attenuation_p99_low_db"]) <= real
                                    <= float(row["attenuation_p99_high_db"]), index)
                    if index == 0:
                        self.assertEqual(row["step_error_db"], "")
                        continue
                    step = real - float(rows[index - 1]["attenuation_real_db"])
                    self.assertAlmostEqual(float(row["step_real_db"]), step, places=12)
                    self.assertAlmostEqual(float(row["step_error_db"]),
                                           step - (self.KIT_DB[index] - self.KIT_DB[index - 1]),
                                           places=12)
                self.assertIn("Standard values: E24 series, %s build" % build, out["report"])
                self.assertIn("Tolerance: every resistor within", out["report"])


class MuteDesignTest(unittest.TestCase):
    """A mute position read back: one more row in every format, R1 the source load with the
    output tied to ground, counted in the parts and the input figures and in nothing else."""

    SOURCE = 10000.0

    def test_one_more_row_in_every_format_and_the_others_unchanged(self):
        plain = every_format(self, ["--source", "10k", "--load", "100k", "--db", "3",
                                    "--steps", "4"])
        for muted in (["--source", "10k", "--load", "100k", "--db", "3", "--steps", "4", "--mute"],
                      ["--source", "10k", "--load", "100k", "--law", "0:3:9,mute"]):
            with self.subTest(arguments=muted):
                out = every_format(self, muted)
                rows = list(csv.DictReader(io.StringIO(out["csv"])))
                before = list(csv.DictReader(io.StringIO(plain["csv"])))
                self.assertEqual(len(rows), 5)
                for row, old in zip(rows, before):
                    self.assertEqual(row.pop("mute"), "0")
                    self.assertEqual(row, old)
                mute = rows[-1]
                self.assertEqual(mute["position"], "5")
                self.assertEqual(mute["attenuation_db"], "")
                self.assertEqual(float(mute["r1_ohm"]), self.SOURCE)
                self.assertEqual(float(mute["r2_ohm"]), 0.0)
                self.assertEqual(float(mute["input_ohm"]), self.SOURCE)
                self.assertEqual(float(mute["output_ohm"]), 0.0)
                self.assertEqual(mute["mute"], "1")
                self.assertTrue(math.isclose(float(mute["d_r1_ohm"]),
                                             self.SOURCE - float(rows[3]["r1_ohm"]),
                                             rel_tol=1e-12))

                document = json.loads(out["json"])
                self.assertIs(document["parameters"]["mute"], True)
                if "--law" in muted:
                    self.assertEqual(document["parameters"]["law_db"], [0, 3, 6, 9, None])
                positions = document["positions"]
                self.assertEqual([p["mute"] for p in positions], [False] * 4 + [True])
                self.assertIsNone(positions[-1]["attenuation_db"])
                self.assertEqual(document["summary"], json.loads(plain["json"])["summary"])

                # The report is the one without mute and two lines more.
                report = out["report"]
                self.assertIn("\nNumber of steps =              4\n"
                              "Mute step =                    5\n", report)
                row = "\n 5            mute        %8.4f       %8.4f       %8.4f" % (
                    10.0, 0.0, float(mute["d_r1_ohm"]) / 1000)
                self.assertIn(row, report)
                without = report.replace(row, "").replace("\nMute step =                    5",
                                                          "")
                expected = plain["report"]
                if "--law" in muted:
                    expected = expected.replace("Attenuation per step =         3.0000 dB ",
                                                "Attenuation law (dB) =       0:3:9,mute")
                self.assertEqual(without, expected)

    def test_standard_values_count_it_by_its_input_alone(self):
        common = ["--source", "12.3k", "--load", "100k", "--db", "2", "--steps", "12",
                  "--series", "E24", "--channels", "2", "--tolerance", "1", "--trials", "2000"]
        source = 12300.0
        for build, extra, r1 in (("ladder", [], 12000.0), ("ladder", ["--combine"], source),
                                 ("string", [], None)):
            with self.subTest(build=build, extra=extra):
                arguments = common + ["--build", build] + extra
                plain = every_format(self, arguments)
                out = every_format(self, arguments + ["--mute"])
                rows = list(csv.DictReader(io.StringIO(out["csv"])))
                self.assertEqual(len(rows), 13)
                mute = rows[-1]
                for name in ("attenuation_db", "attenuation_real_db", "attenuation_error_db",
                             "step_real_db", "step_error_db", "attenuation_worst_low_db",
                             "attenuation_p99_high_db", "mismatch_p99_db"):
                    self.assertEqual(mute[name], "", name)
                self.assertEqual(float(mute["r2_chosen_ohm"]), 0.0)
                self.assertEqual(float(mute["output_real_ohm"]), 0.0)
                chosen = float(mute["r1_chosen_ohm"])
                if build == "string":
                    links = sum(float(row["d_r1_chosen_ohm"]) for row in rows
                                if row["d_r1_chosen_ohm"])
                    self.assertTrue(math.isclose(chosen, links, rel_tol=1e-12))
                    self.assertIn("Position 13 mutes: the string's last resistor ends on its "
                                  "contact, and its shunt\ncontact is wired to ground",
                                  out["report"])
                else:
                    self.assertEqual(chosen, r1)
                    self.assertIn("Position 13 mutes: its R1 from the input", out["report"])
                self.assertEqual(float(mute["input_real_ohm"]), chosen)
                # One part (or pair) at its corners: the worst case of the input is exact.
                self.assertTrue(math.isclose(float(mute["input_worst_low_ohm"]), chosen * 0.99,
                                             rel_tol=1e-12))
                self.assertTrue(math.isclose(float(mute["input_worst_high_ohm"]), chosen * 1.01,
                                             rel_tol=1e-12))

                summary = json.loads(out["json"])["summary"]
                errors = [abs(float(row["input_error_pct"])) for row in rows]
                self.assertEqual(abs(summary["input_error_worst_pct"]), max(errors))
                if build == "ladder":
                    # Every other position stands on its own parts, drawn as before.
                    before = list(csv.DictReader(io.StringIO(plain["csv"])))
                    for row, old in zip(rows, before):
                        self.assertEqual(row.pop("mute"), "0")
                        self.assertEqual(row, old)
                    old_summary = json.loads(plain["json"])["summary"]
                    for name in ("attenuation_error_worst_db", "step_error_worst_db",
                                 "mismatch_p99_worst_db", "attenuation_p99_spread_worst_db",
                                 "output_max_ohm", "output_min_ohm"):
                        self.assertEqual(summary[name], old_summary[name], name)
                    quantities = [json.loads(o["json"])["parts"] for o in (plain, out)]
                    self.assertEqual(sum(p["quantity"] for p in quantities[1]),
                                     sum(p["quantity"] for p in quantities[0])
                                     + 2 * (1 + len(extra)))

    def test_the_relay_builds_mute_relay_grounds_every_stage(self):
        arguments = ["--source", "10k", "--load", "100k", "--db", "1", "--build", "relay",
                     "--stages", "3", "--series", "E24", "--channels", "2"]
        out = every_format(self, arguments + ["--mute"])
        plain = every_format(self, arguments)
        rows = list(csv.DictReader(io.StringIO(out["csv"])))
        self.assertEqual(len(rows), 9)
        mute = rows[-1]
        self.assertEqual((mute["code"], mute["relays"], mute["attenuation_db"], mute["mute"]),
                         ("", "111", "", "1"))
        self.assertEqual([row["mute"] for row in rows[:-1]], ["0"] * 8)
        document = json.loads(out["json"])
        for which, column in (("ideal", "input_ohm"), ("chosen", "input_real_ohm")):
            stages, _ = relay_values(document, which)
            # The output tied to ground shorts the termination and the last shunt.
            behind = 0.0
            for k in sorted(stages, reverse=True):
                series, shunt = stages[k]
                behind = series + shunt * behind / (shunt + behind)
            self.assertTrue(math.isclose(float(mute[column]), behind, rel_tol=1e-12), which)
        self.assertEqual(float(mute["output_ohm"]), 0.0)
        self.assertEqual(document["summary"], json.loads(plain["json"])["summary"]
                         | {"input_error_worst_pct": document["summary"]["input_error_worst_pct"]})
        parts = run(arguments + ["--mute", "--format", "csv", "--parts"]).out.decode()
        self.assertIn("\r\n,2,single-pole relay,,\r\n", parts)
        # The mute position's short takes the current of every stage's series resistor.
        listed = list(csv.DictReader(io.StringIO(parts, newline="")))
        powers = relay_parts_power(document, 2.0, mute=True)
        for row in listed[:-2]:
            self.assertTrue(math.isclose(float(row["power_max_w"]),
                                         powers[float(row["value_ohm"])]["power"],
                                         rel_tol=1e-12), row)
        self.assertIn("Mute: one more relay, single-pole", out["report"])


def parse_report_rows(text):
    """The report's rows: position -> its four numbers."""
    rows = {}
    for line in text.split("\n"):
        fields = line.split()
        if len(fields) == 5 and re.fullmatch(r"[0-9]+", fields[0]):
            rows[int(fields[0])] = [float(field) for field in fields[1:]]
    return rows


# The E24 series (IEC 60063) in hundredths of a decade; E12 is every other value of it.
E24_MANTISSAS = [100, 110, 120, 130, 150, 160, 180, 200, 220, 240, 270, 300, 330, 360, 390,
                 430, 470, 510, 560, 620, 680, 750, 820, 910]
E12_MANTISSAS = E24_MANTISSAS[::2]

STOCK_COLUMNS = ("value_ohm", "count", "measured_ohm", "label")

# A value as the report's tables write it: 470, 2k, 3k6, 100k, 1M.
ORDER_CODE = r"[0-9]+[kMR]?[0-9]*"

FROM_THE_STOCK = "From the stock, each piece by its label (or its line in the stock list):"

# 2000-01-01: a stock file's modification time set to it moves on any write.
STOCK_FILE_TIME_NS = 946684800 * 10 ** 9

SHORT_LINE = re.compile(rb"attenuator: the stock is ([0-9]+) (pieces?) short of the design "
                        rb"\(the parts list says how many of each value are still to buy\)\n")


def series_ohms(mantissas, lowest, highest):
    """The series' values from lowest to highest ohms (both whole, at least 100)."""
    return [m * 10 ** exponent for exponent in range(6) for m in mantissas
            if lowest <= m * 10 ** exponent <= highest]


def marked_text(ohms, form):
    """Whole ohms as a stock list may mark them: plain (4700), schematic (4k7, 470R) or
    decimal (4.7k, 470)."""
    if form == "plain":
        return str(ohms)
    power, letter = next((p, l) for p, l in ((6, "M"), (3, "k"), (0, "R")) if ohms >= 10 ** p)
    number = format(decimal.Decimal(ohms).scaleb(-power).normalize(), "f")
    if form == "decimal":
        return number + ("" if letter == "R" else letter)
    return number.replace(".", letter) if "." in number else number + letter


def stock_row(ohms, count=None, measured=None, label="", value=None, notes=""):
    return {"ohms": float(ohms), "value": value or marked_text(int(ohms), "schematic"),
            "count": count, "measured": measured, "label": label, "notes": notes}


def random_stock(rng, size):
    """size rows of E24 values from 100 to 1M, marked in any of the forms: some counted (0 to
    4 pieces), some one measured piece (within 15 % of its marking), labelled or not."""
    values = series_ohms(E24_MANTISSAS, 100, 10 ** 6)
    rows = []
    for number in range(1, size + 1):
        ohms = rng.choice(values)
        value = marked_text(ohms, rng.choice(("plain", "schematic", "decimal")))
        if rng.random() < 0.3:
            reading = "%.1f" % (ohms * (1 + rng.uniform(-0.15, 0.15)))
            label = "" if rng.random() < 0.2 else "M%d" % number
            rows.append(stock_row(ohms, measured=reading, label=label, value=value))
        else:
            label = "" if rng.random() < 0.4 else "bag %d" % number
            rows.append(stock_row(ohms, count=rng.randint(0, 4), label=label, value=value))
    return rows


def stock_text(rows, columns=STOCK_COLUMNS, line_end="\n", bom=False, quote_all=False,
               blanks=False, blank_lines=False, final_line_end=True, notation=None):
    """The stock list of rows as a builder or a spreadsheet may write it; every row on one line
    after the header (line 1), unless blank_lines puts empty lines between them."""
    def field(text, index):
        if quote_all or any(c in text for c in ',"\r\n'):
            return '"' + text.replace('"', '""') + '"'
        if blanks:
            return (" " if index % 2 else "\t ") + text + "  "
        return text

    def cells(row):
        value = marked_text(int(row["ohms"]), notation) if notation else row["value"]
        named = {"value_ohm": value, "count": "" if row["count"] is None else str(row["count"]),
                 "measured_ohm": row["measured"] or "", "label": row["label"],
                 "notes": row["notes"]}
        return [named[column] for column in columns]

    lines = [",".join(field(text, i) for i, text in enumerate(record))
             for record in [list(columns)] + [cells(row) for row in rows]]
    if blank_lines:
        lines = [text for i, line in enumerate(lines)
                 for text in ([line, ""] if i % 3 == 0 else [line])] + [""]
    text = line_end.join(lines) + (line_end if final_line_end else "")
    return ("\ufeff" if bom else "") + text


def pieces_of(row):
    return 1 if row["measured"] is not None else row["count"]


def expected_takes(rows, lines, chosen):
    """For each (ohms, quantity) of a parts list, the (row index, pieces) it takes, by row: the
    measured rows of that marked value first, all of them where the quantity needs that many,
    otherwise those of chosen[ohms] (row indices: which ones the program's search picks is its
    own affair); then its counted rows in the file's order, each piece once, until the
    quantity is met."""
    takes = []
    for ohms, wanted in lines:
        measured = [index for index, row in enumerate(rows)
                    if row["ohms"] == ohms and row["measured"] is not None]
        taken = [(index, 1) for index in (measured if len(measured) <= wanted
                                          else sorted(chosen[ohms]))]
        wanted -= len(taken)
        for index, row in enumerate(rows):
            if wanted == 0:
                break
            if row["ohms"] == ohms and row["measured"] is None and row["count"] > 0:
                count = min(wanted, row["count"])
                wanted -= count
                taken.append((index, count))
        takes.append(sorted(taken))
    return takes


# The roles of the shunt arm: each ends its divider in a position's chain.
SHUNT_ROLES = ("r2", "shunt", "termination")


def resistors_of(test, parts):
    """A position's parts as the JSON assignment lists them, one entry per piece, grouped into
    resistors in the same order: (role, place, join, [piece, piece of a pair])."""
    resistors = []
    at = 0
    while at < len(parts):
        piece = parts[at]
        test.assertIn(piece["join"], ("single", "series", "parallel"), piece)
        size = 1 if piece["join"] == "single" else 2
        pieces = parts[at:at + size]
        test.assertEqual(len(pieces), size, parts)
        # A pair's second piece stands right after its first, in the same place.
        for other in pieces[1:]:
            test.assertEqual([other[key] for key in ("role", "place", "join")],
                             [piece[key] for key in ("role", "place", "join")], parts)
        resistors.append((piece["role"], piece["place"], piece["join"], pieces))
        at += size
    return resistors


def assignment_slots(test, document):
    """Every piece the JSON assignment places, by (channel, role, place, slot) with slot 0 or
    1 within a pair: the same piece wherever a position passes that place."""
    slots = {}
    for row in document["assignment"]:
        for role, place, _, pieces in resistors_of(test, row["parts"]):
            for slot, piece in enumerate(pieces):
                key = (row["channel"], role, place, slot)
                test.assertEqual(slots.setdefault(key, piece), piece, key)
    return slots


def piece_text(rows, index, count):
    """How the report names the pieces taken from rows[index] of a stock list that stock_text
    wrote without blank lines: its label or its line, and for a counted row how many."""
    row = rows[index]
    place = row["label"] or "line %d" % (index + 2)
    return place if row["measured"] is not None else "%s x%d" % (place, count)


def parse_stock_report(test, text):
    """A report's parts list with a stock: the text before it, its rows (ohms, quantity,
    stock, buy), the total, value by value the pieces of the stock block, and the lines after."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Parts list, "))
    test.assertEqual(lines[start + 1].split(),
                     ["Value", "Quantity", "Stock", "Buy", "Power", "Used", "at"])
    rows = []
    at = start + 2
    while not lines[at].startswith("Total"):
        fields = lines[at].split()
        # A row of its own, or where the row before goes, continued.
        if (re.fullmatch(ORDER_CODE, fields[0]) and len(fields) >= 6
                and all(field.isdigit() for field in fields[1:4])):
            rows.append((parse_ohms(fields[0]),) + tuple(int(f) for f in fields[1:4]))
        at += 1
    fields = lines[at].split()
    test.assertEqual(len(fields), 4, lines[at])
    total = tuple(int(field) for field in fields[1:])
    block = lines.index(FROM_THE_STOCK, at)
    texts = {}
    if lines[block + 1] == "none of the values":
        end = block + 2
    else:
        test.assertEqual(lines[block + 1].split(), ["Value", "Pieces"])
        column = lines[block + 1].index("Pieces")
        end = block + 2
        value = None
        while end < len(lines) and lines[end]:
            code = lines[end][:column].strip()
            if code:
                if not re.fullmatch(ORDER_CODE, code):
                    break
                value = parse_ohms(code)
                test.assertNotIn(value, texts, lines[end])
                texts[value] = []
            texts[value].append(lines[end][column:])
            end += 1
    # A broken list keeps its comma at the end of the line.
    taken = {value: " ".join(parts).split(", ") for value, parts in texts.items()}
    return {"head": "\n".join(lines[:start]), "rows": rows, "total": total, "taken": taken,
            "tail": lines[end:]}


MEASURED_PIECES = "Measured pieces, "


def measured_section_apart(lines):
    """A report's lines without its section of measured pieces, and that section's lines (from
    its heading to its worst attenuation error), or None without one."""
    if not any(line.startswith(MEASURED_PIECES) for line in lines):
        return lines, None
    start = next(i for i, line in enumerate(lines) if line.startswith(MEASURED_PIECES))
    end = next(i for i in range(start, len(lines))
               if lines[i].startswith("Worst attenuation error")) + 1
    return lines[:start] + lines[end:], lines[start:end]


def run_with_input(arguments, data):
    """Runs the program with data on its standard input, a pipe."""
    completed = subprocess.run([PROGRAM] + list(arguments), input=data, capture_output=True,
                               timeout=TIMEOUT_SECONDS)
    return Run(completed.returncode, completed.stdout, completed.stderr)


class StockDesignTest(unittest.TestCase):
    """Resistors on hand (--stock, --stock-only) read back: the parts list's pieces taken row by
    row from the stock list as this test works them out from its own rows, the report, CSV and
    JSON agreeing, every malformed list refused in one line, and the file never written."""

    SEED = 20261225
    DESIGN = ["--source", "10k", "--load", "100k", "--db", "2"]
    BUILDS = [("ladder", ["--steps", "8"]), ("string", ["--steps", "8"]),
              ("relay", ["--stages", "3"])]

    def setUp(self):
        directory = tempfile.TemporaryDirectory(prefix="attenuator-stock-")
        self.addCleanup(directory.cleanup)
        self.directory = directory.name
        self.written = {}

    def write_stock(self, name, text):
        """A stock list in the test's directory, its modification time set back so that any
        write moves it; its path."""
        path = os.path.join(self.directory, name)
        data = text.encode("utf-8") if isinstance(text, str) else text
        with open(path, "wb") as file:
            file.write(data)
        os.utime(path, ns=(STOCK_FILE_TIME_NS, STOCK_FILE_TIME_NS))
        self.written[path] = data
        return path

    def assert_stock_files_untouched(self):
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted(os.path.basename(path) for path in self.written))
        for path, data in self.written.items():
            with open(path, "rb") as file:
                self.assertEqual(file.read(), data, path)
            self.assertEqual(os.stat(path).st_mtime_ns, STOCK_FILE_TIME_NS, path)

    def succeeded(self, arguments, status=0):
        """The standard output of a run that ends with status (and with 0, says nothing)."""
        result = run(arguments)
        self.assertEqual(result.status, status, result.err)
        if status == 0:
            self.assertEqual(result.err, b"")
        return result

    def parts_of(self, arguments):
        """The resistors' rows of the CSV parts list, as read by csv."""
        text = self.succeeded(arguments + ["--format", "csv", "--parts"]).out.decode("ascii")
        rows = list(csv.DictReader(io.StringIO(text, newline=""), strict=True))
        # Every row as wide as the header, the relays' too.
        for row in rows:
            self.assertNotIn(None, row, row)
            self.assertNotIn(None, row.values(), row)
        return rows, [row for row in rows if row.get("part", "resistor") == "resistor"]

    def check_agreement(self, rows, resistors, document, report):
        """The CSV's parts (resistors), the JSON and the report hold the same stock figures, and
        the pieces taken are those of rows, the stock list, as expected_takes has them, the
        JSON assignment placing those pieces. Returns the parsed report, by value the pieces as
        the report should name them, and the values whose measured pieces the search chose
        among."""
        self.assertEqual(list(document["parts"][0])[-2:], ["in_stock", "to_buy"])
        json_parts = [part for part in document["parts"] if part.get("part", "resistor")
                      == "resistor"]
        for row, part in zip(resistors, json_parts, strict=True):
            self.assertEqual(part["value_ohm"], float(row["value_ohm"]))
            self.assertEqual(part["positions"], row["positions"])
            for name in ("quantity", "in_stock", "to_buy"):
                self.assertIsInstance(part[name], int, name)
                self.assertEqual(part[name], int(row[name]), name)
        lines = [(float(row["value_ohm"]), int(row["quantity"])) for row in resistors]
        figures = [(ohms, quantity, int(row["in_stock"]), int(row["to_buy"]))
                   for (ohms, quantity), row in zip(lines, resistors)]
        totals = tuple(sum(figure[k] for figure in figures) for k in (1, 2, 3))
        self.assertEqual((document["summary"]["pieces_in_stock"],
                          document["summary"]["pieces_to_buy"]), totals[1:])
        parsed = parse_stock_report(self, report)
        self.assertEqual(parsed["rows"], figures)
        self.assertEqual(parsed["total"], totals)

        have = {}
        for row in rows:
            have[row["ohms"]] = have.get(row["ohms"], 0) + pieces_of(row)
        # The pieces that the assignment places, by value: each place once, and the stock's
        # pieces by their rows (a row's line less 2, stock_text writing no blank line).
        placed, from_rows = {}, {}
        for piece in assignment_slots(self, document).values():
            ohms = piece["value_ohm"]
            placed[ohms] = placed.get(ohms, 0) + 1
            if piece["line"] is not None:
                index = piece["line"] - 2
                self.assertEqual(rows[index]["ohms"], ohms, piece)
                self.assertEqual(piece["measured_ohm"], None if rows[index]["measured"] is None
                                 else float(rows[index]["measured"]), piece)
                self.assertEqual(piece["label"], rows[index]["label"] or None, piece)
                taken_here = from_rows.setdefault(ohms, {})
                taken_here[index] = taken_here.get(index, 0) + 1
        # Where a value has more measured pieces than it needs, the measured ones placed are
        # exactly as many as it needs, each once.
        chosen = {}
        for ohms, quantity in lines:
            self.assertEqual(placed.get(ohms, 0), quantity, "%r ohm" % ohms)
            measured = {index: count for index, count in from_rows.get(ohms, {}).items()
                        if rows[index]["measured"] is not None}
            self.assertEqual(set(measured.values()) - {1}, set(), "%r ohm" % ohms)
            if sum(row["ohms"] == ohms and row["measured"] is not None for row in rows) > quantity:
                self.assertEqual(len(measured), quantity, "%r ohm" % ohms)
                chosen[ohms] = set(measured)
        expected = {}
        for (ohms, quantity, in_stock, to_buy), taken in zip(
                figures, expected_takes(rows, lines, chosen)):
            what = "%r ohm" % ohms
            self.assertEqual(in_stock + to_buy, quantity, what)
            self.assertLessEqual(in_stock, have.get(ohms, 0), what)
            self.assertEqual(in_stock, sum(count for _, count in taken), what)
            # The assignment's pieces are the parts list's.
            self.assertEqual(from_rows.get(ohms, {}), dict(taken), what)
            if taken:
                expected[ohms] = [piece_text(rows, index, count) for index, count in taken]
        self.assertEqual(parsed["taken"], expected)
        stock_of = {figure[0]: figure[2] for figure in figures}
        for ohms, pieces in parsed["taken"].items():
            counted = [re.search(r" x([0-9]+)$", piece) for piece in pieces]
            self.assertEqual(sum(int(m.group(1)) if m else 1 for m in counted), stock_of[ohms])
        return parsed, expected, set(chosen)

    def test_the_parts_list_takes_its_pieces_row_by_row_from_a_random_stock(self):
        print("StockDesignTest: random stock of seed %d" % self.SEED, file=sys.stderr)
        designs = {(build, channels): self.DESIGN + size + ["--build", build, "--series", "E24",
                                                           "--channels", str(channels)]
                   for build, size in self.BUILDS for channels in (1, 2)}
        plains = {design: self.parts_of(base) for design, base in designs.items()}
        used = {float(row["value_ohm"]) for _, plain in plains.values() for row in plain}
        rows = random_stock(random.Random(self.SEED), 150)
        # The ends of the file tried too: first a row of a value that a design takes, last the
        # one row with pieces of another such value.
        having = [row["ohms"] for row in rows if pieces_of(row) > 0]
        ends = [i for i, row in enumerate(rows) if row["ohms"] in used and pieces_of(row) > 0]
        alone = [i for i in ends[1:] if having.count(rows[i]["ohms"]) == 1
                 and rows[i]["ohms"] != rows[ends[0]]["ohms"]]
        self.assertTrue(alone, "seed %d" % self.SEED)
        first, last = ends[0], alone[-1]
        rows = ([rows[first]] + [row for i, row in enumerate(rows) if i not in (first, last)]
                + [rows[last]])
        path = self.write_stock("random.csv", stock_text(rows))
        seen = set()
        for build, size in self.BUILDS:
            quantities = {}
            for channels in (1, 2):
                with self.subTest(build=build, channels=channels, seed=self.SEED):
                    arguments = designs[build, channels] + ["--stock", path]
                    listed, resistors = self.parts_of(arguments)
                    plain_listed, plain = plains[build, channels]
                    self.assertEqual(list(listed[0]), list(plain_listed[0]) + ["in_stock",
                                                                               "to_buy"])
                    # With a series the stock changes no choice: the same values and places.
                    self.assertEqual([{name: row[name] for name in old} for row, old
                                      in zip(resistors, plain, strict=True)], plain)
                    document = json.loads(self.succeeded(arguments + ["--format", "json"]).out)
                    self.assertIs(document["parameters"]["stock_only"], False)
                    self.assertEqual(document["parameters"]["series"], "E24")
                    report = self.succeeded(arguments).out.decode("ascii")
                    quantities[channels] = {float(row["value_ohm"]): int(row["quantity"])
                                            for row in resistors}
                    parsed, expected, chosen = self.check_agreement(rows, resistors, document,
                                                                    report)
                    if chosen:
                        seen.add("a choice among measured pieces")
                    for ohms, quantity, in_stock, to_buy in parsed["rows"]:
                        if 0 < in_stock and 0 < to_buy:
                            seen.add("a value partly in stock")
                    taken = {piece for pieces in expected.values() for piece in pieces}
                    for index in (0, len(rows) - 1):
                        if any(piece_text(rows, index, count) in taken
                               for count in range(1, 5)):
                            seen.add("the first row" if index == 0 else "the last row")
                    for pieces in expected.values():
                        if len(pieces) > 1:
                            seen.add("a value from more than one row")
                        if any(piece.startswith("line ") for piece in pieces):
                            seen.add("a row without label")
                        if any(piece.startswith("M") for piece in pieces):
                            seen.add("a measured piece")
                        if any(piece.startswith("bag ") for piece in pieces):
                            seen.add("a counted row")
            # The quantity, and what the stock gives, is for all the channels.
            self.assertEqual(quantities[2], {ohms: 2 * q for ohms, q in quantities[1].items()})
        # The seed's stock tries every way a row is taken.
        self.assertEqual(seen, {"a value partly in stock", "a value from more than one row",
                                "a row without label", "a measured piece", "a counted row",
                                "the first row", "the last row",
                                "a choice among measured pieces"},
                         "seed %d" % self.SEED)
        self.assert_stock_files_untouched()

    def test_stock_only_chooses_among_the_values_that_have_pieces(self):
        e12 = series_ohms(E12_MANTISSAS, 1000, 100000)
        e24_only = [ohms for ohms in series_ohms(E24_MANTISSAS, 1000, 100000) if ohms not in e12]

        def with_pieces(count):
            # 4k7 only as measured pieces: a measured piece's marking is a value on hand.
            return ([stock_row(ohms, count=count, label="bag %d" % ohms) for ohms in e12
                     if ohms != 4700] +
                    [stock_row(4700, measured="%d" % (4690 + k), label="M%d" % k)
                     for k in range(8 if count > 1 else 1)])

        empty = [stock_row(ohms, count=0, label="empty") for ohms in e24_only]
        stocks = {
            "ample": with_pieces(50) + empty,
            "ample without the empty rows": with_pieces(50),
            "wider": with_pieces(50) + [stock_row(ohms, count=50) for ohms in e24_only],
            "one of each": with_pieces(1) + empty,
        }
        paths = {name: self.write_stock(name.replace(" ", "_") + ".csv", stock_text(rows))
                 for name, rows in stocks.items()}
        formats = {"report": [], "csv": ["--format", "csv"], "json": ["--format", "json"],
                   "parts": ["--format", "csv", "--parts"]}
        for build, size in self.BUILDS:
            with self.subTest(build=build):
                outputs = {}
                for name, path in paths.items():
                    arguments = (self.DESIGN + size + ["--build", build, "--channels", "2",
                                                       "--stock-only", "--stock", path])
                    outputs[name] = {kind: run(arguments + extra)
                                     for kind, extra in formats.items()}

                def values_of(name):
                    return {float(row["value_ohm"]) for row in csv.DictReader(
                        io.StringIO(outputs[name]["parts"].out.decode("ascii"), newline=""))
                        if row.get("part", "resistor") == "resistor"}

                for name, on_hand in (("ample", e12), ("wider", e12 + e24_only)):
                    for kind in formats:
                        self.assertEqual(outputs[name][kind].status, 0,
                                         outputs[name][kind].err)
                        self.assertEqual(outputs[name][kind].err, b"", (name, kind))
                    self.assertLessEqual(values_of(name), set(map(float, on_hand)), name)
                    document = json.loads(outputs[name]["json"].out)
                    self.assertIsNone(document["parameters"]["series"])
                    self.assertIs(document["parameters"]["stock_only"], True)
                    self.assertEqual(document["summary"]["pieces_to_buy"], 0)
                    self.assertIn("Stock values: %d values on hand, %s build"
                                  % (len(on_hand), build),
                                  outputs[name]["report"].out.decode("ascii"))
                # Rows without pieces are no values to choose from, though the wider stock shows
                # that those values would be chosen.
                for kind in formats:
                    self.assertEqual(outputs["ample"][kind].out,
                                     outputs["ample without the empty rows"][kind].out, kind)
                self.assertTrue(values_of("wider") & set(map(float, e24_only)))

                # Too few pieces: the same choice written in full, and the shortfall.
                short, ample = outputs["one of each"], outputs["ample"]
                missing = set()
                for kind in formats:
                    self.assertEqual(short[kind].status, 7, (kind, short[kind].err))
                    match = SHORT_LINE.fullmatch(short[kind].err)
                    self.assertIsNotNone(match, short[kind].err)
                    self.assertEqual(match.group(2) == b"piece", match.group(1) == b"1")
                    missing.add(int(match.group(1)))
                self.assertEqual(len(missing), 1)
                self.assertEqual(short["csv"].out, ample["csv"].out)
                # Both streams to one file: the design whole, then the line.
                arguments = (self.DESIGN + size + ["--build", build, "--channels", "2",
                                                   "--stock-only", "--stock",
                                                   paths["one of each"], "--format", "json"])
                both = subprocess.run([PROGRAM] + arguments, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=TIMEOUT_SECONDS)
                self.assertEqual(both.returncode, 7)
                self.assertEqual(both.stdout, short["json"].out + short["json"].err)
                text = short["json"].out.decode("ascii")
                self.assertTrue(text.endswith("}\n"))
                document = json.loads(text)
                self.assertEqual({document["summary"]["pieces_to_buy"]}, missing)
                # All but what the counts decide: the parts list's stock figures, and which
                # pieces the assignment places and what they measure (the places and their
                # markings stay).
                def chosen(whole):
                    summary = {key: value for key, value in whole["summary"].items()
                               if not key.startswith("pieces_") and "_measured_" not in key}
                    places = [{key: value for key, value in row.items()
                               if key != "parts" and "_measured_" not in key}
                              | {"parts": [{key: piece[key] for key in
                                            ("role", "place", "join", "value_ohm")}
                                           for piece in row["parts"]]}
                              for row in whole["assignment"]]
                    return {key: value for key, value in whole.items()
                            if key != "parts"} | {"summary": summary, "assignment": places}

                self.assertEqual(chosen(document), chosen(json.loads(ample["json"].out)))
                rows = list(csv.DictReader(io.StringIO(short["parts"].out.decode("ascii"),
                                                       newline="")))
                resistors = [row for row in rows if row.get("part", "resistor") == "resistor"]
                parsed, _, _ = self.check_agreement(stocks["one of each"], resistors, document,
                                                    short["report"].out.decode("ascii"))
                whole = parse_stock_report(self, ample["report"].out.decode("ascii"))
                self.assertEqual(parsed["head"], whole["head"])
                # After the stock block, all but where the pieces go and what they measure.
                (tail, section), (whole_tail, whole_section) = (
                    measured_section_apart(parsed["tail"]), measured_section_apart(whole["tail"]))
                self.assertEqual(tail, whole_tail)
                self.assertEqual(section is None, whole_section is None)
                self.assertEqual([row[:2] for row in parsed["rows"]],
                                 [row[:2] for row in whole["rows"]])
                self.assertEqual({parsed["total"][2]}, missing)
                self.assertGreater(parsed["total"][1], 0)
        self.assert_stock_files_untouched()

    def test_a_malformed_stock_list_is_refused_in_one_line(self):
        # (what, the file's text, the line named (None for the file as a whole), the rule)
        cases = [
            ("no value_ohm column", "count,measured_ohm,label\n2,,a\n", 1,
             r"no column value_ohm \(.*\)"),
            ("neither count nor measured_ohm", "value_ohm,label,notes\n4k7,a,b\n", 1,
             r"no column count or measured_ohm \(.*\)"),
            ("a negative count", "value_ohm,count\n4k7,3\n10k,-2\n", 3,
             r"count '-2' is not a count \(.*\)"),
            ("not a resistance, after a blank line", "value_ohm,count\n4k7,3\n\n4k7 ohm,2\n", 4,
             r"value_ohm '4k7 ohm' is not a resistance \(.*\)"),
            ("count and measured_ohm in one row", "value_ohm,count,measured_ohm\r\n"
             "10k,1,\r\n10k,1,10.1k\r\n", 3, r"both count and measured_ohm.*"),
            ("a measured piece 30 % high", "value_ohm,measured_ohm,label\n10k,9.9k,A\n"
             "10k,13k,B\n", 3, r"measured_ohm '13k' is more than 20 % from the marked 10k"),
            ("a measured piece 30 % low", "value_ohm,measured_ohm\n10k,7k\n", 2,
             r"measured_ohm '7k' is more than 20 % from the marked 10k"),
            ("an unclosed quote on line 3", 'value_ohm,count,label\n4k7,3,a\n10k,2,"bag 1\n'
             "22k,1,b\n", 3, r"a quoted field is not closed"),
            ("a control character in a label", "value_ohm,count,label\n4k7,3,a\n"
             "10k,2,bag\x071\n", 3, r"label 'bag'\$'\\a''1' is not printable ASCII.*"),
            ("a quoted line break counts as a line", 'value_ohm,count,notes\n4k7,3,"two\n'
             'lines"\n10k,x,b\n', 4, r"count 'x' is not a count \(.*\)"),
            ("a row with too few fields", "value_ohm,count,label\n4k7,3,a\n10k,2\n", 3,
             r"2 fields where the first line has 3"),
            ("a label too long", "value_ohm,count,label\n4k7,3,%s\n" % ("x" * 33), 2,
             r"label 'x{33}' is longer than 32 characters"),
            ("an empty file", "", None, r"empty: .*value_ohm.*"),
            ("a byte order mark and blank lines", "\ufeff\n\r\n\n", None, r"empty: .*"),
        ]
        for what, text, line, rule in cases:
            path = self.write_stock("stock list %d.csv" % len(self.written), text)
            head = "attenuator: --stock '%s': " % path + ("line %d: " % line if line else "")
            for extra in (["--series", "E24"], ["--stock-only", "--format", "json"],
                          ["--build", "relay", "--stages", "3", "--series", "E24",
                           "--format", "csv", "--parts"]):
                size = [] if "relay" in extra else ["--steps", "8"]
                with self.subTest(what, options=extra):
                    result = run(self.DESIGN + size + extra + ["--stock", path])
                    self.assertEqual(result.status, 2, result.err)
                    self.assertEqual(result.out, b"")
                    self.assertTrue(all(0x20 <= byte < 0x7f for byte in result.err[:-1]),
                                    result.err)
                    message = result.err.decode("ascii")
                    self.assertTrue(message.startswith(head), message)
                    self.assertRegex(message[len(head):], "^" + rule + "\n$")

        # At the limits that the rules name, a row is taken.
        accepted = self.write_stock("limits.csv", "value_ohm,count,measured_ohm,label\n"
                                    "1,1000000,,%s\n10M,0,,\n10k,,8.01k,\n10k,,11990,\n"
                                    % ("x" * 32))
        self.succeeded(self.DESIGN + ["--steps", "8", "--series", "E24", "--stock", accepted])

        without_pieces = self.write_stock("without pieces.csv", "value_ohm,count\n4k7,0\n")
        directory = self.directory
        missing = os.path.join(directory, "missing.csv")
        design = self.DESIGN + ["--steps", "8"]
        cases = [
            (design + ["--stock", without_pieces],
             r"attenuator: --stock goes with .*--series.* or --stock-only"),
            (design + ["--stock-only"], r"attenuator: --stock-only goes with --stock"),
            (design + ["--series", "E24", "--stock", missing],
             re.escape("attenuator: --stock '%s': No such file or directory" % missing)),
            (design + ["--series", "E24", "--stock", directory],
             re.escape("attenuator: --stock '%s': Is a directory" % directory)),
            (design + ["--stock-only", "--stock", without_pieces],
             re.escape("attenuator: --stock '%s': no pieces to choose from with --stock-only"
                       % without_pieces)),
        ]
        for arguments, line in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.status, 2, result.err)
                self.assertEqual(result.out, b"")
                self.assertRegex(result.err.decode("ascii"), "^" + line + "\n$")
        # With a series, a stock without pieces is a stock: every piece is to buy.
        document = json.loads(self.succeeded(design + ["--series", "E24", "--stock",
                                                       without_pieces, "--format", "json"]).out)
        self.assertEqual(document["summary"]["pieces_in_stock"], 0)
        self.assert_stock_files_untouched()

    SHEET = [
        stock_row(3600, count=2, label="bag 3, shelf A"),
        stock_row(3600, measured="3.58k", label="M1", notes="tested 2019, ok"),
        stock_row(6800, count=3, label='drawer "B", left'),
        stock_row(2400, count=1),
        stock_row(10000, count=4, label="bag 10", notes="from the kit"),
        stock_row(5100, measured="5130", label="M2, tested"),
        stock_row(11000, count=2, label="bag 11"),
        stock_row(4300, count=1, label="x"),
        stock_row(8200, count=0, label="empty bag", notes="order more"),
        stock_row(2000, count=5, label="bag 2"),
        stock_row(7500, count=1, label="b"),
        stock_row(9100, count=2),
        stock_row(5600, count=1, label="d"),
        stock_row(6200, count=1, label="e", notes='said "6k2"'),
        stock_row(1000, count=3, label="f"),
        stock_row(15000, count=2, label="g"),
        stock_row(22000, count=1, label="h"),
        stock_row(8200, measured="8.25k", label="M3"),
    ]

    def test_spreadsheet_forms_and_a_pipe_give_the_plain_files_design(self):
        plain = stock_text(self.SHEET)
        plain_path = self.write_stock("plain.csv", plain)
        with_notes = ("value_ohm", "notes", "count", "measured_ohm", "label")
        # (what, the writer's options, whether every row keeps its line)
        variants = [
            ("a byte order mark", {"bom": True}, True),
            ("CR LF line ends", {"line_end": "\r\n"}, True),
            ("every field quoted", {"quote_all": True}, True),
            ("blanks around the fields", {"blanks": True}, True),
            ("a column notes", {"columns": with_notes}, True),
            ("the columns in another order",
             {"columns": ("label", "measured_ohm", "notes", "count", "value_ohm")}, True),
            ("values in plain ohms", {"notation": "plain"}, True),
            ("values as decimals", {"notation": "decimal"}, True),
            ("no line end at the end", {"final_line_end": False}, True),
            ("as a spreadsheet saves it", {"bom": True, "line_end": "\r\n", "quote_all": True,
                                           "columns": with_notes}, True),
            ("blank lines", {"blank_lines": True}, False),
        ]
        formats = {"report": [], "parts": ["--format", "csv", "--parts"],
                   "json": ["--format", "json"]}
        modes = {"series": ["--series", "E24"], "stock-only": ["--stock-only"]}
        design = self.DESIGN + ["--steps", "8", "--channels", "2"]

        def outputs(mode, stock, data=None):
            results = {}
            for kind, extra in formats.items():
                arguments = design + modes[mode] + extra + ["--stock", stock]
                result = run(arguments) if data is None else run_with_input(arguments, data)
                results[kind] = (result.status, result.out, result.err)
            return results

        expected = {mode: outputs(mode, plain_path) for mode in modes}
        # The plain file's labels, commas and quotes and all, stand in the report as written.
        report = expected["series"]["report"][1].decode("ascii")
        parsed = parse_stock_report(self, report)
        block = "\n".join(report.split("\n")[report.split("\n").index(FROM_THE_STOCK):])
        # The rows each value takes (no value has more measured pieces than it needs).
        shown = [self.SHEET[index]["label"] for taken in expected_takes(
                     self.SHEET, [(ohms, quantity) for ohms, quantity, _, _ in parsed["rows"]], {})
                 for index, _ in taken]
        self.assertTrue(any("," in label for label in shown), shown)
        for label in filter(None, shown):
            self.assertIn(label, block)
        for mode in modes:
            self.assertIn(expected[mode]["json"][0], (0, 7))
            self.assertGreater(json.loads(expected[mode]["json"][1])["summary"]
                               ["pieces_in_stock"], 0, mode)

        def lines_mapped(document, lines):
            for row in document["assignment"]:
                for piece in row["parts"]:
                    if piece["line"] is not None:
                        piece["line"] = lines[piece["line"]]
            return document

        for what, options, same_lines in variants:
            text = stock_text(self.SHEET, **options)
            path = self.write_stock(what.replace(" ", "_") + ".csv", text)
            # Where rows moved to other lines, each row's line there and in the plain file.
            plain_line = {number: k + 1 for k, number in enumerate(
                i + 1 for i, line in enumerate(text.split("\n")) if line)}
            for mode in modes:
                with self.subTest(what, mode=mode):
                    got = outputs(mode, path)
                    for kind in formats:
                        if kind == "report" and not same_lines:
                            continue
                        if kind == "json" and not same_lines:
                            # The assignment names each piece's line: the plain file's once
                            # mapped.
                            status, out, err = got[kind]
                            plain_status, plain_out, plain_err = expected[mode][kind]
                            self.assertEqual((status, err), (plain_status, plain_err), kind)
                            self.assertNotEqual(out, plain_out, kind)
                            self.assertEqual(lines_mapped(json.loads(out), plain_line),
                                             json.loads(plain_out), kind)
                            continue
                        self.assertEqual(got[kind], expected[mode][kind], kind)
        # The stock list read from a pipe.
        for mode in modes:
            with self.subTest("from a pipe", mode=mode):
                self.assertEqual(outputs(mode, "/dev/stdin", plain.encode("ascii")),
                                 expected[mode])
        self.assert_stock_files_untouched()


# How the report's table of measured pieces names each role of the JSON assignment.
ROLE_LABELS = {"r1": "R1", "r2": "R2", "d_r1": "d-R1", "series": "series", "shunt": "shunt",
               "termination": "termination"}


def reading_text(ohms):
    """A reading of ohms as a meter shows it, to 5 significant figures, in plain decimals."""
    return format(decimal.Decimal("%.5g" % ohms).normalize(), "f")


def measured_stock(rng, parts):
    """For the resistors of a parts list (its CSV rows), twice the quantity of each value in
    measured pieces, each reading uniform within 1 % of the marking, to 5 significant figures;
    most labelled; the rows in rng's shuffled order, as pieces come out of a bag."""
    rows = []
    for part in parts:
        ohms = float(part["value_ohm"])
        # Whole ohms in the schematic form, a few ohms as decimals (2.4).
        value = None if ohms.is_integer() else part["value_ohm"]
        for _ in range(2 * int(part["quantity"])):
            label = "" if rng.random() < 0.3 else "P%d" % (len(rows) + 1)
            rows.append(stock_row(ohms, measured=reading_text(ohms * rng.uniform(0.99, 1.01)),
                                  label=label, value=value))
    rng.shuffle(rows)
    return rows


def whole_of(join, ohms):
    """A place's resistance made of its pieces' ohms: one piece, or a pair as join joins them."""
    if join == "series":
        return ohms[0] + ohms[1]
    if join == "parallel":
        return ohms[0] * ohms[1] / (ohms[0] + ohms[1])
    return ohms[0]


def chain_figures(resistors, load, grounded):
    """What a position does, worked out here from its resistors, (role, ohms) from the source
    on: the series-arm resistors up to the next shunt-arm one make one divider's R1 (a string's
    links summed), that shunt-arm one its R2 and the divider's end; series resistors left at
    the end make a divider without R2. Each divider, from the wiper load back (a short for a
    grounded position), is loaded by what is behind it: the attenuation in dB (None where
    grounded), what the source sees, and what the load sees with the source shorted."""
    dividers = []
    series, open_divider = 0.0, False
    for role, ohms in resistors:
        if role in SHUNT_ROLES:
            dividers.append((series, ohms))
            series, open_divider = 0.0, False
        else:
            series += ohms
            open_divider = True
    if open_divider:
        dividers.append((series, None))
    behind, gain = (0.0 if grounded else load), 1.0
    for r1, r2 in reversed(dividers):
        loaded = behind if r2 is None else r2 * behind / (r2 + behind)
        if not grounded:
            gain *= loaded / (r1 + loaded)
        behind = r1 + loaded
    looking = 0.0
    for r1, r2 in dividers:
        looking += r1
        if r2 is not None:
            looking = looking * r2 / (looking + r2)
    if grounded:
        return None, behind, 0.0
    return -20 * math.log10(gain), behind, looking * load / (looking + load)


def pieces_field(resistors):
    """The CSV assignment's pieces text of a position's JSON resistors: role:place=line, a
    pair's lines joined by + (series) or | (parallel), buy for a piece to buy, the termination
    without a place."""
    def line_of(piece):
        return "buy" if piece["line"] is None else str(piece["line"])

    texts = []
    for role, place, join, pieces in resistors:
        text = role + ("" if place is None else ":%d" % place) + "=" + line_of(pieces[0])
        if len(pieces) == 2:
            text += ("+" if join == "series" else "|") + line_of(pieces[1])
        texts.append(text)
    return ";".join(texts)


def report_error_text(error):
    """An error as the report prints it at 4 decimals, with its sign; one that rounds to
    nothing as +0.0000."""
    return "%+.4f" % (0.0 if abs(error) < 0.5e-4 else error)


def measured_report(test, text):
    """The report's section of measured pieces: the channels its heading names, the rows of
    its table of pieces and of its table of figures (dicts by heading, each cell as printed,
    "" where empty), and its worst lines."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith(MEASURED_PIECES))
    channels = int(re.match(r"Measured pieces, ([0-9]+) channels?: ", lines[start]).group(1))
    at = next(i for i in range(start, len(lines)) if re.match(r"(Pos|Stage)  Part  ", lines[i]))

    def table(at, cells_of):
        header = lines[at]
        headings = [(m.group(), m.start(), m.end()) for m in re.finditer(r"\S+", header)]
        rows = []
        at += 1
        while lines[at]:
            rows.append(cells_of(lines[at], headings))
            at += 1
        return [name for name, _, _ in headings], rows, at

    def piece_cells(line, headings):
        # Pos and Ch to the right, the rest to the left; Value and Ch split at the last blank,
        # Piece and Measured at two blanks (a piece's name has single blanks).
        ends = {name: (begin, end) for name, begin, end in headings}
        first = ends[headings[0][0]]
        value_and_channel = line[ends["Value"][0]:ends["Ch"][1]].split()
        piece, measured = re.fullmatch(r"(.*?)(?: {2,}(\S+))?",
                                       line[ends["Piece"][0]:].rstrip()).groups()
        return {"place": line[:first[1]].strip(),
                "Part": line[ends["Part"][0]:ends["Value"][0]].strip(),
                "Value": " ".join(value_and_channel[:-1]), "Ch": value_and_channel[-1],
                "Piece": piece, "Measured": measured or ""}

    def figure_cells(line, headings):
        # Every column to the right: a cell ends where its heading does.
        cells, begin = {}, 0
        for name, _, end in headings:
            cells[name] = line[begin:end].strip()
            begin = end
        test.assertEqual(line[begin:], "", line)
        return cells

    _, pieces, at = table(at, piece_cells)
    test.assertEqual(lines[at + 1:at + 3], ["What the pieces do, from their readings:", ""])
    headings, figures, at = table(at + 3, figure_cells)
    worst = []
    at += 1
    while at < len(lines) and lines[at].startswith("Worst "):
        worst.append(lines[at])
        at += 1
    return {"channels": channels, "pieces": pieces, "figure_headings": headings,
            "figures": figures, "worst": worst}


class AssignmentDesignTest(unittest.TestCase):
    """The pieces of a stock put to the places of every channel, read back: every piece comes
    from a stock line as often as the line has pieces, its marking and reading are the line's,
    and what the JSON says each position does follows, worked out here divider by divider, from
    the pieces alone; the measured pieces match the channels far better than taking them in the
    file's order; the CSV --assignment and the report say the same; a stock without measured
    pieces changes no figure; what does not go with --assignment is refused, and a run repeats
    byte for byte."""

    # Each case's stock comes from random.Random(SEED * 100 + its index in DESIGNS).
    SEED = 20260514
    DESIGN = ["--source", "10k", "--load", "100k", "--db", "2", "--series", "E24"]
    # (name, build, options)
    DESIGNS = [
        ("stereo ladder", "ladder", ["--steps", "24", "--channels", "2"]),
        ("stereo string", "string", ["--build", "string", "--steps", "24", "--channels", "2"]),
        ("stereo relay", "relay", ["--build", "relay", "--stages", "4", "--channels", "2"]),
        ("ladder of pairs", "ladder", ["--steps", "12", "--channels", "2", "--combine"]),
        ("ladder with mute", "ladder", ["--steps", "12", "--channels", "2", "--mute"]),
        ("string of pairs with mute", "string",
         ["--build", "string", "--steps", "12", "--channels", "2", "--combine", "--mute"]),
        ("relay of pairs with mute", "relay",
         ["--build", "relay", "--stages", "4", "--channels", "2", "--combine", "--mute"]),
        ("one channel", "ladder", ["--steps", "12", "--channels", "1"]),
        ("three channels", "string", ["--build", "string", "--steps", "12", "--channels", "3"]),
    ]

    @classmethod
    def setUpClass(cls):
        directory = tempfile.TemporaryDirectory(prefix="attenuator-assignment-")
        cls.addClassCleanup(directory.cleanup)
        cls.directory = directory.name
        # Each case designed once for all the tests: its search takes a good part of a second.
        cls.designed = {}
        print("AssignmentDesignTest: stocks of seed %d" % cls.SEED, file=sys.stderr)

    def succeeded(self, arguments):
        result = run(arguments)
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.err, b"")
        return result.out

    def resistors_wanted(self, arguments):
        """The resistors' rows of the CSV parts list of a design without stock."""
        text = self.succeeded(arguments + ["--format", "csv", "--parts"]).decode("ascii")
        return [row for row in csv.DictReader(io.StringIO(text, newline=""), strict=True)
                if row.get("part", "resistor") == "resistor"]

    def design(self, name):
        """A case of DESIGNS with its measured stock, made once: its arguments with the stock,
        the stock's rows, and the JSON design."""
        if name not in self.designed:
            index, (_, build, options) = next((i, case) for i, case in enumerate(self.DESIGNS)
                                              if case[0] == name)
            arguments = self.DESIGN + options
            rng = random.Random(self.SEED * 100 + index)
            rows = measured_stock(rng, self.resistors_wanted(arguments))
            path = os.path.join(self.directory, "stock %d.csv" % index)
            with open(path, "w", encoding="ascii") as file:
                file.write(stock_text(rows))
            arguments = arguments + ["--stock", path]
            text = self.succeeded(arguments + ["--format", "json"])
            self.designed[name] = {"build": build, "arguments": arguments, "rows": rows,
                                   "json": text, "document": json.loads(text)}
        return self.designed[name]

    def figures_rows(self, document):
        return document["codes" if "codes" in document else "positions"]

    def expected_path(self, build, document, index):
        """The places that a position's signal passes, (role, place) in the chain's order, from
        the design's own tables: a ladder's R1 and R2, a string's links from the input to the
        position's contact and its R2, a relay code's stages (the mute all of them) and the
        termination."""
        if build == "relay":
            code = document["codes"][index]["code"]
            stages = [row["stage"] for row in document["stages"]
                      if code is None or code >> (row["stage"] - 1) & 1]
            path = [(role, stage) for stage in stages for role in ("series", "shunt")]
            if document["termination_chosen_ohm"] is not None:
                path.append(("termination", None))
            return path
        row = document["positions"][index]
        n = row["position"]
        path = ([("r1", n)] if build == "ladder" and row["r1_chosen_ohm"]
                else [("d_r1", k) for k in range(2, n + 1)] if build == "string" else [])
        return path + ([("r2", n)] if row["r2_chosen_ohm"] else [])

    def test_every_place_has_a_piece_and_the_pieces_give_the_figures(self):
        """Figures within 1e-9 relative (1e-12 absolute at 0): this evaluation multiplies the
        dividers' gains where the program adds their losses, which rounds differently by a few
        units in the last place (1e-16 of the figure), while a piece of another reading (two
        readings differ by 1e-5 of their value at least) moves every figure it enters by far
        more than 1e-9."""
        for name, _, _ in self.DESIGNS:
            with self.subTest(name):
                case = self.design(name)
                build, rows, document = case["build"], case["rows"], case["document"]
                self.assertEqual(list(document)[-3:], ["parts", "assignment", "summary"])
                figures = self.figures_rows(document)
                channels = document["parameters"]["channels"]
                load = document["parameters"]["load_ohm"]
                assignment = document["assignment"]
                self.assertEqual([(row["channel"], row["position"]) for row in assignment],
                                 [(c, p) for c in range(1, channels + 1)
                                  for p in range(1, len(figures) + 1)])
                self.assertEqual(list(assignment[0]),
                                 ["channel", "position", "parts", "attenuation_db",
                                  "attenuation_measured_db", "error_measured_db",
                                  "mismatch_measured_db", "input_measured_ohm",
                                  "output_measured_ohm"])
                slots = assignment_slots(self, document)
                # Each stock line at most once (a measured row has one piece), the stock's
                # marking and reading and label; twice the pieces needed leaves none to buy.
                uses = {}
                for key, piece in slots.items():
                    self.assertEqual(list(piece), ["role", "place", "join", "value_ohm",
                                                   "label", "line", "measured_ohm"])
                    self.assertIsNotNone(piece["line"], key)
                    uses[piece["line"]] = uses.get(piece["line"], 0) + 1
                    row = rows[piece["line"] - 2]
                    self.assertEqual(piece["value_ohm"], row["ohms"], key)
                    self.assertEqual(piece["measured_ohm"], float(row["measured"]), key)
                    self.assertEqual(piece["label"], row["label"] or None, key)
                self.assertEqual(max(uses.values()), 1)
                # The parts list counts the pieces placed.
                placed = {}
                for piece in slots.values():
                    placed[piece["value_ohm"]] = placed.get(piece["value_ohm"], 0) + 1
                self.assertEqual({part["value_ohm"]: (part["quantity"], part["in_stock"],
                                                      part["to_buy"])
                                  for part in document["parts"]
                                  if part.get("part", "resistor") == "resistor"},
                                 {ohms: (count, count, 0) for ohms, count in placed.items()})

                worst_mismatch, worst_error = None, None
                for p, row in enumerate(figures):
                    grounded = row.get("mute", False)
                    measured = []
                    for c in range(channels):
                        place = assignment[c * len(figures) + p]
                        what = "channel %d, position %d" % (c + 1, p + 1)
                        resistors = resistors_of(self, place["parts"])
                        self.assertEqual([(role, at) for role, at, _, _ in resistors],
                                         self.expected_path(build, document, p), what)
                        marked = chain_figures(
                            [(role, whole_of(join, [piece["value_ohm"] for piece in pieces]))
                             for role, _, join, pieces in resistors], load, grounded)
                        real = (row["attenuation_real_db"], row["input_real_ohm"],
                                row["output_real_ohm"])
                        read = chain_figures(
                            [(role, whole_of(join, [piece["measured_ohm"] for piece in pieces]))
                             for role, _, join, pieces in resistors], load, grounded)
                        given = (place["attenuation_measured_db"], place["input_measured_ohm"],
                                 place["output_measured_ohm"])
                        for mine, theirs, figure in [*zip(marked, real, ("marked", ) * 3),
                                                     *zip(read, given, ("measured", ) * 3)]:
                            if mine is None:
                                self.assertIsNone(theirs, what)
                            else:
                                self.assertTrue(math.isclose(mine, theirs, rel_tol=1e-9,
                                                             abs_tol=1e-12),
                                                "%s, %s: %r here, %r given"
                                                % (what, figure, mine, theirs))
                        self.assertEqual(place["attenuation_db"], row["attenuation_db"], what)
                        if grounded:
                            for key in ("attenuation_db", "error_measured_db",
                                        "mismatch_measured_db"):
                                self.assertIsNone(place[key], what)
                            continue
                        error = place["attenuation_measured_db"] - place["attenuation_db"]
                        self.assertEqual(place["error_measured_db"], error, what)
                        if worst_error is None or abs(error) > abs(worst_error):
                            worst_error = error
                        measured.append(place["attenuation_measured_db"])
                    if grounded:
                        continue
                    mismatch = max(measured) - min(measured) if channels > 1 else None
                    for c in range(channels):
                        self.assertEqual(assignment[c * len(figures) + p]["mismatch_measured_db"],
                                         mismatch)
                    if mismatch is not None:
                        worst_mismatch = max(worst_mismatch or 0.0, mismatch)
                summary = document["summary"]
                self.assertEqual(list(summary)[-2:],
                                 ["mismatch_measured_worst_db", "error_measured_worst_db"])
                self.assertEqual(summary["mismatch_measured_worst_db"], worst_mismatch)
                self.assertEqual(summary["error_measured_worst_db"], worst_error)

    def test_the_measured_pieces_match_the_channels_far_better_than_the_files_order(self):
        """The pieces taken as a builder takes them without measuring: the places of channel 1
        in the order the JSON assignment first lists them (position after position, each
        position's pieces in its chain's order, a pair's first piece first), then those of
        channel 2 in the same order, each taking the first row of its marking in the stock
        list not taken yet; the worst mismatch between channels of those pieces, worked out
        here, and the program's."""
        for name in ("stereo ladder", "stereo string"):
            with self.subTest(name):
                case = self.design(name)
                rows, document = case["rows"], case["document"]
                figures = self.figures_rows(document)
                channels = document["parameters"]["channels"]
                load = document["parameters"]["load_ohm"]
                order = []
                for place in document["assignment"]:
                    for role, at, _, pieces in resistors_of(self, place["parts"]):
                        for slot in range(len(pieces)):
                            key = (place["channel"], role, at, slot)
                            if key not in order:
                                order.append(key)
                slots = assignment_slots(self, document)
                self.assertEqual(sorted(order), sorted(slots))
                left = list(range(len(rows)))
                in_order = {}
                for key in sorted(order, key=lambda key: key[0]):
                    index = next(i for i in left if rows[i]["ohms"] == slots[key]["value_ohm"])
                    left.remove(index)
                    in_order[key] = float(rows[index]["measured"])
                worst = 0.0
                for p, row in enumerate(figures):
                    if row.get("mute", False):
                        continue
                    losses = []
                    for c in range(1, channels + 1):
                        resistors = resistors_of(self, document["assignment"]
                                                 [(c - 1) * len(figures) + p]["parts"])
                        losses.append(chain_figures(
                            [(role, whole_of(join, [in_order[c, role, at, slot]
                                                    for slot in range(len(pieces))]))
                             for role, at, join, pieces in resistors], load, False)[0])
                    worst = max(worst, max(losses) - min(losses))
                assigned = document["summary"]["mismatch_measured_worst_db"]
                print("\nAssignmentDesignTest: %s, worst mismatch with the pieces in the file's "
                      "order: %.4f dB" % (name, worst), file=sys.stderr)
                print("AssignmentDesignTest: %s, worst mismatch with the pieces as assigned: "
                      "%.4f dB" % (name, assigned), file=sys.stderr)
                self.assertLess(assigned, worst / 5, name)

    def test_the_csv_assignment_and_the_report_hold_the_jsons(self):
        columns = ["channel", "position", "attenuation_db", "attenuation_measured_db",
                   "error_measured_db", "mismatch_measured_db", "input_measured_ohm",
                   "output_measured_ohm", "pieces"]
        for name, _, _ in self.DESIGNS:
            with self.subTest(name):
                case = self.design(name)
                document = case["document"]
                text = self.succeeded(case["arguments"] + ["--format", "csv", "--assignment"])
                text = text.decode("ascii")
                self.assertTrue(text.endswith("\r\n"))
                self.assertEqual(text.count("\n"), text.count("\r\n"))
                table = list(csv.reader(io.StringIO(text, newline=""), strict=True))
                self.assertEqual(table[0], columns)
                for row, place in zip(table[1:], document["assignment"], strict=True):
                    self.assertEqual(len(row), len(columns), row)
                    for column, field in zip(columns, row):
                        if column in ("channel", "position"):
                            self.assertEqual(field, str(place[column]))
                        elif column == "pieces":
                            self.assertEqual(field,
                                             pieces_field(resistors_of(self, place["parts"])))
                        elif field == "":
                            self.assertIsNone(place[column], column)
                        else:
                            # The shortest text that reads back, and the JSON's double.
                            self.assertEqual(significant(field), significant(repr(float(field))),
                                             field)
                            self.assertEqual(float(field), place[column], column)
        for name in ("stereo ladder", "relay of pairs with mute"):
            with self.subTest(name, format="report"):
                self.check_report(self.design(name))

    def check_report(self, case):
        """The report's tables of measured pieces against the JSON: every piece by its place,
        part, value and channel, named by its label or its line, with its reading; every
        position's figures at 4 decimals; the worst lines."""
        document = case["document"]
        relay = case["build"] == "relay"
        channels = document["parameters"]["channels"]
        report = measured_report(self, self.succeeded(case["arguments"]).decode("ascii"))
        self.assertEqual(report["channels"], channels)

        # The pieces, each row's blank cells those of the row above.
        shown, above = [], {}
        for cells in report["pieces"]:
            if cells["Part"]:
                above["place"] = cells["place"] or (
                    None if cells["Part"] == "termination" else above["place"])
            for key in ("Part", "Value"):
                above[key] = cells[key] or above[key]
            value = above["Value"]
            slot = 1 if value.startswith(("+ ", "|| ")) else 0
            shown.append((above["place"], above["Part"], slot, value.split()[-1],
                          int(cells["Ch"]), cells["Piece"], cells["Measured"]))
        expected = []
        for (channel, role, at, slot), piece in assignment_slots(self, document).items():
            place = ("line %d" % piece["line"] if piece["label"] is None else piece["label"])
            measured = piece["measured_ohm"]
            expected.append((None if at is None else str(at), ROLE_LABELS[role], slot,
                             piece["value_ohm"], channel,
                             "to buy" if piece["line"] is None else place,
                             None if measured is None else measured))
        shown = [row[:3] + (parse_ohms(row[3]),) + row[4:6]
                 + (None if not row[6] else float(row[6]),) for row in shown]
        self.assertEqual(sorted(shown, key=repr), sorted(expected, key=repr))
        for cells in report["pieces"]:
            if cells["Measured"]:
                self.assertEqual(significant(cells["Measured"]),
                                 significant(repr(float(cells["Measured"]))))

        # The figures, position by position and channel by channel.
        headings = ["Code" if relay else "Pos", "Target(dB)", "Ch", "Att.(dB)", "Error(dB)"]
        headings += ["Mismatch(dB)"] if channels > 1 else []
        self.assertEqual(report["figure_headings"], headings + ["Input", "Output"])
        rows = self.figures_rows(document)
        by_place = {(place["channel"], place["position"]): place
                    for place in document["assignment"]}
        self.assertEqual(len(report["figures"]), len(by_place))
        for k, cells in enumerate(report["figures"]):
            p, c = k // channels, k % channels + 1
            place, row = by_place[c, p + 1], rows[p]
            heads, mute = c == 1, row.get("mute", False)
            number = ("mute" if mute else str(row["code"])) if relay else str(p + 1)
            want = {headings[0]: number if heads else "", "Ch": str(c)}
            if mute:
                want.update({"Target(dB)": "", "Att.(dB)": "mute", "Error(dB)": ""})
            else:
                want.update({"Target(dB)": "%.4f" % place["attenuation_db"] if heads else "",
                             "Att.(dB)": "%.4f" % place["attenuation_measured_db"],
                             "Error(dB)": report_error_text(place["error_measured_db"])})
            if channels > 1:
                want["Mismatch(dB)"] = ("%.4f" % place["mismatch_measured_db"]
                                        if heads and not mute else "")
            self.assertEqual({key: cells[key] for key in want}, want, (c, p + 1))
            # Resistances as markings of 3 figures.
            for key, figure in (("Input", "input_measured_ohm"),
                                ("Output", "output_measured_ohm")):
                ohms = parse_ohms(cells[key])
                self.assertLessEqual(abs(ohms - place[figure]),
                                     0.005 * max(ohms, place[figure]), (c, p + 1, key))

        # The worst lines: the first position of the largest mismatch, the first place of the
        # error of largest magnitude.
        summary = document["summary"]
        figured = [place for place in document["assignment"]
                   if place["attenuation_measured_db"] is not None]

        def where(place):
            row = rows[place["position"] - 1]
            return "code %d" % row["code"] if relay else "position %d" % place["position"]

        error = max(sorted(figured, key=lambda place: (place["position"], place["channel"])),
                    key=lambda place: abs(place["error_measured_db"]))
        self.assertEqual(summary["error_measured_worst_db"], error["error_measured_db"])
        worst = []
        if channels > 1:
            mismatch = next(place for place in sorted(figured, key=lambda p: p["position"])
                            if place["mismatch_measured_db"]
                            == summary["mismatch_measured_worst_db"])
            worst.append("Worst mismatch between channels = %.4f dB at %s"
                         % (mismatch["mismatch_measured_db"], where(mismatch)))
            worst.append("Worst attenuation error         = %s dB at %s, channel %d"
                         % (report_error_text(error["error_measured_db"]), where(error),
                            error["channel"]))
        else:
            worst.append("Worst attenuation error = %s dB at %s"
                         % (report_error_text(error["error_measured_db"]), where(error)))
        self.assertEqual(report["worst"], worst)

    def test_a_stock_without_measured_pieces_changes_no_figure(self):
        """Counted rows only, some values missing: no section of measured pieces, the JSON
        assignment with no reading and every figure the chosen values' own, the rows taken in
        the file's order."""
        for name, _, options in self.DESIGNS:
            if name not in ("ladder with mute", "relay of pairs with mute"):
                continue
            with self.subTest(name):
                arguments = self.DESIGN + options
                wanted = self.resistors_wanted(arguments)
                rows = []
                for k, part in enumerate(wanted):
                    ohms = float(part["value_ohm"])
                    if k % 4 == 3:
                        continue
                    rows.append(stock_row(ohms, count=k % 3, label="bag %d" % k if k % 2 else ""))
                    rows.append(stock_row(ohms, count=int(part["quantity"]), label=""))
                path = os.path.join(self.directory, "counted %s.csv" % name)
                with open(path, "w", encoding="ascii") as file:
                    file.write(stock_text(rows))
                arguments += ["--stock", path]
                report = self.succeeded(arguments).decode("ascii")
                self.assertIn(FROM_THE_STOCK, report)
                self.assertNotIn(MEASURED_PIECES, report)
                document = json.loads(self.succeeded(arguments + ["--format", "json"]))
                figures = self.figures_rows(document)
                channels = document["parameters"]["channels"]
                for place in document["assignment"]:
                    row = figures[place["position"] - 1]
                    what = (place["channel"], place["position"])
                    self.assertEqual([piece["measured_ohm"] for piece in place["parts"]],
                                     [None] * len(place["parts"]), what)
                    self.assertEqual((place["attenuation_measured_db"],
                                      place["error_measured_db"], place["input_measured_ohm"],
                                      place["output_measured_ohm"]),
                                     (row["attenuation_real_db"], row["attenuation_error_db"],
                                      row["input_real_ohm"], row["output_real_ohm"]), what)
                    self.assertEqual(place["mismatch_measured_db"],
                                     None if row.get("mute", False) else 0.0, what)
                summary = document["summary"]
                self.assertEqual(summary["mismatch_measured_worst_db"],
                                 0.0 if channels > 1 else None)
                self.assertEqual(summary["error_measured_worst_db"],
                                 summary["attenuation_error_worst_db"])
                # By value, the rows in the file's order until the quantity is met.
                from_rows = {}
                for piece in assignment_slots(self, document).values():
                    if piece["line"] is not None:
                        taken = from_rows.setdefault(piece["value_ohm"], {})
                        taken[piece["line"] - 2] = taken.get(piece["line"] - 2, 0) + 1
                lines = [(float(part["value_ohm"]), int(part["quantity"])) for part in wanted]
                self.assertEqual(from_rows, {ohms: dict(taken) for (ohms, _), taken
                                             in zip(lines, expected_takes(rows, lines, {}))
                                             if taken})
                self.assertGreater(document["summary"]["pieces_to_buy"], 0)

    def test_what_does_not_go_with_the_assignment_is_refused_and_a_run_repeats(self):
        case = self.design("stereo ladder")
        design = self.DESIGN + ["--steps", "24", "--channels", "2"]
        stock = case["arguments"][-2:]
        cases = [
            (design + ["--format", "csv", "--assignment"], b"--assignment goes with --stock"),
            (design + stock + ["--format", "csv", "--parts", "--assignment"],
             b"--assignment does not go with --parts: each is a table of the CSV of its own"),
        ] + [
            (design + stock + output + ["--assignment"],
             b"--assignment goes with --format csv (report and JSON hold the assignment anyway)")
            for output in ([], ["--format", "report"], ["--format", "json"])
        ] + [
            (design + stock + ["--format", "svg", "--assignment"],
             b"--assignment goes with --format csv (the picture has no assignment)"),
        ]
        for arguments, line in cases:
            with self.subTest(arguments=arguments[len(design):]):
                result = run(arguments)
                self.assertEqual(result.status, 2, result.err)
                self.assertEqual(result.out, b"")
                self.assertEqual(result.err, b"attenuator: " + line + b"\n")
        # The search is seeded: the same stock gives the same bytes.
        self.assertEqual(self.succeeded(case["arguments"] + ["--format", "json"]), case["json"])
        for extra in ([], ["--format", "csv", "--assignment"]):
            with self.subTest(extra=extra):
                self.assertEqual(self.succeeded(case["arguments"] + extra),
                                 self.succeeded(case["arguments"] + extra))


# The buy estimate as the manual gives it: the stocks simulated, how many of them must match
# for a count to be enough, the most spares of a value tried, and the tolerances resistors
# are sold in.
BUY_STOCKS = 200
BUY_STOCKS_ENOUGH = 190
BUY_SPARES_MAX = 8
SOLD_TOLERANCES_PCT = [20, 10, 5, 2, 1, 0.5, 0.25, 0.1, 0.05, 0.02, 0.01]

BUY_FIELDS = ["stocks", "stocks_matched_least", "spares_per_value", "pieces", "stocks_matched",
              "pieces_as_they_come", "stocks_matched_as_they_come", "tighter_tolerance_pct",
              "stocks_matched_tighter"]

# The estimate takes up to a few seconds (its searches are those of hundreds of stocks), about
# ten times that under the sanitizers: a run of it has a time limit of its own.
ESTIMATE_TIMEOUT_SECONDS = 60


def run_estimate(arguments):
    """Runs the program as run does (its standard input a pipe that nobody writes), with the
    estimate's time limit."""
    read_end, write_end = os.pipe()
    try:
        completed = subprocess.run([PROGRAM] + list(arguments), stdin=read_end,
                                   capture_output=True, timeout=ESTIMATE_TIMEOUT_SECONDS)
    finally:
        os.close(read_end)
        os.close(write_end)
    return Run(completed.returncode, completed.stdout, completed.stderr)


def with_option(arguments, option, value):
    """arguments with the value of option (given once) replaced, or the option left out where
    value is None."""
    at = arguments.index(option)
    return arguments[:at] + ([] if value is None else [option, value]) + arguments[at + 2:]


def shortest_text(number):
    """A number as the program writes it: the fewest digits that read back, in plain or
    exponent notation, whichever is shorter, plain where they are as long (1, 0.25, 5e-04)."""
    sign, digits, exponent = decimal.Decimal(repr(float(number))).normalize().as_tuple()
    plain = format(decimal.Decimal((0, digits, exponent)), "f")
    figures = "".join(str(digit) for digit in digits)
    power = len(digits) - 1 + exponent
    scientific = "%s%se%s%02d" % (figures[0], "." + figures[1:] if len(figures) > 1 else "",
                                  "-" if power < 0 else "+", abs(power))
    return "-" * sign + min(plain, scientific, key=len)


def parse_parts_list(test, text):
    """A report's parts list without a stock: its headings, and the numbers before its Power
    column of each value's row (its value in ohms first) and of its total."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Parts list, "))
    header = lines[start + 1]
    headings = re.split(r" {2,}", header.strip())
    counts = headings.index("Power") - 1
    # The values stand right-aligned under Value; a row continued has none there.
    value_end = header.index("Value") + len("Value")
    rows = []
    at = start + 2
    while not lines[at].startswith("Total"):
        if lines[at][:value_end].strip():
            fields = lines[at].split()
            rows.append((parse_ohms(fields[0]),) + tuple(int(f) for f in fields[1:1 + counts]))
        at += 1
    total = lines[at].split()[1:]
    test.assertEqual(len(total), counts, lines[at])
    return headings, rows, tuple(int(field) for field in total)


def buy_sentences(document):
    """The sentences of the report's section of the buy estimate, made of the JSON's figures: the
    question, the simulation, the pieces measured and matched, those as they come, and where
    these are too few a tighter tolerance or that none is enough."""
    parameters, estimate = document["parameters"], document["buy_estimate"]
    stocks, least = estimate["stocks"], estimate["stocks_matched_least"]
    tolerance = parameters["tolerance_pct"]

    def of_stocks(matched):
        return "%d of the %d" % (matched, stocks)

    sentences = [
        "Buying to match: %d channels within %s dB at every %s, of %s %% parts"
        % (parameters["channels"], shortest_text(parameters["match_db"]),
           "code" if parameters["build"] == "relay" else "position", shortest_text(tolerance)),
        "%d simulated stocks, each piece drawn uniformly within its band, seed %d; a count is "
        "enough where at least %d of them (%d %%) match" % (stocks, parameters["seed"], least,
                                                   100 * least // stocks),
    ]
    spares = estimate["spares_per_value"]
    if spares is None:
        counted = ("with each value's quantity and up to %d more, the program's matching reaches "
                   "fewer than %d" % (BUY_SPARES_MAX, least))
    else:
        counted = "each value's quantity%s, %d pieces, match in %s" % (
            "" if spares == 0 else " and %d more" % spares, estimate["pieces"],
            of_stocks(estimate["stocks_matched"]))
    sentences.append("Measured and matched as --stock matches them: " + counted)
    needed, as_they_come = estimate["pieces_as_they_come"], estimate["stocks_matched_as_they_come"]
    sentences.append("As they come, without measuring: the %d pieces match in %s%s"
                     % (needed, of_stocks(as_they_come),
                        ", enough without measuring" if as_they_come >= least else ""))
    if as_they_come >= least:
        return sentences
    if estimate["tighter_tolerance_pct"] is not None:
        sentences.append("Or buy %s %% parts: as they come, the %d pieces match in %s"
                         % (shortest_text(estimate["tighter_tolerance_pct"]), needed,
                            of_stocks(estimate["stocks_matched_tighter"])))
    elif tolerance > min(SOLD_TOLERANCES_PCT):
        sentences.append("No tighter tolerance, down to %s %%, matches as they come in at least %d "
                         "of the stocks" % (shortest_text(min(SOLD_TOLERANCES_PCT)), least))
    else:
        sentences.append("No tighter tolerance is sold")
    return sentences


class BuyDesignTest(unittest.TestCase):
    """The buy estimate (--match) read back: the report's To match column, total and section,
    the CSV parts list and the JSON hold the same counts, every value's its quantity and the
    same spares; every tolerance takes the same draws, so that the design bought at the tighter
    tolerance the estimate names matches as it comes in the stocks it said, and at a sold
    tolerance between in too few; --match adds its figures and changes no other; what it does
    not go with is refused in one line; and a run repeats byte for byte, another seed drawing
    stocks of its own."""

    DESIGN = ["--source", "10k", "--load", "100k", "--series", "E24"]
    # (name, options, and how its estimate ends: a count of spares is enough, the pieces as
    # they come are enough, a tighter tolerance is named). Small designs: the estimate matches
    # hundreds of stocks, each a search. The tolerance section's worst mismatch (99th
    # percentile) says how far the parts as they come are from the match.
    CASES = [
        # 0.12 dB for 1 % parts, 0.01 dB for 0.1 % ones.
        ("stereo ladder", ["--db", "2", "--steps", "4", "--channels", "2", "--tolerance", "1",
                           "--match", "0.03"], True, False, True),
        ("string of 3 channels", ["--db", "2", "--build", "string", "--steps", "4",
                                  "--channels", "3", "--tolerance", "1", "--match", "0.05"],
         True, False, True),
        # 0.28 dB for 2 % parts.
        ("relay with mute", ["--db", "2", "--build", "relay", "--stages", "3", "--mute",
                             "--channels", "2", "--tolerance", "2", "--match", "0.14"],
         True, False, True),
        # A ten-millionth of a dB: far below what 8 spares of each value can be picked to,
        # or 0.01 % parts reach as they come.
        ("no count enough", ["--law", "2", "--channels", "2", "--tolerance", "1", "--match",
                             "0.0000001"], False, False, False),
        ("enough as they come", ["--db", "2", "--steps", "4", "--channels", "2", "--tolerance",
                                 "0.1", "--match", "0.05"], True, True, False),
        # The tightest tolerance sold, none below it to name; 0.001 dB as they come.
        ("the tightest tolerance", ["--db", "2", "--steps", "4", "--channels", "2",
                                    "--tolerance", "0.01", "--match", "0.0005"],
         True, False, False),
    ]

    @classmethod
    def setUpClass(cls):
        directory = tempfile.TemporaryDirectory(prefix="attenuator-buy-")
        cls.addClassCleanup(directory.cleanup)
        cls.stock_path = os.path.join(directory.name, "stock.csv")
        with open(cls.stock_path, "w", encoding="ascii") as file:
            file.write(stock_text([stock_row(2000, count=4)]))
        # Each case's outputs made once for all the tests: each holds an estimate.
        cls.outputs = {}

    def arguments(self, name):
        return self.DESIGN + next(case[1] for case in self.CASES if case[0] == name)

    def succeeded(self, arguments):
        result = run_estimate(arguments)
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.err, b"")
        return result.out.decode("ascii")

    def outputs_of(self, name):
        """A case's report, CSV parts list and JSON."""
        if name not in self.outputs:
            arguments = self.arguments(name)
            self.outputs[name] = {
                output: self.succeeded(arguments + extra)
                for output, extra in (("report", []), ("csv", ["--format", "csv", "--parts"]),
                                      ("json", ["--format", "json"]))}
        return self.outputs[name]

    def check_figures(self, document):
        """The estimate's figures against each other and the parts list: every resistor's
        buy_to_match its quantity and the same spares, the pieces their sum, all null where no
        count is enough, a relay's none; the pieces as they come the quantities' sum; a tighter
        tolerance only where those are too few, a sold one below the design's that is enough.
        Returns the JSON's resistor rows."""
        estimate = document["buy_estimate"]
        self.assertEqual(list(estimate), BUY_FIELDS)
        self.assertEqual((estimate["stocks"], estimate["stocks_matched_least"]),
                         (BUY_STOCKS, BUY_STOCKS_ENOUGH))
        resistors, others = [], []
        for row in document["parts"]:
            (resistors if row.get("part", "resistor") == "resistor" else others).append(row)
        self.assertEqual([row["buy_to_match"] for row in others], [None] * len(others))
        quantities = [row["quantity"] for row in resistors]
        self.assertEqual(estimate["pieces_as_they_come"], sum(quantities))
        spares = estimate["spares_per_value"]
        bought = [row["buy_to_match"] for row in resistors]
        if spares is None:
            self.assertEqual(bought, [None] * len(resistors))
            self.assertEqual((estimate["pieces"], estimate["stocks_matched"]), (None, None))
        else:
            self.assertIn(spares, range(BUY_SPARES_MAX + 1))
            self.assertEqual(bought, [quantity + spares for quantity in quantities])
            self.assertEqual(estimate["pieces"], sum(bought))
            self.assertIn(estimate["stocks_matched"], range(BUY_STOCKS_ENOUGH, BUY_STOCKS + 1))
        self.assertIn(estimate["stocks_matched_as_they_come"], range(BUY_STOCKS + 1))
        tighter = estimate["tighter_tolerance_pct"]
        if tighter is None:
            self.assertIsNone(estimate["stocks_matched_tighter"])
        else:
            self.assertLess(estimate["stocks_matched_as_they_come"], BUY_STOCKS_ENOUGH)
            self.assertIn(tighter, SOLD_TOLERANCES_PCT)
            self.assertLess(tighter, document["parameters"]["tolerance_pct"])
            self.assertIn(estimate["stocks_matched_tighter"],
                          range(BUY_STOCKS_ENOUGH, BUY_STOCKS + 1))
        return resistors

    def test_the_report_the_csv_and_the_json_hold_the_same_counts(self):
        """Each case also ends the way it was chosen for, so that every null and every sentence
        of the section is met."""
        for name, options, counted, enough_as_they_come, tighter in self.CASES:
            with self.subTest(name):
                out = self.outputs_of(name)
                document = json.loads(out["json"])
                self.assertEqual(list(document)[-3:], ["parts", "buy_estimate", "summary"])
                self.assertEqual(document["parameters"]["match_db"],
                                 float(options[options.index("--match") + 1]))
                resistors = self.check_figures(document)
                estimate = document["buy_estimate"]
                self.assertEqual((estimate["spares_per_value"] is not None,
                                  estimate["stocks_matched_as_they_come"] >= BUY_STOCKS_ENOUGH,
                                  estimate["tighter_tolerance_pct"] is not None),
                                 (counted, enough_as_they_come, tighter))

                # The CSV's rows are the JSON's, buy_to_match last and empty where null.
                table = list(csv.DictReader(io.StringIO(out["csv"], newline=""), strict=True))
                self.assertEqual(list(table[0])[-1], "buy_to_match")
                self.assertEqual([(float(row["value_ohm"]) if row["value_ohm"] else None,
                                   int(row["quantity"]),
                                   int(row["buy_to_match"]) if row["buy_to_match"] else None)
                                  for row in table],
                                 [(part["value_ohm"], part["quantity"], part["buy_to_match"])
                                  for part in document["parts"]])

                # The report's column and total where a count is enough.
                headings, rows, total = parse_parts_list(self, out["report"])
                to_match = ["To match"] if counted else []
                self.assertEqual(headings, ["Value", "Quantity"] + to_match + ["Power", "Used at"])
                self.assertEqual(rows, [(row["value_ohm"], row["quantity"])
                                        + ((row["buy_to_match"],) if counted else ())
                                        for row in resistors])
                self.assertEqual(total, (estimate["pieces_as_they_come"],)
                                 + ((estimate["pieces"],) if counted else ()))

                # The section, after the tolerance's and the report's last, each sentence
                # from the start of a line and wrapped to 80 characters.
                lines = out["report"].split("\n")
                start = next(i for i, line in enumerate(lines)
                             if line.startswith("Buying to match: "))
                self.assertLess(next(i for i, line in enumerate(lines)
                                     if line.startswith("Tolerance: every resistor within")),
                                start)
                at = start
                for sentence in buy_sentences(document):
                    taken = []
                    while len(" ".join(taken)) < len(sentence):
                        taken.append(lines[at])
                        at += 1
                    self.assertEqual(" ".join(taken), sentence)
                self.assertEqual(lines[at:], [""])
                self.assertLessEqual(max(len(line) for line in lines[start:at]), 80)

    def test_every_tolerance_takes_the_same_draws(self):
        """Each stock's pieces are drawn once and scaled to every tolerance: the design at the
        tighter tolerance the estimate names, with the same seed, matches as it comes in the
        stocks the estimate said, and at each sold tolerance between that and the design's
        in too few (the tighter one is the widest that is enough). The cases' tighter
        tolerances match in 195 to 199 of the 200, so near the line that other draws would
        seldom give the same count."""
        for name, _, _, _, named in self.CASES:
            if not named:
                continue
            document = json.loads(self.outputs_of(name)["json"])
            estimate = document["buy_estimate"]
            tolerance = document["parameters"]["tolerance_pct"]
            tighter = estimate["tighter_tolerance_pct"]
            self.assertIsNotNone(tighter, name)
            between = [pct for pct in SOLD_TOLERANCES_PCT if tighter < pct < tolerance]
            for pct in [tighter] + between:
                with self.subTest(name, tolerance=pct):
                    arguments = with_option(self.arguments(name), "--tolerance",
                                            shortest_text(pct))
                    again = json.loads(self.succeeded(arguments + ["--format", "json"]))
                    # The same build, its values chosen alike at any tolerance.
                    self.assertEqual([(part["value_ohm"], part["quantity"])
                                      for part in again["parts"]],
                                     [(part["value_ohm"], part["quantity"])
                                      for part in document["parts"]])
                    self.check_figures(again)
                    matched = again["buy_estimate"]["stocks_matched_as_they_come"]
                    if pct == tighter:
                        self.assertEqual(matched, estimate["stocks_matched_tighter"])
                    else:
                        self.assertLess(matched, BUY_STOCKS_ENOUGH)

    def test_the_match_adds_its_figures_and_changes_no_other(self):
        """Without --match the JSON is the one with it less parameters.match_db, every parts
        row's buy_to_match (the relays' too) and the section buy_estimate, field for field
        and in order: the codes, the stages, the termination and the summary the same."""
        name = "relay with mute"
        result = run(with_option(self.arguments(name), "--match", None) + ["--format", "json"])
        self.assertEqual(result.status, 0, result.err)
        document = json.loads(self.outputs_of(name)["json"])
        self.assertEqual(list(document["parameters"])[-1], "match_db")
        del document["parameters"]["match_db"]
        del document["buy_estimate"]
        for row in document["parts"]:
            self.assertEqual(list(row)[-1], "buy_to_match")
            del row["buy_to_match"]
        # Written again, so that the fields' order counts too.
        self.assertEqual(json.dumps(document), json.dumps(json.loads(result.out)))

    def test_what_the_estimate_does_not_go_with_is_refused(self):
        """Each in one line that names the match and why, nothing on standard output."""
        design = self.DESIGN + ["--db", "2", "--steps", "4", "--channels", "2", "--tolerance",
                                "1", "--match", "0.05"]
        cases = [
            (with_option(design, "--tolerance", None), "goes with --tolerance"),
            # Without standard values --channels is refused on its own too.
            (with_option(with_option(design, "--series", None), "--channels", None),
             "goes with standard values"),
            (design + ["--stock", self.stock_path], "does not go with --stock"),
            (with_option(design, "--channels", "1"), "goes with --channels 2 or more"),
            (with_option(design, "--channels", None), "goes with --channels 2 or more"),
            (design + ["--format", "svg"], "goes with --format report, csv or json"),
            (design + ["--format", "csv"], "with --format csv goes with --parts"),
            (with_option(design, "--match", "0"), "'0': out of range"),
            (with_option(design, "--match", "11"), "'11': out of range"),
            (with_option(design, "--match", "0.05%"), "'0.05%': not a match"),
        ]
        for arguments, why in cases:
            with self.subTest(arguments=arguments[len(self.DESIGN):]):
                result = run(arguments)
                self.assertEqual(result.status, 2, result.err)
                self.assertEqual(result.out, b"")
                line = result.err.decode("ascii")
                self.assertRegex(line, r"\Aattenuator: --match [^\n]*\n\Z")
                self.assertIn(why, line)

    def test_a_run_repeats_byte_for_byte_and_another_seed_draws_its_own(self):
        """The draws come from the seed alone: the same arguments give the same bytes, and
        --seed 7 an estimate as consistent as the first, of stocks of its own: for this design
        (as found when the test was written) its pieces as they come match in 39 stocks where
        seed 1's match in 52."""
        arguments = self.arguments("stereo ladder") + ["--format", "json"]
        first = self.outputs_of("stereo ladder")["json"]
        self.assertEqual(self.succeeded(arguments), first)
        other = json.loads(self.succeeded(arguments + ["--seed", "7"]))
        self.assertEqual(other["parameters"]["seed"], 7)
        self.check_figures(other)
        self.assertNotEqual(other["buy_estimate"], json.loads(first)["buy_estimate"])


class ThreadsDesignTest(unittest.TestCase):
    """The random builds shared among threads (--threads): the same bytes in every format for
    any number of threads, the default (every processor) among them, and the number named
    nowhere in the output."""

    def test_every_number_of_threads_writes_the_same(self):
        designs = [
            design_arguments(("10k", "100k", "2", "24"), "json")
            + ["--series", "E24", "--tolerance", "1", "--trials", "70001"],
            design_arguments(("47k", "1M", "1", "63"), "json")
            + ["--build", "string", "--mute", "--tolerance", "0.5", "--seed", "3"],
            relay_arguments(("10k", "100k", "1", "4"), "json")
            + ["--series", "E96", "--combine", "--tolerance", "5", "--trials", "20000"],
        ]
        for arguments in designs:
            for output_format in ("report", "csv", "json", "svg"):
                given = list(arguments)
                given[given.index("--format") + 1] = output_format
                with self.subTest(design=given):
                    default = run(given)
                    self.assertEqual(default.status, 0, default.err)
                    self.assertEqual(default.err, b"")
                    for threads in ("1", "2", "7"):
                        threaded = run(given + ["--threads", threads])
                        self.assertEqual((threaded.status, threaded.err), (0, b""))
                        self.assertEqual(threaded.out, default.out, "--threads " + threads)
                    self.assertNotIn(b"thread", default.out.lower())
                    if output_format == "json":
                        self.assertNotIn("threads", json.loads(default.out)["parameters"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: command_design_test.py PATH_TO_ATTENUATOR [unittest options]")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
