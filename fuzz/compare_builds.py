#!/usr/bin/env python3
"""Runs two builds of labelfilter on the same random jobs and compares them.

    fuzz/compare_builds.py OLD NEW COUNT [--seed N] [--spool DIR] [--jobs N]

Each job gets a random paper information file (widths and heights around
the tapes' printable dots, now and then out of range or malformed), a random
rc file (media, custom label formats, halftone methods, brightness,
contrast, margin, mirror, cut, chain, resolution, copies with collate on
and off, tape trimming), one to four page images (patterns, noise, blank
ends, truncated or surplus pixels, odd headers) and now and then an odd
command line. Both programs must give the same standard output, standard
error, exit status, output file and leave the same files behind (spool
files, trim file, replay files).

Both builds must have been configured with the same LABEL_ROOT_PREFIX;
--spool names that prefix's spool directory (default: the release build of
bench/run_benchmarks.sh). Prints the number of jobs compared and every
difference; exits 1 when there was one.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TAPES = ["tzS3.5mm", "tzS6mm", "tzS9mm", "tzS12mm", "tzS18mm", "tzS24mm", "tzS36mm", "tzHS6mm",
         "tzHS9mm", "tzHS12mm", "tzHS18mm", "tzHS24mm", "tzFL21x45mm", "tzSAV1789", "tzSAV1957",
         "tzSAV2067"]
DOTS = [24, 32, 50, 70, 112, 128, 28, 48, 66, 106]


def pick_width(r):
    c = r.random()
    if c < 0.6:
        return r.choice(DOTS) + r.choice([0, 0, 0, -1, 1, -7, 5])
    if c < 0.85:
        return r.randint(1, 140)
    if c < 0.9:
        return r.choice([0, -1, -70, 32767, 32768, 40000, 65536 + 70, 300])
    return r.randint(1, 260)


def pick_height(r):
    c = r.random()
    if c < 0.5:
        return r.randint(1, 200)
    if c < 0.8:
        return r.randint(140, 700)
    if c < 0.9:
        return r.choice([0, -3, 512, 1024, 513, 1025, 150, 151, 300, 65536 + 40])
    return r.randint(600, 1600)


def custom_media(r, tape):
    label = "".join(r.choice("abcXYZ 09") for _ in range(r.randint(0, 20)))
    n = len(label) if r.random() < 0.8 else r.randint(0, 40)
    digits = "%02X" % n if r.random() < 0.9 else r.choice(["G1", "zz", "1"])
    # "TzL_" tape "_" then padding up to offset 13, the length at 13-14.
    head = "TzL_" + tape + "_"
    ident = (head + "0" * max(0, 13 - len(head)))[:13] + digits + "".join(
        r.choice("0123456789ABCDEF") for _ in range(r.randint(0, 6)))
    if r.random() < 0.2:
        ident = "TzL_" + r.choice(TAPES) + r.choice(["_", "", "x_"]) + "%02X" % n
    return ident, label


def make_settings(r):
    s = {}
    s["Collate"] = r.choice(["OFF", "ON"])
    s["Copies"] = str(r.choice([1, 1, 1, 2, 3, 4, 0, -1])) if r.random() < 0.97 else r.choice(["x", "", "99999"])
    s["Chain"] = r.choice(["OFF", "ON"])
    s["Brightness"] = str(r.randint(-60, 60)) if r.random() < 0.95 else r.choice(["100", "-100", "x"])
    s["Contrast"] = str(r.randint(-60, 60)) if r.random() < 0.95 else r.choice(["100", "-100", "x"])
    s["Halftone"] = r.choice(["ErrorDiffusion", "Binary", "Dither"]) if r.random() < 0.97 else "Other"
    s["NoCut"] = r.choice(["OFF", "ON"])
    s["TrimTape"] = r.choice(["OFF", "ON"])
    s["AutoTypeCut"] = r.choice(["OFF", "ON"])
    s["Mirror"] = r.choice(["OFF", "ON"])
    s["Resolution"] = r.choice(["180", "360", "720"])
    s["Margin"] = str(r.choice([0, 0, 2, 5, r.randint(0, 300), 254, 260, -5])) if r.random() < 0.97 else "x"
    return s


def make_paperinf(r, settings):
    tape = r.choice(TAPES) if r.random() < 0.97 else "tzBogus"
    w, h = pick_width(r), pick_height(r)
    lines = []
    for _ in range(r.randint(0, 2)):
        lines.append("%s:\t%d\t%d" % (r.choice(TAPES), pick_width(r), pick_height(r)))
    if r.random() < 0.2:
        ident, label = custom_media(r, tape)
        settings["Media"] = ident
        key = ident + "/" + label
    else:
        settings["Media"] = tape
        key = tape
    c = r.random()
    if c < 0.9:
        line = "%s:\t%d\t%d" % (key, w, h)
    elif c < 0.94:
        line = "%s:\t%d" % (key, w)
    elif c < 0.97:
        line = "%s: %d %d" % (key, w, h)
    else:
        line = ""
    lines.insert(r.randint(0, len(lines)), line)
    return "\n".join(lines) + ("\n" if r.random() < 0.9 else ""), w, h


def page_pixels(r, w, h):
    w = max(0, min(w, 300))
    h = max(0, min(h, 2000))
    kind = r.choice(["noise", "bars", "grad", "blank", "ends", "solid"])
    rows = []
    for y in range(h):
        if kind == "noise":
            row = r.randbytes(3 * w)
        elif kind == "bars":
            row = bytes((0 if ((x // 5 + y // 7) % 2) else 255) for x in range(w) for _ in range(3))
        elif kind == "grad":
            row = bytes(((x * 255 // max(w, 1)) + y) % 256 for x in range(w) for _ in range(3))
        elif kind == "blank":
            row = b"\xff" * (3 * w)
        elif kind == "solid":
            row = b"\x00" * (3 * w)
        else:
            inside = h // 4 < y < h - h // 5
            row = bytes(r.choice([0, 255, 128, 30]) for _ in range(3 * w)) if inside else b"\xff" * (3 * w)
        rows.append(row)
    return b"".join(rows)


def make_input(r, w, h):
    out = b""
    for _ in range(r.choice([0, 1, 1, 1, 2, 2, 3, 4])):
        c = r.random()
        if c < 0.9:
            head = b"P6\n%d %d\n255\n" % (r.randint(1, 200), r.randint(1, 200))
        elif c < 0.95:
            head = b"P6 # c\n#x\n 70 3 255\n"
        else:
            head = r.choice([b"P5\n1 1\n255\n", b"P6\n", b"P6\n" + b"9" * 80 + b" 1\n255\n", b"X"])
        px = page_pixels(r, w, h)
        c = r.random()
        if c < 0.8:
            pass
        elif c < 0.9:
            px = px[: r.randint(0, len(px))]
        else:
            px = px + r.randbytes(r.randint(1, 300))
        out += head + px
    if r.random() < 0.05:
        out = out[: r.randint(0, len(out))]
    return out


def make_job(seed):
    r = random.Random(seed)
    settings = make_settings(r)
    paperinf, w, h = make_paperinf(r, settings)
    rc = "[lw4100]\n"
    keys = list(settings)
    if r.random() < 0.05:
        r.shuffle(keys)
    for k in keys:
        if r.random() < 0.02:
            continue
        rc += "%s=%s\n" % (k, settings[k])
    data = make_input(r, w, h)
    argv_kind = r.random()
    return rc, paperinf, data, argv_kind, r.random()


def snapshot(dir_):
    try:
        return set(os.listdir(dir_))
    except FileNotFoundError:
        return set()


def run_one(binary, work, rc, paperinf, data, argv_kind, pick, spool, tag):
    d = os.path.join(work, tag)
    os.makedirs(os.path.join(d, "tmp"))
    rcp, pip, inp = os.path.join(d, "rc"), os.path.join(d, "pi"), os.path.join(d, "in")
    for p, b in ((rcp, rc.encode()), (pip, paperinf.encode()), (inp, data)):
        with open(p, "wb") as f:
            f.write(b)
    argv = ["labelfilter", "-P", "lw", "-pi", pip, "-rc", rcp, "-out", "cat"]
    out_file = None
    if argv_kind < 0.05:
        out_file = os.path.join(d, "outfile")
        argv[-1] = out_file
    elif argv_kind < 0.08:
        argv = argv + [inp, "x"]
    elif argv_kind < 0.10:
        argv = ["labelfilter", "-P", "lw", "-pi", pip, "-rc", os.path.join(d, "missing"), "-out", "cat"]
    elif argv_kind < 0.12:
        argv = argv[:5] + ["-bogus", "x"] + argv[7:]
    elif argv_kind < 0.14:
        argv = argv + ["-port", "SERIAL" if pick < 0.5 else "USB"]
    elif argv_kind < 0.15:
        argv = argv[:8]
    env = {k: v for k, v in os.environ.items() if k != "TMPDIR"}
    env["TMPDIR"] = os.path.join(d, "tmp")
    with open(inp, "rb") as stdin:
        p = subprocess.Popen(argv, executable=binary, stdin=stdin, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        stdout, stderr = p.communicate(timeout=120)
    result = {"status": p.returncode, "stdout": stdout, "stderr": stderr,
              "tmp": sorted(os.listdir(os.path.join(d, "tmp"))), "spool": spool_leftovers(spool, p.pid)}
    if out_file and os.path.exists(out_file):
        with open(out_file, "rb") as f:
            result["outfile"] = f.read()
    # Replay file names carry the wall clock; only their number is compared.
    result["tmp"] = len(result["tmp"])
    return result


def spool_leftovers(spool, pid):
    """The spool and trim files a run left, named without its process id; removed."""
    left = []
    for name in snapshot(spool):
        if name.endswith("_Trim_%d" % pid) or ("_%d_" % pid) in name:
            left.append(name.replace(str(pid), "PID"))
            os.unlink(os.path.join(spool, name))
    return sorted(left)


def compare(args, seed, work):
    rc, paperinf, data, argv_kind, pick = make_job(seed)
    results = []
    jobdir = os.path.join(work, str(seed))
    for binary in (args.old, args.new):
        # Both run in the same directory: paths show up in messages.
        results.append(run_one(binary, jobdir, rc, paperinf, data, argv_kind, pick, args.spool, "run"))
        shutil.rmtree(jobdir, ignore_errors=True)
    a, b = results
    diffs = [k for k in a if a[k] != b.get(k)] + [k for k in b if k not in a]
    return seed, diffs, a, b


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("count", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--spool", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "..", "build", "bench-release", "root", "var", "tmp"))
    args = ap.parse_args()
    os.makedirs(args.spool, exist_ok=True)
    os.makedirs(os.path.join(args.spool, "..", "..", "tmp"), exist_ok=True)
    work = tempfile.mkdtemp(prefix="compare_builds.")
    failed = 0
    done = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for seed, diffs, a, b in pool.map(lambda s: compare(args, s, work),
                                          range(args.seed, args.seed + args.count)):
            done += 1
            if diffs:
                failed += 1
                print("seed %d differs in %s" % (seed, ", ".join(diffs)))
                for k in diffs:
                    va, vb = a.get(k), b.get(k)
                    if isinstance(va, bytes) and isinstance(vb, bytes) and len(va) + len(vb) > 400:
                        at = next((i for i in range(min(len(va), len(vb))) if va[i] != vb[i]), min(len(va), len(vb)))
                        print("  %s: lengths %d/%d, first difference at %d" % (k, len(va), len(vb), at))
                    else:
                        print("  %s: old %r new %r" % (k, va, vb))
    shutil.rmtree(work, ignore_errors=True)
    print("%d jobs compared, %d differ" % (done, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
