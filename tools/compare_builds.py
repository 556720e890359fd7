#!/usr/bin/env python3
"""Byte-identity harness for two builds of the attenuator console program.

    tools/compare_builds.py OLD_BINARY NEW_BINARY [--runs N] [--seed S] [--jobs J]
                               [--show K] [--case ID ...] [--timeout T]

Every case runs both binaries with the same argv, the same standard input and
the same environment (LC_ALL=C, PATH holding only a stand-in lp), each in its
own empty working folder, and compares standard output, standard error, the
exit status and the print jobs the stand-in lp captured (its arguments and the
text it was given).  The cases are a fixed hand-picked list followed by cases
drawn from random.Random(S) (S is printed; default 1, so runs repeat exactly).

Families of cases (shares of the random ones): dialogue 30% (no arguments, answers on
standard input: refused answers, long lines, several runs, hardcopies, early end of input,
CR LF and bare CR line ends, odd bytes, TERM unset/empty/dumb/xterm, a pipe or a file);
cli-basic 15%, cli-series 16% and cli-tolerance 10% (designs from the command line that
mostly build, in every format and resistance spelling, options shuffled, --opt=value,
abbreviations; --trials always 100 to 2000); cli-refused 22% (one of those designs
changed: bad or out-of-range values, too small loads, missing or orphaned options, unknown,
ambiguous or misspelt options, odd bytes, repeats, --, --help/--version among them);
cli-options 5% (help, version and stray tokens); io 2% (standard input a directory, closed
or /dev/null, standard output /dev/full or a pipe without reader).

The real lp is never reachable: PATH names only a folder of this harness that
holds a stand-in lp (which keeps its job in the working folder, or refuses it),
or an empty folder for the "no print spooler" path.

Exit status: 0 when no case differed, 1 when any did, 2 on a usage error.
Standard library only.
"""

import argparse
import collections
import concurrent.futures
import decimal
import difflib
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# ---------------------------------------------------------------------------
# Cases


class Case:
    __slots__ = ("family", "argv", "stdin", "stdin_kind", "stdout_kind", "lp", "term", "ident")

    def __init__(self, family, argv, stdin=b"", stdin_kind="pipe", stdout_kind="pipe", lp="ok",
                 term=None):
        self.family = family
        self.argv = [B(a) for a in argv]
        self.stdin = B(stdin)
        self.stdin_kind = stdin_kind  # pipe | file | devnull | dir | closed
        self.stdout_kind = stdout_kind  # pipe | full | epipe
        self.lp = lp  # ok | refuse | silent | none
        self.term = term  # TERM value, or None for unset
        self.ident = None


def B(x):
    return x if isinstance(x, bytes) else x.encode("utf-8")


OPTIONS = ["--source", "--load", "--db", "--steps", "--format", "--series", "--build",
           "--combine", "--channels", "--parts", "--tolerance", "--trials", "--seed", "--help",
           "--version"]
DESIGN = ["--source", "--load", "--db", "--steps"]


def unique_prefixes(opt):
    return [opt[:i] for i in range(3, len(opt))
            if sum(o.startswith(opt[:i]) for o in OPTIONS) == 1]


ODD = [b"\x1b[31m", b"\x1b", b"\x7f", b"\xc2\x9b", b"\xff", b"\xfe", b"\x80", b"\t", b"\n", b"\r",
       b" ", b"\x01", b"\x08", b"\x15", b"\x17", "\u03a9".encode(), "\u2225".encode(),
       "\uff11".encode(), b"'", b'"', b"\\", b"$", b"`", b"%s", b"%n"]


def insert_odd(r, v):
    v = B(v)
    odd = r.choice(ODD)
    i = r.randint(0, len(v))
    return v[:i] + odd + v[i:]


def case_variant(r, word):
    return r.choice([word, word.lower(), word.upper(), word.capitalize(),
                     "".join(c.upper() if r.random() < 0.5 else c.lower() for c in word)])


def loguniform(r, lo, hi):
    return 10 ** r.uniform(math.log10(lo), math.log10(hi))


def sig_round(x, n):
    """x rounded to n significant figures, as a Decimal (exact digits to render)."""
    return decimal.Decimal(f"{x:.{n - 1}e}")


def dec_text(d):
    """Plain decimal text of a Decimal, without exponent and trailing zeros."""
    s = format(d.normalize(), "f")
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return s


def fmt_ohms(r, ohms):
    """A resistance in ohms, spelt the ways schematics write it (and a few they do not)."""
    d = sig_round(ohms, r.choice([1, 2, 2, 3, 3, 3, 4]))
    if r.random() < 0.2:  # any spelling, even 0M0047 or 10000k
        style = r.choice(["plain", "R", "k", "kdot", "M", "Mdot", "exp", "expdot", "K"])
    elif d < 1000:
        style = r.choices(["plain", "R", "exp", "expdot"], [4, 3, 1, 1])[0]
    elif d < 1000000:
        style = r.choices(["plain", "k", "kdot", "K", "exp", "expdot"], [2, 4, 3, 1, 1, 1])[0]
    else:
        style = r.choices(["plain", "M", "Mdot", "exp", "expdot"], [1, 4, 3, 1, 1])[0]
    if style == "plain":
        return dec_text(d)
    if style == "R":
        t = dec_text(d)
        return t.replace(".", "R") if "." in t else t + r.choice(["R", "R", "R", "r"])
    if style in ("k", "K", "kdot"):
        t = dec_text(d / 1000)
        letter = "K" if style == "K" else "k"
        if style == "kdot" or "." not in t:
            return t + letter
        return t.replace(".", letter)
    if style in ("M", "Mdot"):
        t = dec_text(d / 1000000)
        if style == "Mdot" or "." not in t:
            return t + "M"
        return t.replace(".", "M")
    exp = d.adjusted()
    digits = dec_text(d.scaleb(-exp))
    if style == "expdot":
        return digits + r.choice(["e", "E"]) + r.choice(["", "+"]) + str(exp)
    m = digits.replace(".", "")
    e = exp - (len(m) - 1)
    return m + "e" + str(e)


def fmt_db(r):
    if r.random() < 0.45:
        t = r.choice(["3", "1.5", "0.5", "2", "1", "6", "0.25", "10", "19.9", "4", "0.1", "1.25"])
    elif r.random() < 0.9:
        t = dec_text(sig_round(loguniform(r, 0.01, 19.99), r.randint(1, 4)))
    else:
        t = r.choice(["1e-300", "1e-10", "0.001", "1e-3", "2.5e-1", "1.9e1", "5E-2", "1e-299",
                      "19.999999"])
    if r.random() < 0.15:
        t += r.choice(["dB", "db", "DB"])
    return t


def fmt_steps(r):
    n = 1 if r.random() < 0.05 else r.randint(2, 64)
    return str(n)


def design_pairs(r):
    """The four design options for a design that mostly builds."""
    src = loguniform(r, 1, 1e7)
    db_text = fmt_db(r)
    try:
        db = float(db_text.rstrip("dDbB"))
    except ValueError:
        db = 3.0
    threshold = src * 10 ** (-db / 20)
    if r.random() < 0.85:
        load = min(threshold * loguniform(r, 1.02, 300), 1e7)
    else:
        load = min(src * r.uniform(0.3, 100), 1e7)
    return [("--source", fmt_ohms(r, src)), ("--load", fmt_ohms(r, load)),
            ("--db", db_text), ("--steps", fmt_steps(r))]


def format_pair(r, choices=("report", "csv", "json", "svg")):
    return ("--format", case_variant(r, r.choice(choices)))


def series_pairs(r, fmt=None):
    p = [("--series", case_variant(r, r.choice(["E6", "E12", "E24", "E48", "E96", "E192"])))]
    if r.random() < 0.6:
        p.append(("--build", case_variant(r, r.choice(["ladder", "string"]))))
    if r.random() < 0.35:
        p.append(("--combine", None))
    if r.random() < 0.35:
        p.append(("--channels", str(r.choice([1, 2, 2, 2, 3, 4, 6, 8, 10, 100, 1000,
                                               r.randint(1, 1000)]))))
    if fmt is not None and fmt[1].lower() == "csv" and r.random() < 0.5:
        p.append(("--parts", None))
    return p


def tolerance_text(r):
    t = r.choice(["1", "0.1", "0.5", "2", "5", "10", "20", "0.01", "1%", "0.1%", "5%", "20%",
                  "1e-3", "19.99", dec_text(sig_round(loguniform(r, 0.001, 20), 3))])
    return t


def trials_text(r):
    return str(r.choice([100, 101, 200, 500, 1000, 2000, r.randint(100, 2000)]))


def seed_text(r):
    return str(r.choice([0, 1, 2, 42, 18446744073709551615, r.randint(0, 2 ** 64 - 1),
                         r.randint(0, 1000)]))


def render(r, pairs, abbrev_p=0.05, eq_p=0.1):
    argv = []
    for opt, val in pairs:
        name = opt
        if opt in OPTIONS and r.random() < abbrev_p:
            pre = unique_prefixes(opt)
            if pre:
                name = r.choice(pre)
        if val is None:
            argv.append(B(name))
        elif r.random() < eq_p:
            argv.append(B(name) + b"=" + B(val))
        else:
            argv += [B(name), B(val)]
    return argv


def shuffled(r, pairs):
    pairs = list(pairs)
    if r.random() < 0.6:
        r.shuffle(pairs)
    return pairs


def gen_cli_basic(r):
    p = design_pairs(r)
    if r.random() < 0.6:
        p.append(format_pair(r))
    return shuffled(r, p)


def design_with_format(r, chance):
    """The design options and, at the given chance, a --format pair (also returned)."""
    p = design_pairs(r)
    fmt = format_pair(r) if r.random() < chance else None
    if fmt:
        p.append(fmt)
    return p, fmt


def gen_cli_series(r):
    p, fmt = design_with_format(r, 0.7)
    p += series_pairs(r, fmt)
    return shuffled(r, p)


def gen_cli_tolerance(r):
    p, fmt = design_with_format(r, 0.6)
    if r.random() < 0.5:
        p += series_pairs(r, fmt)
    elif r.random() < 0.3:
        p.append(("--build", case_variant(r, r.choice(["ladder", "string"]))))
    p.append(("--tolerance", tolerance_text(r)))
    p.append(("--trials", trials_text(r)))  # always: the default 100000 is slow
    if r.random() < 0.7:
        p.append(("--seed", seed_text(r)))
    return shuffled(r, p)


BAD_VALUES = {
    "--source": ["0", "-1", "0.5", "0.999", "10M1", "10000001", "1e8", "11M", "abc", "", "10 k",
                 "10kk", "4,7k", "1e", "1e4k", "k10", "4k7k", "4.7.1", "nan", "inf", "-inf",
                 "0x10", "1_000", "4K7R", "R47", "4R", "R", "k", "M", ".", "+", "-", "1e-1",
                 "+10k", "-10k", "1E400", "4m7", "10m", "1k0000000", "1e7.5", "１０k", " 10k",
                 "10k "],
    "--db": ["0", "-3", "20", "20.0", "25", "1e-301", "9e-301", "1e-400", "nan", "inf", "abc",
             "3 dB", "3dBx", "dB", "", "3d", "3b", "0x3", "1,5", "+", ".", "3k", "1e2"],
    "--steps": ["0", "65", "-1", "100", "65600", "4294967360", "18446744073709551617", "5.0",
                "5.5", "1e1", "abc", "", "+5", "05", " 5", "5 ", "0x5", "٥"],
    "--format": ["xml", "", "txt", "reports", "cs", "js", "CSV ", "json,csv", "report\n"],
    "--series": ["E3", "E 24", "E24 ", "e", "E", "24", "E1000", "EE24", "", "E-24", "E024",
                 "R10"],
    "--build": ["", "stair", "lad", "str", "strings", "ladder ", "both"],
    "--channels": ["0", "1001", "-1", "2.5", "abc", "", "1e3", "+2", "02", "99999999999999999"],
    "--tolerance": ["0", "-1", "20.0001", "21", "100", "1%%", "%", "abc", "", "nan", "inf",
                    "1 %", "%1", "1e-400", "0%"],
    "--trials": ["99", "0", "-1", "10000001", "99999999999", "1e3", "abc", "", "1.5", "100.0",
                 "18446744073709551717", " 100"],
    "--seed": ["-1", "18446744073709551616", "99999999999999999999", "abc", "", "1.5", "1e3",
               "0x10", "+1", " 1"],
}

UNKNOWN = ["--bogus", "--sorce", "--laod", "--sources", "--step", "--formt", "--seris",
           "--tolerence", "--trails", "--chanels", "--combin", "--Source", "--SOURCE", "-s",
           "-x", "-", "---source", "-source", "source", "--source-", "--", "--=", "--=x", "-H",
           "-V", "-v", "--hlep", "--verison", "--db2", "--build-", "--part", "x", ""]
AMBIGUOUS = ["--s", "--t", "--c", "--se", "--st", "--so", "--b", "--to", "--tr", "--ch",
             "--co", "--h", "--v", "--f", "--d", "--l", "--p", "--"]


def misspell(r, opt):
    name = list(opt[2:])
    op = r.choice(["del", "ins", "swap", "rep", "dup"])
    i = r.randrange(len(name))
    if op == "del" and len(name) > 1:
        del name[i]
    elif op == "ins":
        name.insert(i, r.choice("abcdefghijklmnopqrstuvwxyz-"))
    elif op == "swap" and i + 1 < len(name):
        name[i], name[i + 1] = name[i + 1], name[i]
    elif op == "rep":
        name[i] = r.choice("abcdefghijklmnopqrstuvwxyz")
    else:
        name.insert(i, name[i])
    return "--" + "".join(name)


JUNK_ALPHABET = "0123456789.kKMRrmeE+- dBb%x"


def junk(r):
    return "".join(r.choice(JUNK_ALPHABET) for _ in range(r.randint(0, 8)))


def safe_trials(v):
    """A --trials text that does not ask for a long run (a plain count above 2000 would)."""
    t = B(v).strip()
    if t.lstrip(b"+").isdigit() and 2000 < int(t.lstrip(b"+")) <= 10000000:
        return False
    return True


def mutate(r, pairs):
    """One refusal-prone change to a design's option list; returns the new argv."""
    pairs = list(pairs)
    kind = r.choice(["badvalue", "badvalue", "badvalue", "junk", "toosmall", "missing",
                     "orphan", "orphan", "unknown", "ambiguous", "misspell", "novalue",
                     "oddbytes", "oddbytes", "eqform", "repeat", "repeat", "dashdash", "help",
                     "version", "empty", "optvalue"])
    tail = []
    if kind == "badvalue":
        cands = [i for i, (o, v) in enumerate(pairs) if v is not None and o in BAD_VALUES]
        i = r.choice(cands)
        pairs[i] = (pairs[i][0], r.choice(BAD_VALUES[pairs[i][0]]))
    elif kind == "junk":
        cands = [i for i, (o, v) in enumerate(pairs) if v is not None and o != "--trials"]
        i = r.choice(cands)
        pairs[i] = (pairs[i][0], junk(r))
    elif kind == "toosmall":
        src = loguniform(r, 10, 1e7)
        db = r.choice([1, 2, 3, 6, 10, 0.5, 19])
        thr = src * 10 ** (-db / 20)
        load = thr * r.choice([0.5, 0.9, 0.99, 0.999, 1.0, 0.1])
        new = {"--source": fmt_ohms(r, src), "--load": fmt_ohms(r, max(load, 1)),
               "--db": str(db)}
        pairs = [(o, new.get(o, v)) for o, v in pairs]
        if ("--steps", "1") in pairs and r.random() < 0.8:
            pairs = [(o, "5" if o == "--steps" else v) for o, v in pairs]
    elif kind == "missing":
        drop = set(r.sample(DESIGN, r.randint(1, 4)))
        pairs = [(o, v) for o, v in pairs if o not in drop]
    elif kind == "orphan":
        base = r.choice([["--series"], ["--tolerance"], ["--series", "--tolerance"],
                         ["--format"]])
        pairs = [(o, v) for o, v in pairs if o not in base and not
                 (o == "--trials" and "--tolerance" in base)]
        pairs.append(r.choice([("--trials", trials_text(r)), ("--seed", seed_text(r)),
                               ("--build", "ladder"), ("--build", "string"), ("--combine", None),
                               ("--channels", "2"), ("--parts", None),
                               ("--format", "json")]))
        if "--tolerance" in [o for o, _ in pairs] and "--trials" not in [o for o, _ in pairs]:
            pairs.append(("--trials", trials_text(r)))
    elif kind == "unknown":
        u = r.choice(UNKNOWN)
        pos = r.randint(0, len(pairs))
        pairs.insert(pos, (u, r.choice([None, None, "10k", "-5", "--x"])))
    elif kind == "ambiguous":
        pos = r.randint(0, len(pairs))
        pairs.insert(pos, (r.choice(AMBIGUOUS), r.choice([None, "1", "10k", "E24", "--steps"])))
    elif kind == "misspell":
        i = r.randrange(len(pairs))
        pairs[i] = (misspell(r, pairs[i][0]), pairs[i][1])
    elif kind == "novalue":
        valued = [i for i, (o, v) in enumerate(pairs) if v is not None]
        i = r.choice(valued)
        o = pairs.pop(i)[0]
        if o == "--tolerance":
            pairs = [(a, v) for a, v in pairs if a != "--trials"]
        tail = [B(o)]
    elif kind == "oddbytes":
        cands = [i for i, (o, v) in enumerate(pairs) if v is not None and o != "--trials"]
        i = r.choice(cands)
        pairs[i] = (pairs[i][0], insert_odd(r, pairs[i][1]))
        if r.random() < 0.3:
            j = r.randrange(len(pairs))
            pairs[j] = (insert_odd(r, pairs[j][0]), pairs[j][1])
    elif kind == "eqform":
        argv = []
        for o, v in pairs:
            if v is None:
                argv.append(B(o) + r.choice([b"", b"=", b"=yes", b"=1", b""]))
            else:
                argv.append(B(o) + b"=" + B(v) if r.random() < 0.7 else B(o))
                if not argv[-1].count(b"="):
                    argv.append(B(v))
        if r.random() < 0.5:
            i = r.randrange(len(argv))
            argv[i] = argv[i].split(b"=")[0] + r.choice([b"=", b"==", b"= ", b"=" + argv[i]])
        return argv
    elif kind == "repeat":
        i = r.randrange(len(pairs))
        o, v = pairs[i]
        if v is not None:
            v2 = r.choice([v, v, {"--trials": trials_text(r), "--seed": seed_text(r)}.get(
                o, r.choice(BAD_VALUES.get(o, ["1"])) if r.random() < 0.4 else v)])
            if o == "--trials" and not safe_trials(v2):
                v2 = v
        else:
            v2 = None
        pairs.insert(r.randint(0, len(pairs)), (o, v2))
    elif kind == "dashdash":
        pos = r.randint(0, len(pairs))
        argv = render(r, pairs[:pos], 0, 0.1) + [b"--"] + render(r, pairs[pos:], 0, 0.1)
        if r.random() < 0.5:
            argv += r.choice([[b"--help"], [b"x"], [b"-h"], [b"--version"], [b"--"], [b""]])
        return argv
    elif kind in ("help", "version"):
        flag = r.choice(["--help", "-h", "--he", "--hel"]) if kind == "help" else r.choice(
            ["--version", "--vers", "--v"])
        argv = render(r, pairs)
        argv.insert(r.randint(0, len(argv)), B(flag))
        if r.random() < 0.3:
            argv.insert(r.randint(0, len(argv)), r.choice([b"--bogus", b"--s", b"-h",
                                                           b"--version", b"--source"]))
        return argv
    elif kind == "empty":
        argv = render(r, pairs)
        argv.insert(r.randint(0, len(argv)), b"")
        return argv
    elif kind == "optvalue":
        valued = [i for i, (o, v) in enumerate(pairs) if v is not None]
        i = r.choice(valued)
        pairs[i] = (pairs[i][0], r.choice(["--load", "-1", "-", "--", "--steps=5", "-h", "-5k"]))
    return render(r, pairs) + tail


def gen_cli_refused(r):
    base = r.choice([gen_cli_basic, gen_cli_series, gen_cli_tolerance])(r)
    return mutate(r, base)


MISC_TOKENS = ["--help", "-h", "--version", "--he", "--v", "--vers", "--help=1", "--version=x",
               "-hh", "-h1", "--", "-", "", "x", "--bogus", "--s", "--source", "1k", "--sorce",
               "--parts", "--combine", "--trials", "100", "--seed", "-hv", "-vh", "--HELP",
               "--help ", " --help", "-?", "/?", "--usage"]


def gen_cli_options(r):
    n = r.choice([1, 1, 2, 2, 3, 4])
    return [B(r.choice(MISC_TOKENS)) for _ in range(n)]


# -- the dialogue ----------------------------------------------------------


def num_text(r, x):
    style = r.choice(["g", "g", "f", "e", "int", "sig"])
    if style == "g":
        return f"{x:g}"
    if style == "f":
        return f"{x:.{r.randint(0, 6)}f}"
    if style == "e":
        return f"{x:.{r.randint(0, 4)}e}"
    if style == "int":
        return str(max(int(round(x)), 1))
    return dec_text(sig_round(x, r.randint(1, 5)))


def dlg_good(r, q, ctx):
    if q == "steps":
        n = 1 if r.random() < 0.05 else r.randint(2, 64)
        t = str(n)
        deco = r.random()
        if deco < 0.05:
            t = "+" + t
        elif deco < 0.1:
            t = "0" + t
        elif deco < 0.15:
            t = t + r.choice([".7", "abc", " steps", "e3", "x"])
        elif deco < 0.18:
            t = " " + t
        return t
    if q == "source":
        x = loguniform(r, 0.01, 999.9)
        ctx["source"] = x
    elif q == "load":
        s = ctx.get("source", 10)
        x = min(s * loguniform(r, 0.05, 300), 999.9)
    else:
        x = r.choice([3, 1.5, 0.5, 2, 1, 6, 10, 19.9]) if r.random() < 0.5 else loguniform(
            r, 0.01, 19.99)
    t = num_text(r, x)
    if not 0 < float(t) < (20 if q == "db" else 1000):  # rounded onto a limit: not a good one
        t = f"{x:g}"
    deco = r.random()
    if deco < 0.05:
        t = "+" + t
    elif deco < 0.12:
        t = t + r.choice(["k", " kOhm", "dB", "abc", "  ", "\t", ",5", "e", "e+", "x1"])
    elif deco < 0.15:
        t = r.choice([" ", "  ", "\t"]) + t
    elif deco < 0.17:
        t = "0000" + t
    return t


DLG_BAD = {
    "source": ["0", "-5", "1000", "1000.0", "1e3", "99999", "-0", "0.0", "1e-400"],
    "load": ["0", "-1", "1000", "2e3", "1000.00001"],
    "db": ["0", "20", "-3", "20.0", "1e2", "-0.0"],
    "steps": ["0", "65", "-1", "65600", "4294967360", "18446744073709551617", "100", "-64"],
}
DLG_BAD_ANY = ["", " ", "abc", "k10", "nan", "inf", "-inf", ".", "+", "-", "e5", "0x1A", "\t",
               "kOhm", "ten", "*", "?", "y", "n", "\x1b[2J", "\x7f", "\x04", "\x15", "\x17",
               "\x08", "\x00", "\xff\xfe", "\uff11\uff10", "\u03a9", "- 5", "+-5", "1e99999"]


def dlg_bad(r, q):
    c = r.random()
    if c < 0.4:
        return r.choice(DLG_BAD[q])
    if c < 0.8:
        return r.choice(DLG_BAD_ANY)
    if c < 0.9:  # a long line whose first 17 characters are no number, or are one out of range
        n = r.choice([17, 18, 30, 200, 5000, 70000])
        return r.choice(["x", "9", "a", " ", "0"]) * n
    return junk(r)


def long_good(r, q):
    """Lines around the 17-character limit: a good prefix and more behind it."""
    n = r.choice([16, 17, 18, 19, 25, 300, 5000])
    if q == "steps":
        base = r.choice(["5", "64", "1"])
        if r.random() < 0.5:
            return ("0" * 40 + base)[-min(n, 40):]
        return (base + r.choice(["x", " ", "."]) * n)[:n]
    base = r.choice(["10", "4.7", "1.5", "100"])
    pad = r.choice(["0", "9", "1", "x"])
    if "." not in base and pad in "019":
        base += "."
    return (base + pad * n)[:n]


YES = ["y", "Y", "yes", "Yes", "y ", "Y\t", "yn"]
NO = ["n", "N", "no", "", " ", "x", " y", "\x1b", "0", "q"]


def gen_dialogue(r):
    ctx = {}
    lines = []
    nruns = r.choices([1, 2, 3, 4], [60, 25, 10, 5])[0]
    hardcopy_any = False
    for run in range(nruns):
        for q in ("source", "load", "db", "steps"):
            for _ in range(r.choices([0, 1, 2, 3], [70, 18, 8, 4])[0]):
                lines.append(dlg_bad(r, q))
            if r.random() < 0.04:
                lines.append(long_good(r, q))
            else:
                lines.append(dlg_good(r, q, ctx))
        if r.random() < 0.02:  # the division by zero of the manual's BUGS
            lines[-4:] = ["10", "1", "10", "3"]
        if r.random() < 0.3:
            lines.append(r.choice(YES))
            hardcopy_any = True
        else:
            lines.append(r.choice(NO))
        if run < nruns - 1:
            lines.append(r.choice(YES))
        else:
            lines.append(r.choice(NO + ["n", "n", "N"]))
    eol = r.choices(["\n", "\r\n", "mixed", "\r"], [70, 18, 9, 3])[0]
    out = []
    for ln in lines:
        e = eol if eol != "mixed" else r.choice(["\n", "\r\n", "\r\r\n", "\n\r"])
        b = ln.encode("utf-8") if not all(ord(c) < 256 for c in ln) else ln.encode("latin-1")
        if r.random() < 0.03:
            b = insert_odd(r, b)
        out.append(b + e.encode())
    data = b"".join(out)
    c = r.random()
    if c < 0.15:  # the input ends early, anywhere, perhaps inside a line
        data = data[:r.randint(0, len(data))]
    elif c < 0.25:  # the last line has no line end
        data = data.rstrip(b"\r\n")
    lp = "ok"
    if hardcopy_any:
        lp = r.choices(["ok", "refuse", "silent", "none"], [60, 15, 10, 15])[0]
    term = r.choice([None, None, "dumb", "xterm", ""])
    kind = "file" if r.random() < 0.2 else "pipe"
    return Case("dialogue", [], data, stdin_kind=kind, lp=lp, term=term)


def cli_stdin(r):
    return r.choice([b"", b"", b"10\n100\n3\n5\nn\nn\n", b"y\n" * 10])


def gen_io(r):
    """Unreadable input and unwritable output: a directory, a closed descriptor, a full disk,
    a pipe nobody reads."""
    which = r.choice(["dialogue", "cli", "cli", "help"])
    if which == "dialogue":
        d = gen_dialogue(r)
        argv, stdin = [], d.stdin
    elif which == "cli":
        argv = render(r, r.choice([gen_cli_basic, gen_cli_series, gen_cli_tolerance])(r))
        stdin = b""
    else:
        argv, stdin = [r.choice([b"--help", b"--version", b"-h"])], b""
    sin = r.choice(["pipe", "dir", "closed", "devnull", "file"])
    sout = r.choice(["full", "epipe", "pipe"]) if sin in ("pipe", "file") else r.choice(
        ["pipe", "pipe", "full", "epipe"])
    return Case("io", argv, stdin, stdin_kind=sin, stdout_kind=sout)


FAMILIES = [  # family, share of the random cases, generator of argv (or a Case)
    ("dialogue", 30, gen_dialogue),
    ("cli-basic", 15, gen_cli_basic),
    ("cli-series", 16, gen_cli_series),
    ("cli-tolerance", 10, gen_cli_tolerance),
    ("cli-refused", 22, gen_cli_refused),
    ("cli-options", 5, gen_cli_options),
    ("io", 2, gen_io),
]


def random_case(r, family, gen):
    v = gen(r)
    if isinstance(v, Case):
        return v
    if v and isinstance(v[0], tuple):
        v = render(r, v)
    kind = r.choice(["pipe"] * 8 + ["devnull"])
    return Case(family, v, cli_stdin(r) if kind == "pipe" else b"", stdin_kind=kind)


def fixed_cases():
    """Hand-picked cases: the manual's examples, the limits, and each kind of refusal."""
    c = []

    def cli(*argv, family="fixed-cli", **kw):
        c.append(Case(family, list(argv), **kw))

    def dlg(text, **kw):
        c.append(Case("fixed-dialogue", [], text, **kw))

    d = ["--source", "10k", "--load", "100k", "--db", "3", "--steps", "5"]
    for f in ([], ["--format", "report"], ["--format", "csv"], ["--format", "json"],
              ["--format", "CSV"], ["--format=Json"], ["--format", "svg"]):
        cli(*d, *f)
    cli(*d, "--mute", "--series", "E24", "--tolerance", "5", "--trials", "2000", "--format", "svg")
    cli("--source", "10k", "--load", "100k", "--db", "1", "--build", "relay", "--stages", "6",
        "--mute", "--series", "E24", "--tolerance", "1", "--trials", "2000", "--format", "svg")
    cli("--source", "4k7", "--load", "47k", "--law", "0:2:34,38,42,46,50,60,mute", "--series",
        "E24", "--build", "string", "--combine", "--format", "SVG")
    cli("--source", "10k", "--load", "100k", "--db", "2", "--steps", "24", "--series", "E24",
        "--channels", "2", "--tolerance", "1", "--trials", "2000")
    cli("--source", "10k", "--load", "1k", "--db", "3", "--steps", "5")
    cli("--source", "10k", "--load", "1k", "--db", "10", "--steps", "3")
    cli("--source", "10k", "--load", "7.08k", "--db", "3", "--steps", "5")
    cli("--source", "10k", "--load", "7.07k", "--db", "3", "--steps", "5")
    cli("--source", "10k", "--load", "10", "--db", "3", "--steps", "1")
    cli("--source", "10k", "--load", "10", "--db", "3", "--steps", "1", "--format", "json")
    for lo, hi in (("1", "1"), ("10M", "10M"), ("1", "10M"), ("10M", "1"), ("0.999", "1k"),
                   ("10M1", "10M"), ("10000000", "10000001"), ("1e7", "1e7"), ("1e0", "1e1")):
        cli("--source", lo, "--load", hi, "--db", "3", "--steps", "4")
    for db in ("1e-300", "9e-301", "19.999999", "20", "0", "1.5dB", "0.5db", "3DB", "3 dB"):
        cli("--source", "10k", "--load", "100k", "--db", db, "--steps", "64")
    for st in ("1", "64", "0", "65", "65600", "4294967360", "5.0", "+5"):
        cli("--source", "10k", "--load", "100k", "--db", "1", "--steps", st)
    for r_ in ("470", "470R", "4R7", "4k7", "4.7k", "10K", "2M2", "1e4", "4.7e3", "10 k", "10kk",
               "4,7k", "1e", "1e4k", "R47", "4k7k"):
        cli("--source", r_, "--load", "10M", "--db", "3", "--steps", "5")
    for s in ("E6", "E12", "E24", "E48", "E96", "E192"):
        for b in ("ladder", "string"):
            cli(*d, "--steps", "32", "--series", s, "--build", b, "--combine", "--format", "csv")
            cli(*d, "--series", s, "--build", b, "--format", "json", "--channels", "2")
    cli(*d, "--series", "E24", "--format", "csv", "--parts", "--channels", "1000")
    cli(*d, "--series", "E24", "--parts")
    cli(*d, "--series", "E24", "--channels", "1001")
    cli(*d, "--source", "10M", "--load", "10M", "--series", "E12", "--build", "string")
    cli("--source", "1", "--load", "2", "--db", "19", "--steps", "64", "--series", "E6",
        "--combine")
    for t in ("1", "0.1", "1%", "20", "20.0001", "0", "-1"):
        cli(*d, "--tolerance", t, "--trials", "100", "--seed", "7")
    for tr in ("100", "99", "2000", "10000001", "1e3", "abc"):
        cli(*d, "--tolerance", "1", "--trials", tr)
    for sd in ("0", "18446744073709551615", "18446744073709551616", "-1"):
        cli(*d, "--tolerance", "1", "--trials", "500", "--seed", sd)
    cli(*d, "--tolerance", "1", "--trials", "300", "--build", "string", "--format", "json")
    cli(*d, "--trials", "100")
    cli(*d, "--seed", "5")
    cli(*d, "--build", "string")
    cli(*d, "--combine")
    cli(*d, "--channels", "2")
    cli("--source", "10k")
    cli("--load", "100k", "--db", "3", "--steps", "5")
    cli(*d[:-1])
    for a in (["--s", "1"], ["--t", "1"], ["--c"], ["--se", "E24"], ["--sorce", "10k"],
              ["--bogus"], ["-x"], ["-"], ["--"], [""], ["x"], ["--source=10k", "--load=100k",
                                                            "--db=3", "--steps=5"],
              ["--source=", "10k"], ["--combine=yes"], ["--help", "--bogus"], ["--bogus",
                                                                               "--help"],
              ["-h", "--version"], ["--version", "-h"], ["--version", "--bogus"],
              ["--help"], ["-h"], ["--version"], ["--he"], ["--vers"], ["--", "--help"],
              d + ["--", "x"], d + ["--source", "1k"], d + ["--steps"],
              ["--tol", "1", "--tr", "100", "--so", "10k", "--l", "100k", "--d", "3", "--st",
               "5"]):
        cli(*a)
    for odd in (b"10k\x1b[31m", b"\xc2\x9b", b"\xff", b"10\x7fk", b"1\n0k", b"\t10k", "4k7\u03a9"):
        cli("--source", odd, "--load", "100k", "--db", "3", "--steps", "5")
    cli(b"--sour\xffce", b"10k")
    cli(b"--\x1b[2J", b"x")
    # the dialogue
    dlg("10\n100\n3\n5\nn\nn\n")
    dlg("10\n100\n3\n5\nn\ny\n1\n2\n6\n64\nn\nn\n")
    dlg("10\n1\n10\n3\nn\nn\n")
    dlg("10\n1\n3\n5\nn\nn\n")
    dlg("10\n100\n3\n1\nn\nn\n")
    dlg("")
    dlg("10\n")
    dlg("10\n100\n3\n")
    dlg("10\n100\n3\n5")
    dlg("10\n100\n3\n5\n")
    dlg("10\n100\n3\n5\nn\n")
    dlg("10\n100\n3\n5\nn\ny\n")
    dlg("10\r\n100\r\n3\r\n5\r\nn\r\nn\r\n")
    dlg("10\r100\r3\r5\rn\rn\r")
    dlg("abc\n\n0\n1000\n-1\n10k\n100\n3\n65\n0\n65600\n4294967360\n5\nn\nn\n")
    dlg("x" * 100000 + "\n10\n100\n3\n5\nn\nn\n")
    dlg("1.000000000000000\n100\n3\n5\nn\nn\n")
    dlg("1.0000000000000009\n100\n3\n5\nn\nn\n")
    dlg("00000000000000001\n100\n3\n5\nn\nn\n")
    dlg("000000000000000001\n100\n3\n5\nn\nn\n")
    dlg(b"\xff\xfe10\n\x0010\n100\n3\n5\nn\nn\n")
    dlg("10\n100\n3\n5\ny\nn\n", lp="ok")
    dlg("10\n100\n3\n5\nY\ny\n1\n1\n1\n2\nyes\nn\n", lp="ok")
    dlg("10\n100\n3\n5\ny\nn\n", lp="refuse")
    dlg("10\n100\n3\n5\ny\nn\n", lp="silent")
    dlg("10\n100\n3\n5\ny\nn\n", lp="none")
    dlg("10\n100\n3\n5\ny\nn\n", stdin_kind="file")
    dlg("10\n100\n3\n5\nn\nn\n", stdin_kind="dir")
    dlg("10\n100\n3\n5\nn\nn\n", stdin_kind="closed")
    dlg("10\n100\n3\n5\nn\nn\n", stdout_kind="full")
    dlg("10\n100\n3\n5\nn\nn\n", stdout_kind="epipe")
    dlg("", stdin_kind="devnull")
    cli(*d, stdout_kind="full")
    cli(*d, "--format", "json", stdout_kind="epipe")
    cli("--help", stdout_kind="full")
    cli("--version", stdout_kind="epipe")
    cli(*d, stdin_kind="closed")
    cli(*d, stdin_kind="dir")
    return c


def make_cases(seed, runs):
    cases = fixed_cases()
    r = random.Random(seed)
    total_share = sum(s for _, s, _ in FAMILIES)
    n_random = max(0, runs - len(cases))
    for _ in range(n_random):
        x = r.uniform(0, total_share)
        for family, share, gen in FAMILIES:
            x -= share
            if x <= 0:
                break
        cases.append(random_case(r, family, gen))
    for i, cs in enumerate(cases):
        cs.ident = i
    return cases


# ---------------------------------------------------------------------------
# Running


LP_OK = """#!/bin/sh
# Keeps the job in the working folder instead of printing it.
n=0
while [ -e "lp-job.$n" ]; do n=$((n + 1)); done
printf '%s\\n' "$@" > "lp-args.$n"
/bin/cat > "lp-job.$n"
echo "request id is stand-in-$n (1 file(s))"
"""
LP_REFUSE = """#!/bin/sh
n=0
while [ -e "lp-job.$n" ]; do n=$((n + 1)); done
printf '%s\\n' "$@" > "lp-args.$n"
/bin/cat > "lp-job.$n"
echo "lp: The printer or class does not exist." >&2
echo "lp: a second line of the refusal" >&2
exit 1
"""
LP_SILENT = """#!/bin/sh
/bin/cat > /dev/null
exit 3
"""


def make_stubs(root):
    stubs = {}
    for name, text in (("ok", LP_OK), ("refuse", LP_REFUSE), ("silent", LP_SILENT),
                       ("none", None)):
        d = os.path.join(root, "bin-" + name)
        os.mkdir(d)
        if text:
            p = os.path.join(d, "lp")
            with open(p, "w") as f:
                f.write(text)
            os.chmod(p, 0o755)
        stubs[name] = d
    return stubs


class Result:
    __slots__ = ("rc", "out", "err", "lp")

    def __init__(self, rc, out, err, lp):
        self.rc, self.out, self.err, self.lp = rc, out, err, lp


def run_one(binary, case, stubs, tmproot, timeout):
    work = tempfile.mkdtemp(dir=tmproot)
    env = {"LC_ALL": "C", "PATH": stubs[case.lp]}
    if case.term is not None:
        env["TERM"] = case.term
    args = [b"attenuator"] + case.argv
    exe = binary
    to_close = []
    stdin = None
    feed = None
    try:
        if case.stdin_kind == "pipe":
            stdin, feed = subprocess.PIPE, case.stdin
        elif case.stdin_kind == "file":
            path = os.path.join(work, ".stdin")
            with open(path, "wb") as f:
                f.write(case.stdin)
            stdin = open(path, "rb")
            to_close.append(stdin)
        elif case.stdin_kind == "devnull":
            stdin = subprocess.DEVNULL
        elif case.stdin_kind == "dir":
            fd = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
            to_close.append(fd)
            stdin = fd
        elif case.stdin_kind == "closed":
            exe = "/bin/sh"
            args = [b"/bin/sh", b"-c", b'exec "$0" "$@" <&-', B(binary)] + case.argv
            stdin = subprocess.DEVNULL  # closed again by the shell before the program starts
        if case.stdout_kind == "pipe":
            stdout = subprocess.PIPE
        elif case.stdout_kind == "full":
            stdout = open("/dev/full", "wb")
            to_close.append(stdout)
        else:  # a pipe whose reader has gone: the first write raises SIGPIPE
            rd, wr = os.pipe()
            os.close(rd)
            to_close.append(wr)
            stdout = wr
        p = subprocess.Popen(args, executable=exe, stdin=stdin, stdout=stdout,
                             stderr=subprocess.PIPE, env=env, cwd=work, start_new_session=True)
        for x in to_close:
            os.close(x) if isinstance(x, int) else x.close()
        to_close = []
        try:
            out, err = p.communicate(feed, timeout=timeout)
            rc = p.returncode
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            out, err = p.communicate()
            rc = "timeout"
        lp = {}
        for name in sorted(os.listdir(work)):
            if name == ".stdin":
                continue
            path = os.path.join(work, name)
            with open(path, "rb") as f:
                lp[name] = f.read()
        return Result(rc, out or b"", err or b"", lp)
    finally:
        for x in to_close:
            os.close(x) if isinstance(x, int) else x.close()
        shutil.rmtree(work, ignore_errors=True)


def compare(case, old, new):
    """The parts in which the two runs differ (a timeout always counts: nothing was compared)."""
    parts = []
    if old.rc != new.rc or old.rc == "timeout":
        parts.append("status")
    if old.out != new.out:
        parts.append("stdout")
    if old.err != new.err:
        parts.append("stderr")
    if old.lp != new.lp:
        parts.append("lp")
    return parts


# ---------------------------------------------------------------------------
# Reporting


def shell_word(b):
    if b and all(0x21 <= c < 0x7f and c not in b"'\"\\$`!*?[]{}()<>|&;#~" for c in b):
        return b.decode()
    if all(0x20 <= c < 0x7f for c in b) and b"'" not in b:
        return "'" + b.decode() + "'"
    out = []
    for c in b:
        if c == 0x27:
            out.append("\\'")
        elif c == 0x5c:
            out.append("\\\\")
        elif 0x20 <= c < 0x7f:
            out.append(chr(c))
        else:
            out.append({9: "\\t", 10: "\\n", 13: "\\r", 27: "\\e"}.get(c, "\\%03o" % c))
    return "$'" + "".join(out) + "'"


def show_bytes(b, limit=300):
    s = repr(b[:limit])
    return s + (f" ... ({len(b)} bytes)" if len(b) > limit else "")


def short_diff(a, b, limit=14):
    al = [repr(x)[2:-1] for x in a.splitlines(keepends=True)]
    bl = [repr(x)[2:-1] for x in b.splitlines(keepends=True)]
    lines = list(difflib.unified_diff(al, bl, "old", "new", n=1, lineterm=""))
    more = len(lines) - limit
    lines = [ln[:200] for ln in lines[:limit]]
    if more > 0:
        lines.append(f"... {more} more diff lines")
    return lines


def describe(case):
    argv = " ".join(shell_word(a) for a in case.argv) or "(no arguments)"
    extra = []
    if case.stdin_kind != "pipe":
        extra.append("stdin=" + case.stdin_kind)
    if case.stdout_kind != "pipe":
        extra.append("stdout=" + case.stdout_kind)
    if case.lp != "ok":
        extra.append("lp=" + case.lp)
    if case.term is not None:
        extra.append("TERM=" + repr(case.term))
    return argv, extra


def report_difference(n, case, old, new, parts):
    argv, extra = describe(case)
    print(f"--- difference {n}: case {case.ident} ({case.family}) in {', '.join(parts)}")
    print(f"    argv:  attenuator {argv}")
    if case.stdin_kind in ("pipe", "file"):
        print(f"    stdin: {show_bytes(case.stdin)}")
    if extra:
        print("    " + " ".join(extra))
    if "status" in parts:
        print(f"    exit status: old {old.rc}, new {new.rc}")
    for name in ("stdout", "stderr"):
        if name in parts:
            a, b = getattr(old, name[3:]), getattr(new, name[3:])
            print(f"    {name} ({len(a)} vs {len(b)} bytes):")
            for ln in short_diff(a, b):
                print("      " + ln)
    if "lp" in parts:
        for key in sorted(set(old.lp) | set(new.lp)):
            a, b = old.lp.get(key), new.lp.get(key)
            if a != b:
                if a is None or b is None:
                    print(f"    lp file {key}: only in {'new' if a is None else 'old'}")
                else:
                    print(f"    lp file {key}:")
                    for ln in short_diff(a, b):
                        print("      " + ln)


def main():
    ap = argparse.ArgumentParser(description="Compare two attenuator builds byte for byte.")
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--runs", type=int, default=3000,
                    help="number of cases, the fixed ones included (default 3000)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the random cases (default 1)")
    ap.add_argument("--jobs", type=int, default=4, help="cases run at once (default 4)")
    ap.add_argument("--timeout", type=float, default=10.0, help="seconds per run (default 10)")
    ap.add_argument("--show", type=int, default=20, help="differences shown in full (20)")
    ap.add_argument("--case", type=int, action="append", default=[],
                    help="run only this case number (of the same --runs and --seed); repeatable")
    a = ap.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    for b in (old, new):
        if not (os.path.isfile(b) and os.access(b, os.X_OK)):
            ap.error(f"not an executable file: {b}")
    if a.jobs < 1 or a.runs < 0:
        ap.error("--jobs must be at least 1 and --runs not negative")

    cases = make_cases(a.seed, a.runs)
    if a.case:
        wanted = set(a.case)
        cases = [c for c in cases if c.ident in wanted]
    print(f"attenuator identity: old {old}")
    print(f"                     new {new}")
    print(f"seed {a.seed}, {len(cases)} cases (each runs both builds), jobs {a.jobs}, "
          f"timeout {a.timeout:g} s")
    sys.stdout.flush()

    tmproot = tempfile.mkdtemp(prefix="attenuator-identity-")
    stubs = make_stubs(tmproot)
    results = [None] * len(cases)
    done = [0]
    lock = threading.Lock()
    start = time.monotonic()

    def work(i):
        cs = cases[i]
        o = run_one(old, cs, stubs, tmproot, a.timeout)
        n = run_one(new, cs, stubs, tmproot, a.timeout)
        results[i] = (o, n, compare(cs, o, n))
        with lock:
            done[0] += 1
            if done[0] % 500 == 0:
                print(f"  {done[0]}/{len(cases)} cases, {time.monotonic() - start:.1f} s",
                      file=sys.stderr, flush=True)

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as ex:
            for f in [ex.submit(work, i) for i in range(len(cases))]:
                f.result()
    finally:
        shutil.rmtree(tmproot, ignore_errors=True)
    elapsed = time.monotonic() - start

    per_family = collections.OrderedDict()
    diffs = []
    timeouts = 0
    for cs, (o, n, parts) in zip(cases, results):
        fam = per_family.setdefault(cs.family, {"cases": 0, "diffs": 0,
                                                "rc": collections.Counter(), "lp": 0})
        fam["cases"] += 1
        fam["rc"][o.rc] += 1
        fam["lp"] += sum(1 for k in o.lp if k.startswith("lp-job."))
        timeouts += (o.rc == "timeout") + (n.rc == "timeout")
        if parts:
            fam["diffs"] += 1
            diffs.append((cs, o, n, parts))

    print()
    print(f"{'family':<16}{'cases':>7}{'differ':>8}{'lp jobs':>9}  exit statuses of old")
    for name, f in per_family.items():
        rcs = " ".join(f"{k}:{v}" for k, v in sorted(f["rc"].items(), key=lambda kv: str(kv[0])))
        print(f"{name:<16}{f['cases']:>7}{f['diffs']:>8}{f['lp']:>9}  {rcs}")
    print(f"{'total':<16}{len(cases):>7}{len(diffs):>8}")
    print(f"{2 * len(cases)} runs in {elapsed:.1f} s; {timeouts} timed out")
    print()
    if a.case:  # a case asked for by number is shown even when both builds agree
        for cs, (o, n, parts) in zip(cases, results):
            argv, extra = describe(cs)
            print(f"--- case {cs.ident} ({cs.family}): attenuator {argv} {' '.join(extra)}")
            if cs.stdin_kind in ("pipe", "file"):
                print(f"    stdin: {show_bytes(cs.stdin)}")
            print(f"    old: status {o.rc}, {len(o.out)} bytes out, {len(o.err)} bytes err, "
                  f"lp files {sorted(o.lp)}; err {show_bytes(o.err, 160)}")
        print()
    for k, (cs, o, n, parts) in enumerate(diffs[:a.show], 1):
        report_difference(k, cs, o, n, parts)
    rest = diffs[a.show:]
    for cs, o, n, parts in rest[:200]:
        print(f"--- also case {cs.ident} ({cs.family}) in {', '.join(parts)}")
    if len(rest) > 200:
        print(f"--- and {len(rest) - 200} more")
    print(f"RESULT: {len(diffs)} difference(s) in {len(cases)} cases")
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
