#!/usr/bin/env python3
"""Compares the recurrence arithmetic of OmbraWiederkehrend with python-dateutil's rrule.

Usage: recurrence_reference.py DRIVER [--series N] [--seed S] [--workers W]

DRIVER is the recurrence_driver program (RecurrenceDriver.cpp): it reads series and answers
with their occurrences as GetNextDatumW finds them. This script draws random series of every
kind with a fixed seed (the run repeats exactly), writes each as the RRULE that the rules of
OmbraWiederkehrend.h make equivalent, expands it with dateutil and compares:

  main        random series of every kind: begin dates 1900-2100, intervals, weekday masks,
              days, months, ordinals including the last, end dates and counts, with a share of
              out-of-range values; up to 500 occurrences from a random start date near the
              begin, and the number of occurrences before the first one listed.
  far         the same, asked from a start date up to 150 years after the begin.

and then each deliberate difference on its own, against the literal RRULE that a reader
without those rules would write (the rules are the numbered ones in OmbraWiederkehrend.h):

  rule 7      day 29 to 31 of a month (and 29 February yearly) falls on the month's last day
              in shorter months; a literal BYMONTHDAY=d skips those months. Every literal
              occurrence is one of ours and every extra one of ours is such a last day.
  rule 11     an end date before the begin is read as no end; the literal UNTIL gives nothing.
  rule 12     an end date and a count together: the end date wins; the literal rule with both
              stops at whichever comes first, a prefix of ours.
  rules 4,5,9 interval 0 or below, empty or oversized weekday mask, days, months, weekdays and
              ordinals out of range: read as their nearest valid value (a literal rule is
              refused by dateutil or means something else).
  rules 2,10  no begin date, or a kind outside 0..6: no occurrences.

The weekly rules use WKST=MO. dateutil, like this system, does not count a DTSTART that does
not match the pattern as an occurrence. Exit status 0 when everything agrees.
"""
import argparse
import datetime
import multiprocessing
import random
import subprocess
import sys
import time
import warnings

try:
    from dateutil.rrule import rrulestr
except ImportError:  # pragma: no cover
    sys.exit("recurrence_reference: python3-dateutil is missing (scripts/deps.sh installs it)")

EPOCH = datetime.date(1900, 1, 1)
LAST_DAY = (datetime.date(9999, 12, 31) - EPOCH).days
FIRST_BEGIN = (datetime.date(1900, 1, 2) - EPOCH).days
LAST_BEGIN = (datetime.date(2100, 12, 31) - EPOCH).days
WEEKDAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]
COUNT = 500


def day_number(d):
    return (d - EPOCH).days


def date_of(v):
    return EPOCH + datetime.timedelta(days=v)


def clamp(v, low, high):
    return low if v < low else high if v > high else v


def month_day(d):
    """BYMONTHDAY for day d of the month, the month's last day when it is shorter (rule 7)."""
    if d <= 28:
        return "BYMONTHDAY=%d" % d
    return "BYMONTHDAY=%s;BYSETPOS=-1" % ",".join(str(x) for x in range(28, d + 1))


def nth(k, weekday):
    return ("-1" if k == 4 else str(k + 1)) + WEEKDAYS[weekday]


def equivalent_rule(s):
    """The RRULE that OmbraWiederkehrend.h's rules make equal to the series, or None (empty)."""
    typ, p0, p1, p2 = s["typ"], s["p0"], s["p1"], s["p2"]
    begin, end, count = s["begin"], s["end"], s["max"]
    if typ < 0 or typ > 6 or begin == 0 or begin > LAST_DAY:
        return None
    if typ == 0:
        rule = "FREQ=DAILY;INTERVAL=%d" % max(1, p0)
    elif typ == 1:
        rule = "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"
    elif typ == 2:
        rule = "FREQ=WEEKLY;INTERVAL=%d;WKST=MO" % max(1, p0)
        mask = p1 & 0x7F
        if mask:  # an empty mask is the begin's weekday: a WEEKLY rule without BYDAY
            rule += ";BYDAY=" + ",".join(WEEKDAYS[i] for i in range(7) if mask & (1 << i))
    elif typ == 3:
        rule = "FREQ=MONTHLY;INTERVAL=%d;%s" % (max(1, p1), month_day(clamp(p0, 1, 31)))
    elif typ == 4:
        rule = "FREQ=MONTHLY;INTERVAL=%d;BYDAY=%s" % (max(1, p2), nth(clamp(p0, 0, 4), clamp(p1, 0, 6)))
    elif typ == 5:
        rule = "FREQ=YEARLY;BYMONTH=%d;%s" % (clamp(p1, 0, 11) + 1, month_day(clamp(p0, 1, 31)))
    else:
        rule = "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (clamp(p2, 0, 11) + 1, nth(clamp(p0, 0, 4), clamp(p1, 0, 6)))
    if end != 0 and end >= begin:
        rule += ";UNTIL=" + date_of(min(end, LAST_DAY)).strftime("%Y%m%d")
    elif count > 0:
        rule += ";COUNT=%d" % count
    return rule


def literal_rule(s):
    """The RRULE a reader without the rules would write: fields taken as they stand."""
    typ, p0, p1, p2 = s["typ"], s["p0"], s["p1"], s["p2"]
    if typ == 0:
        rule = "FREQ=DAILY;INTERVAL=%d" % p0
    elif typ == 1:
        rule = "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"
    elif typ == 2:
        rule = "FREQ=WEEKLY;INTERVAL=%d;WKST=MO;BYDAY=%s" % (
            p0, ",".join(WEEKDAYS[i] for i in range(7) if p1 & (1 << i)))
    elif typ == 3:
        rule = "FREQ=MONTHLY;INTERVAL=%d;BYMONTHDAY=%d" % (p1, p0)
    elif typ == 4:
        rule = "FREQ=MONTHLY;INTERVAL=%d;BYDAY=%s" % (p2, ("-1" if p0 == 4 else str(p0 + 1)) + WEEKDAYS[p1 % 7])
    elif typ == 5:
        rule = "FREQ=YEARLY;BYMONTH=%d;BYMONTHDAY=%d" % (p1 + 1, p0)
    else:
        rule = "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (p2 + 1, ("-1" if p0 == 4 else str(p0 + 1)) + WEEKDAYS[p1 % 7])
    if s["end"]:
        rule += ";UNTIL=" + date_of(s["end"]).strftime("%Y%m%d")
    if s["max"] > 0:
        rule += ";COUNT=%d" % s["max"]
    return rule


def literal_is_valid(s):
    """Whether the literal RRULE of the series is a valid one (RFC 5545 ranges)."""
    typ, p0, p1, p2 = s["typ"], s["p0"], s["p1"], s["p2"]
    interval = {0: p0, 2: p0, 3: p1, 4: p2}.get(typ, 1)
    ok = interval >= 1 and s["max"] >= 0
    if typ == 2:
        ok = ok and 1 <= p1 <= 127
    if typ in (3, 5):
        ok = ok and 1 <= p0 <= 31
    if typ in (4, 6):
        ok = ok and 0 <= p0 <= 4 and 0 <= p1 <= 6
    if typ == 5:
        ok = ok and 0 <= p1 <= 11
    if typ == 6:
        ok = ok and 0 <= p2 <= 11
    return ok


def expand(rule, begin, start, count=COUNT):
    """(occurrences before the first listed, the first `count` occurrences on or after start)."""
    if rule is None:
        return 0, []
    before, out = 0, []
    dtstart = datetime.datetime.combine(date_of(begin), datetime.time())
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # COUNT together with UNTIL (rule 12's literal form)
        for o in rrulestr(rule, dtstart=dtstart):
            v = day_number(o.date())
            if v < start:
                before += 1
                continue
            out.append(v)
            if len(out) == count:
                break
    return (before if out else 0), out


def expand_job(job):
    rule, begin, start = job
    return expand(rule, begin, start)


# ---- drawing series ------------------------------------------------------------------------


def draw_interval(rng):
    x = rng.random()
    if x < 0.6:
        return rng.randint(1, 4)
    if x < 0.9:
        return rng.randint(5, 60)
    return rng.randint(61, 2000)


def draw_series(rng, edge_share):
    """A random series; with probability edge_share each parameter takes an out-of-range value."""
    def edge():
        return rng.random() < edge_share

    typ = rng.randint(0, 6)
    s = {"typ": typ, "p0": 0, "p1": 0, "p2": 0, "begin": rng.randint(FIRST_BEGIN, LAST_BEGIN), "end": 0, "max": 0}
    interval = rng.choice([0, -1, -7]) if edge() else draw_interval(rng)
    day = rng.choice([0, -5, 32, 45, 1000]) if edge() else rng.choice([rng.randint(1, 28), rng.randint(29, 31)])
    month = rng.choice([-1, 12, 40]) if edge() else rng.randint(0, 11)
    weekday = rng.choice([-1, 7, 9]) if edge() else rng.randint(0, 6)
    ordinal = rng.choice([-1, 5, 9]) if edge() else rng.randint(0, 4)
    if typ == 0:
        s["p0"] = interval
    elif typ == 1:
        s["p0"], s["p1"], s["p2"] = rng.randint(-3, 9), rng.randint(-3, 200), rng.randint(-3, 9)  # ignored
    elif typ == 2:
        s["p0"] = interval
        s["p1"] = rng.choice([0, 128, 0x80 | rng.randint(1, 127)]) if edge() else rng.randint(1, 127)
    elif typ == 3:
        s["p0"], s["p1"] = day, interval
    elif typ == 4:
        s["p0"], s["p1"], s["p2"] = ordinal, weekday, interval
    elif typ == 5:
        s["p0"], s["p1"] = day, month
    else:
        s["p0"], s["p1"], s["p2"] = ordinal, weekday, month
    x = rng.random()
    if x < 0.35:
        pass  # open
    elif x < 0.65:
        s["end"] = max(1, s["begin"] + rng.randint(-400 if edge() else 0, 6000))
    elif x < 0.95:
        s["max"] = rng.randint(1, 600)
    else:
        s["end"] = s["begin"] + rng.randint(0, 3000)
        s["max"] = rng.randint(1, 50)
    if edge() and rng.random() < 0.3:
        s["max"] = -rng.randint(1, 10)
    return s


def near_start(rng, s):
    return max(0, s["begin"] + rng.randint(-800, 1500))


def far_start(rng, s):
    return s["begin"] + rng.randint(20 * 365, 150 * 365)


# ---- running --------------------------------------------------------------------------------


def run_driver(driver, cases, report, name):
    """The driver's answers; its self-check failures (lines "ERR ...") count as mismatches."""
    text = "".join("%d %d %d %d %d %d %d %d %d\n" % (s["typ"], s["p0"], s["p1"], s["p2"], s["begin"], s["end"],
                                                       s["max"], start, COUNT) for s, start in cases)
    proc = subprocess.run([driver], input=text.encode(), stdout=subprocess.PIPE, check=False)
    lines = proc.stdout.decode().splitlines()
    answers = []
    for l in lines:
        if l.startswith("ERR"):
            report.fail("%s: driver self-check, series line and day: %s" % (name, l[4:]))
            continue
        v = [int(x) for x in l.split()]
        answers.append((v[0], v[1:]))
    if proc.returncode not in (0, 1) or len(answers) != len(cases):
        sys.exit("recurrence_reference: the driver failed (exit %d, %d answers for %d series)"
                 % (proc.returncode, len(answers), len(cases)))
    return answers


def describe(s, start):
    return "TypW %d ParamW %d %d %d BeginW %s EndW %s MaxZahlW %d, from %s" % (
        s["typ"], s["p0"], s["p1"], s["p2"], date_of(s["begin"]), date_of(s["end"]) if s["end"] else "-",
        s["max"], date_of(start))


class Report:
    def __init__(self):
        self.failures = 0
        self.lines = []

    def fail(self, text):
        self.failures += 1
        if self.failures <= 20:
            print("MISMATCH " + text)

    def group(self, name, series, occurrences, note=""):
        self.lines.append("%-12s %6d series %9d occurrences compared%s" % (name, series, occurrences,
                                                                            ("  " + note) if note else ""))


def compare(report, name, cases, answers, references, rules):
    occurrences = 0
    for (s, start), (before, ours), (ref_before, ref), rule in zip(cases, answers, references, rules):
        occurrences += len(ref)
        if ours != ref or before != ref_before:
            first = next((i for i, (a, b) in enumerate(zip(ours, ref)) if a != b), min(len(ours), len(ref)))
            report.fail("%s: %s; RRULE %s: %d/%d occurrences, before %d/%d, first difference at #%d (%s / %s)" % (
                name, describe(s, start), rule, len(ours), len(ref), before, ref_before, first,
                date_of(ours[first]) if first < len(ours) else "-", date_of(ref[first]) if first < len(ref) else "-"))
    report.group(name, len(cases), occurrences)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("--series", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--workers", type=int, default=2)
    args = ap.parse_args()
    started = time.time()
    rng = random.Random(args.seed)
    report = Report()
    try:
        pool = multiprocessing.Pool(args.workers) if args.workers > 1 else None
    except OSError:  # no shared memory for the pool's locks: expand in this process
        pool = None
    mapper = (lambda f, jobs: pool.map(f, jobs, 16)) if pool else (lambda f, jobs: list(map(f, jobs)))

    def reference(cases, rule_of):
        rules = [rule_of(s) for s, _ in cases]
        return rules, mapper(expand_job, [(r, s["begin"], start) for r, (s, start) in zip(rules, cases)])

    # main and far: every kind against its equivalent rule.
    main_cases = []
    for _ in range(args.series):
        s = draw_series(rng, 0.08)
        main_cases.append((s, near_start(rng, s)))
    far_cases = []
    for _ in range(max(10, args.series // 40)):
        s = draw_series(rng, 0.0)
        if rng.random() < 0.7:
            s["max"], s["end"] = 0, 0  # open, so that the far start still finds occurrences
        elif s["max"] > 0:
            s["max"] += 20000
        far_cases.append((s, far_start(rng, s)))
    for name, cases in (("main", main_cases), ("far", far_cases)):
        answers = run_driver(args.driver, cases, report, name)
        rules, refs = reference(cases, equivalent_rule)
        compare(report, name, cases, answers, refs, rules)

    # rule 7: days beyond the month's length.
    cases = []
    for _ in range(200):
        typ = rng.choice([3, 5])
        s = {"typ": typ, "p0": rng.randint(29, 31), "p1": draw_interval(rng) if typ == 3 else rng.randint(0, 11),
             "p2": 0, "begin": rng.randint(FIRST_BEGIN, LAST_BEGIN), "end": 0, "max": 0}
        if typ == 5 and rng.random() < 0.4:
            s["p0"], s["p1"] = 29, 1  # 29 February
        cases.append((s, near_start(rng, s)))
    answers = run_driver(args.driver, cases, report, "rule 7")
    rules, refs = reference(cases, equivalent_rule)
    compare(report, "rule 7", cases, answers, refs, rules)
    _, literal = reference(cases, literal_rule)
    extra = 0
    for (s, start), (_, ours), (_, lit) in zip(cases, answers, literal):
        if not ours:
            report.fail("rule 7: no occurrences: " + describe(s, start))
            continue
        upto = min(ours[-1], lit[-1]) if lit else ours[-1]
        lit_set = set(v for v in lit if v <= upto)
        if not lit_set <= set(ours):
            report.fail("rule 7: a literal occurrence is missing: " + describe(s, start))
        for v in ours:
            if v > upto or v in lit_set:
                continue
            d = date_of(v)
            if (d + datetime.timedelta(days=1)).month == d.month or d.day >= s["p0"]:
                report.fail("rule 7: %s is neither literal nor a shorter month's last day: %s" % (d, describe(s, start)))
            else:
                extra += 1
    report.lines[-1] += "  literal BYMONTHDAY differs on %d month-end dates" % extra
    if extra == 0:
        report.fail("rule 7: the literal rule never differed; the group tests nothing")

    # rule 11: an end date before the begin.
    cases = []
    for _ in range(100):
        s = draw_series(rng, 0.0)
        s["end"], s["max"] = max(1, s["begin"] - rng.randint(1, 3000)), rng.choice([0, 0, rng.randint(1, 50)])
        cases.append((s, near_start(rng, s)))
    answers = run_driver(args.driver, cases, report, "rule 11")
    rules, refs = reference(cases, equivalent_rule)
    compare(report, "rule 11", cases, answers, refs, rules)
    _, literal = reference(cases, literal_rule)
    if any(lit for _, lit in literal):
        report.fail("rule 11: a literal UNTIL before DTSTART gave occurrences")
    report.lines[-1] += "  literal UNTIL gives none in all %d" % len(cases)

    # rule 12: an end date and a count together.
    cases = []
    for _ in range(100):
        s = draw_series(rng, 0.0)
        s["end"], s["max"] = s["begin"] + rng.randint(0, 4000), rng.randint(1, 40)
        cases.append((s, near_start(rng, s)))
    answers = run_driver(args.driver, cases, report, "rule 12")
    rules, refs = reference(cases, equivalent_rule)
    compare(report, "rule 12", cases, answers, refs, rules)
    _, literal = reference(cases, lambda s: equivalent_rule(dict(s, max=0)) + ";COUNT=%d" % s["max"])
    shorter = 0
    for (s, start), (_, ours), (_, lit) in zip(cases, answers, literal):
        if ours[:len(lit)] != lit:
            report.fail("rule 12: the literal rule is not a prefix of ours: " + describe(s, start))
        shorter += len(lit) < len(ours)
    report.lines[-1] += "  literal COUNT+UNTIL stops earlier in %d" % shorter

    # rules 4, 5, 9: out-of-range parameters.
    cases = []
    for _ in range(150):
        s = draw_series(rng, 0.7)
        cases.append((s, near_start(rng, s)))
    answers = run_driver(args.driver, cases, report, "rules 4,5,9")
    rules, refs = reference(cases, equivalent_rule)
    compare(report, "rules 4,5,9", cases, answers, refs, rules)
    invalid = sum(1 for s, _ in cases if not literal_is_valid(s))
    report.lines[-1] += "  %d of them not expressible as a valid literal RRULE" % invalid

    # rules 2, 10: no begin date, or no such kind.
    cases = []
    for _ in range(40):
        s = draw_series(rng, 0.0)
        if rng.random() < 0.5:
            s["begin"] = 0
        else:
            s["typ"] = rng.choice([-1, 7, 8, 1000])
        cases.append((s, rng.randint(0, LAST_BEGIN)))
    answers = run_driver(args.driver, cases, report, "rules 2,10")
    for (s, start), (_, ours) in zip(cases, answers):
        if ours:
            report.fail("rules 2,10: occurrences without a begin or a kind: " + describe(s, start))
    report.group("rules 2,10", len(cases), 0, "no occurrences in all")

    if pool:
        pool.close()
        pool.join()
    for line in report.lines:
        print(line)
    print("recurrence reference: %s, %.1f s (seed %d)" % (
        "all agree" if report.failures == 0 else "%d mismatches" % report.failures, time.time() - started, args.seed))
    return 0 if report.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
