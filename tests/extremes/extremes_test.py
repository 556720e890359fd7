#!/usr/bin/env python3
"""Designs at the ends of what the command line accepts, through the whole program.

Run as: extremes_test.py PATH_TO_ATTENUATOR [--no-memory-limit] [unittest options]

Every accepted design is computed with finite numbers in every format, or refused before any
output with one line per reason and status 2; none ends by a signal. Running out of memory is
one line naming --trials and status 6. With --no-memory-limit (a build whose sanitizers
reserve more address space than any limit leaves) the memory case is skipped.
"""

import concurrent.futures
import csv
import io
import itertools
import json
import math
import os
import resource
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
MEMORY_LIMIT = True
TIMEOUT_SECONDS = 120

EXIT_SUCCESS = 0
EXIT_BAD_ARGUMENT = 2
EXIT_OUT_OF_MEMORY = 6
EXIT_STOCK_SHORT = 7

FORMATS = ("report", "csv", "json")


def run(arguments, limit_bytes=None):
    def limit():
        if limit_bytes is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    completed = subprocess.run([PROGRAM, *arguments], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=TIMEOUT_SECONDS, check=False,
                               preexec_fn=limit)
    return completed


def design(source, load, db, steps, *more):
    return ["--source", source, "--load", load, "--db", db, "--steps", steps, *more]


def reject_constant(name):
    raise ValueError(f"non-finite number {name} in the JSON")


def finite_numbers_of(document):
    """Every number of a JSON document, which must hold none but finite ones."""
    if isinstance(document, dict):
        for value in document.values():
            yield from finite_numbers_of(value)
    elif isinstance(document, list):
        for value in document:
            yield from finite_numbers_of(value)
    elif isinstance(document, (int, float)) and not isinstance(document, bool):
        yield document


def ohms(text):
    """A resistance of these tests as the program reads it (only the forms used here)."""
    for suffix, factor in (("M", 1e6), ("k", 1e3)):
        if suffix in text:
            whole, _, fraction = text.partition(suffix)
            return float(whole + "." + (fraction or "0")) * factor
    return float(text)


def buildable(arguments):
    """Whether the design of arguments can be built: every shunt positive, which needs the
    wiper load above the source load times 10^(-D/20) unless there is a single position."""
    given = dict(zip(arguments[::2], arguments[1::2]))
    if given["--steps"] == "1":
        return True
    return ohms(given["--load"]) > ohms(given["--source"]) * 10 ** (-float(given["--db"]) / 20)


def problems_of(arguments, output_format, completed):
    """What is wrong with one run: a signal, a buildable design refused or an unbuildable one
    accepted, a refusal that wrote output or said it in other than one line per reason, or an
    accepted design with a number that is not finite."""
    where = " ".join(arguments)
    if (completed.returncode == EXIT_SUCCESS) != buildable(arguments[:8]):
        return [f"{where}: status {completed.returncode}: {completed.stderr[:300]!r}"]
    if completed.returncode == EXIT_BAD_ARGUMENT:
        lines = completed.stderr.decode("utf-8", "replace").splitlines()
        if completed.stdout or not lines or not all(
                line.startswith("attenuator: ") for line in lines):
            return [f"{where}: a refusal must write nothing and one line per reason"]
        return []
    if completed.returncode != EXIT_SUCCESS:
        return [f"{where}: status {completed.returncode}: {completed.stderr[:300]!r}"]
    problems = []
    if completed.stderr:
        problems.append(f"{where}: wrote on standard error: {completed.stderr[:300]!r}")
    text = completed.stdout.decode("utf-8")
    if output_format == "json":
        try:
            document = json.loads(text, parse_constant=reject_constant)
        except ValueError as error:
            return [f"{where}: {error}"]
        if not all(math.isfinite(number) for number in finite_numbers_of(document)):
            problems.append(f"{where}: a number in the JSON is not finite")
    elif output_format == "csv":
        for row in csv.reader(io.StringIO(text, newline="")):
            for cell in row:
                try:
                    value = float(cell)
                except ValueError:
                    continue
                if not math.isfinite(value):
                    problems.append(f"{where}: CSV cell {cell!r}")
    else:
        lowered = text.lower()
        for word in ("nan", "inf"):
            if word in lowered.replace("info", ""):
                problems.append(f"{where}: the report shows {word}")
    return problems


def check_all(test, cases):
    """Runs every case (arguments without --format) in every format, side by side."""
    runs = [(arguments, output_format) for arguments in cases for output_format in FORMATS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        completed = pool.map(lambda case: run([*case[0], "--format", case[1]]), runs)
        problems = [problem for (arguments, output_format), result in zip(runs, completed)
                    for problem in problems_of(arguments, output_format, result)]
    test.assertEqual(problems, [])


class AcceptedDesignsCompute(unittest.TestCase):
    def test_deep_and_tiny_strings(self):
        # Past about 320 dB in all, R1 rounds to the source load; a step of 1e-16 dB leaves
        # 10^(-D/20) at 1. The string resistors stay there all the same.
        cases = [design("10k", "100k", db, steps, "--build", "string", "--tolerance", "1",
                        "--trials", "1000", *series)
                 for db, steps in (("6", "64"), ("10", "40"), ("19", "19"), ("1e-16", "2"),
                                   ("19.99", "64"))
                 for series in ((), ("--series", "E24"))]
        check_all(self, cases)
        for db, steps in (("6", "64"), ("1e-16", "2")):
            result = run(design("10k", "100k", db, steps, "--build", "string", "--tolerance",
                                "1", "--trials", "1000"))
            self.assertEqual(result.returncode, EXIT_SUCCESS, result.stderr)

    def test_the_ends_of_the_ranges(self):
        # Each end of each range, the load just above what the step needs, in every build.
        builds = ((), ("--series", "E6"), ("--series", "E192", "--combine"),
                  ("--series", "E12", "--build", "string"),
                  ("--tolerance", "1", "--trials", "100"),
                  ("--tolerance", "20", "--trials", "100", "--build", "string"),
                  ("--series", "E24", "--build", "string", "--tolerance", "0.1", "--trials",
                   "100"),
                  # Windows wider than the series' step, reaching down to the wire.
                  ("--series", "E6", "--build", "string", "--combine", "--window", "10",
                   "--slack", "20"))
        cases = []
        for source, loads in (("1", ("1", "10M", "1.01")), ("10M", ("10M", "1", "9M")),
                              ("4k7", ("1", "4k7", "10M"))):
            for load, (db, steps), more in itertools.product(
                    loads, (("1e-300", "3"), ("1e-16", "2"), ("19.99", "64"), ("0.001", "64"),
                            ("3", "1")),
                    builds):
                cases.append(design(source, load, db, steps, *more))
        check_all(self, cases)

    def test_out_of_range_resistances_are_refused(self):
        # Values far below an ohm would underflow on the way through the calculation.
        for source, load in (("1e-300", "100k"), ("1e-318", "1"), ("0.99", "100k"),
                             ("10k", "10.1M"), ("10k", "0.5")):
            with self.subTest(source=source, load=load):
                result = run(design(source, load, "19.9", "64", "--format", "csv"))
                self.assertEqual(result.returncode, EXIT_BAD_ARGUMENT)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


class OutOfMemory(unittest.TestCase):
    def test_one_line_naming_the_trials(self):
        if not MEMORY_LIMIT:
            self.skipTest("the sanitizers reserve more address space than the limit")
        # The analysis keeps some 40 MB of samples however many the trials; its threads'
        # stacks do not fit in the limit either, so it runs on as many as start.
        result = run(design("10k", "100k", "2", "24", "--tolerance", "1", "--trials",
                            "10000000"), limit_bytes=32 << 20)
        self.assertEqual(result.returncode, EXIT_OUT_OF_MEMORY, result.stderr)
        self.assertEqual(result.stdout, b"")
        lines = result.stderr.decode("utf-8").splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("attenuator: "), lines[0])
        self.assertIn("--trials", lines[0])
        # The same design with fewer trials fits.
        fewer = run(design("10k", "100k", "2", "24", "--tolerance", "1", "--trials", "100000"),
                    limit_bytes=32 << 20)
        self.assertEqual(fewer.returncode, EXIT_SUCCESS, fewer.stderr)
        # Also on as many threads as it may start there, each with a stack of its own: where
        # they do not fit, the same figures come from fewer.
        unlimited = run(design("10k", "100k", "2", "24", "--tolerance", "1", "--trials", "100000",
                               "--threads", "1"))
        for threads in ("2", "1024"):
            crowded = run(design("10k", "100k", "2", "24", "--tolerance", "1", "--trials",
                                 "100000", "--threads", threads), limit_bytes=32 << 20)
            self.assertEqual(crowded.returncode, EXIT_SUCCESS, crowded.stderr)
            self.assertEqual(crowded.stdout, unlimited.stdout)

    def test_a_stock_list_beyond_the_memory_is_one_line(self):
        if not MEMORY_LIMIT:
            self.skipTest("the sanitizers reserve more address space than the limit")
        with tempfile.TemporaryDirectory() as folder:
            # Some 80000 rows, just within the mebibyte a stock list may have.
            rows = "".join("%d.%02d,1\n" % (1000 + i, i % 100) for i in range(80000))
            big = os.path.join(folder, "big.csv")
            with open(big, "w", encoding="ascii") as out:
                out.write("value_ohm,count\n" + rows)
            self.assertLess(os.path.getsize(big), 1 << 20)
            small = os.path.join(folder, "small.csv")
            with open(small, "w", encoding="ascii") as out:
                out.write("value_ohm,count\n" + rows[:200])
            arguments = design("10k", "100k", "2", "6", "--stock-only", "--stock")
            result = run(arguments + [big], limit_bytes=12 << 20)
            self.assertEqual(result.returncode, EXIT_OUT_OF_MEMORY, result.stderr)
            self.assertEqual(result.stdout, b"")
            lines = result.stderr.decode("utf-8").splitlines()
            self.assertEqual(lines, ["attenuator: not enough memory to read the stock list "
                                     "(--stock)"])
            fits = run(arguments + [small], limit_bytes=12 << 20)
            self.assertIn(fits.returncode, (EXIT_SUCCESS, EXIT_STOCK_SHORT), fits.stderr)
            self.assertTrue(fits.stdout.startswith(b"Constant source load attenuator"))


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    arguments = sys.argv[2:]
    if "--no-memory-limit" in arguments:
        MEMORY_LIMIT = False
        arguments.remove("--no-memory-limit")
    unittest.main(argv=[sys.argv[0], *arguments], verbosity=1)
