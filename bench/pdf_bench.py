#!/usr/bin/python3
"""Figures of the PDF paths, each the median [min..max] of --runs runs, the
paths of a figure taken in turn run by run so that the machine's load falls
on all of them alike:

  1  one label (a 12 mm label's page) through a private CUPS scheduler, lp to
     the last byte on the queue's file: device: a pass-through queue (the
     scheduler's own cost, see FLOOR_PPD), the model's PPD queue
     (labelcupsfilter) and CUPS's DYMO driver (drv:///sample.drv/dymo.ppd);
     ratios ours/pass-through and dymo/ours
  2  100 labels through the same scheduler, ours against DYMO, and the
     filters run alone: labelcupsfilter on the PDF (what the PPD queue runs)
     and, for queues set up with an earlier PPD, cups-filters' pdftopdf and
     labelcupsfilter on its output
  3  label-printer-app: 100 labels, Print-Job to the first and the last byte,
     on the bench's cairo labels and on 100 text labels made by
     labelprint --pdf
  4  the LPRng input filter on one label, run as lpd runs it (the job on
     standard input, -P<queue>): today's labelif, where labelplace draws the
     PDF with Poppler, against the earlier labelif that has Ghostscript draw
     it and labelplace place Ghostscript's PGM
  5  peak memory: labelcupsfilter run as CUPS runs it on 1 and on 10000
     labels (the largest peak resident set of the filter and of each child
     it waited for, as /usr/bin/time gets it from wait4, and each process's
     sampled VmHWM), and label-printer-app's VmHWM after its first job, a
     fresh app for each: 1 label against 1000 labels

  pdf_bench.py --build DIR [--runs 5] [--pages 100] [--big 10000]

DIR is a build with a private root where label-printer-app, labelcupsfilter,
labelfilter, labelplace, labelprint and model_data are built (bench/pdf_bench.sh does
that). Nothing of the machine's own printing is touched.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The source tree stays as it is: no __pycache__ beside the scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import printer_app_bench as pab  # noqa: E402

# The LPRng input filter before labelplace drew PDFs itself.
OLD_LABELIF = "9de57c1:models/lprng/labelif.in"

# The scheduler's floor. CUPS 2.4.2 writes nothing to a file: device for a
# job without filters (a -m raw queue, or lp -o raw): the job "completes"
# without a byte. So the floor is a queue whose one filter is CUPS's own
# pass-through, gziptoany.
FLOOR_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FLOOR.PPD"
*Manufacturer: "Bench"
*Product: "(Floor)"
*ModelName: "Floor"
*ShortNickName: "Floor"
*NickName: "Floor pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*cupsFilter2: "application/pdf application/vnd.cups-raw 0 gziptoany"
"""


def spread(values):
    return "%7.3f [%6.3f..%6.3f]" % (statistics.median(values), min(values), max(values))


def mib(values_kib):
    return "%7.1f [%6.1f..%6.1f]" % tuple(v / 1024 for v in (statistics.median(values_kib), min(values_kib),
                                                              max(values_kib)))


def in_turn(paths, runs):
    """Runs every path once per round; gives each path's results."""
    results = {name: [] for name, _ in paths}
    for _ in range(runs):
        for name, run in paths:
            results[name].append(run())
    return results


def print_row(name, values, note=""):
    print("  %-30s %s s%s" % (name, spread(values), note))
    sys.stdout.flush()


def cups_figures(cups, one, many, runs, pages):
    last = lambda queue, pdf: (lambda: cups.job(queue, pdf)[1])  # noqa: E731
    print("1  one label, lp to the last byte on the device (CUPS, private scheduler)")
    r = in_turn([("pass-through", last("floor", one)), ("ppd", last("ppd", one)), ("dymo", last("dymo", one))],
                runs)
    for name in ("pass-through", "ppd", "dymo"):
        print_row(name, r[name])
    floor, ours, dymo = (statistics.median(r[n]) for n in ("pass-through", "ppd", "dymo"))
    print("  ours/pass-through %.2f (target <= 2), dymo/ours %.2f" % (ours / floor, dymo / ours))
    print("2  %d labels, lp to the last byte on the device (CUPS)" % pages)
    r = in_turn([("ppd", last("ppd", many)), ("dymo", last("dymo", many))], runs)
    for name in ("ppd", "dymo"):
        print_row(name, r[name])
    ours, dymo = statistics.median(r["ppd"]), statistics.median(r["dymo"])
    print("  dymo/ours %.2f (target >= 4)" % (dymo / ours))
    filter_parts(cups, many, runs)


def timed_filter(program, cups, pdf, out):
    """A CUPS filter run alone as the scheduler runs it, in seconds."""
    env = dict(os.environ, PPD=cups.ppd, PRINTER="tape", TMPDIR=os.path.join(cups.base, "tmp"))
    with open(out, "wb") as sink:
        t0 = time.perf_counter()
        r = subprocess.run([program, "1", "bench", "label", "1", "", pdf], stdin=subprocess.DEVNULL, stdout=sink,
                           stderr=subprocess.PIPE, env=env)
        elapsed = time.perf_counter() - t0
    if r.returncode != 0 or os.path.getsize(out) == 0:
        raise RuntimeError("%s failed (%d): %s" % (program, r.returncode, r.stderr.decode(errors="replace")))
    return elapsed


def filter_parts(cups, many, runs):
    """The filters one by one: the PPD hands a PDF straight to
    labelcupsfilter (its cost, 0, is below pdftopdf's 66); a queue set up
    with an earlier PPD (100) still runs pdftopdf first, and labelcupsfilter
    then draws its output (each page there a form in a transparency group)."""
    print("  the filters run alone on the %s:" % os.path.basename(many))
    pdftopdf = os.path.join(cups.base, "bin", "filter", "pdftopdf")
    ours = os.path.join(cups.base, "bin", "filter", "labelcupsfilter")
    prepared = many + ".pdftopdf"
    r = in_turn([("pdftopdf", lambda: timed_filter(pdftopdf, cups, many, prepared)),
                 ("labelcupsfilter after it", lambda: timed_filter(ours, cups, prepared, prepared + ".out")),
                 ("labelcupsfilter alone", lambda: timed_filter(ours, cups, many, many + ".out"))], runs)
    for name in ("pdftopdf", "labelcupsfilter after it", "labelcupsfilter alone"):
        print_row(name, r[name])


def app_figure(build, work, many, runs, pages):
    print("3  label-printer-app, %d labels, Print-Job to the first and the last byte" % pages)
    app = pab.App(build, os.path.join(work, "app-times"))
    try:
        results = [app.job(many) for _ in range(runs)]
    finally:
        app.stop()
    print_row("first byte", [r[0] for r in results], " (target <= 0.05)")
    print_row("last byte", [r[1] for r in results])


def labelprint_pdf(build, path, pages):
    """Text labels as a user makes them: labelprint --pdf, a label of two
    lines for each line of its --from file."""
    lines = os.path.join(os.path.dirname(path), "labelprint-lines.txt")
    with open(lines, "w") as f:
        for n in range(pages):
            f.write("PORT %03d\\nrack %d shelf %d\n" % (n + 1, n // 12 + 1, n % 12 + 1))
    subprocess.run([os.path.join(build, "labelprint", "labelprint"), "--tape", "tzS12mm", "--from", lines, "--pdf",
                    path], check=True, stdout=subprocess.DEVNULL)
    os.chmod(path, 0o644)


def app_text_figure(build, work, runs, pages):
    pdf = os.path.join(work, "text%d.pdf" % pages)
    labelprint_pdf(build, pdf, pages)
    print("3b label-printer-app, %d text labels made by labelprint --pdf, Print-Job to the last byte" % pages)
    app = pab.App(build, os.path.join(work, "app-text"))
    try:
        results = [app.job(pdf) for _ in range(runs)]
    finally:
        app.stop()
    print_row("first byte", [r[0] for r in results])
    print_row("last byte", [r[1] for r in results], " (target <= 0.15)")


def instantiate(template_now, generated, template_old):
    """Fills the earlier template with the values today's generated script
    got: a line of today's template with a placeholder gives its value."""
    values = {}
    for pattern, line in zip(template_now.splitlines(), generated.splitlines()):
        names = re.findall(r"@([A-Z_]+)@", pattern)
        if not names:
            continue
        regex = re.escape(pattern)
        for name in names:
            regex = regex.replace(re.escape("@%s@" % name), "(.*?)", 1)
        match = re.fullmatch(regex, line)
        if match is None:
            raise RuntimeError("the generated labelif does not follow its template at: " + pattern)
        values.update(zip(names, match.groups()))
    for name in set(re.findall(r"@([A-Z_]+)@", template_old)):
        if name not in values:
            raise RuntimeError("no value for @%s@" % name)
        template_old = template_old.replace("@%s@" % name, values[name])
    return template_old


def labelif_scripts(build, work):
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    new = os.path.join(build, "models", "data", pab.MODEL, "lpd", "labelif_" + pab.MODEL)
    with open(os.path.join(top, "models", "lprng", "labelif.in")) as f:
        template_now = f.read()
    with open(new) as f:
        generated = f.read()
    template_old = subprocess.run(["git", "-C", top, "show", OLD_LABELIF], check=True, capture_output=True,
                                  text=True).stdout
    old = os.path.join(work, "labelif_old_" + pab.MODEL)
    with open(old, "w") as f:
        f.write(instantiate(template_now, generated, template_old))
    os.chmod(old, 0o755)
    vantrel_bin = os.path.join(build, "root", "opt", "vantrel", "bin")
    shutil.copy(os.path.join(build, "cupsfilter", "labelplace"), os.path.join(vantrel_bin, "labelplace"))
    return new, old


def run_labelif(script, pdf, work, out):
    tmp = os.path.join(work, "lpd-tmp")
    os.makedirs(tmp, exist_ok=True)
    env = dict(os.environ, TMPDIR=tmp)
    # The arguments LPRng gives an "if" filter.
    args = [script, "-Apr@localhost+1", "-Ff", "-Hlocalhost", "-Jlabel.pdf", "-Lbench", "-nbench",
            "-P" + pab.MODEL, "-Q" + pab.MODEL, "-d" + tmp]
    with open(pdf, "rb") as job, open(out, "wb") as device:
        t0 = time.perf_counter()
        r = subprocess.run(args, stdin=job, stdout=device, stderr=subprocess.PIPE, env=env)
        elapsed = time.perf_counter() - t0
    if r.returncode != 0 or os.path.getsize(out) == 0:
        raise RuntimeError("%s failed (%d): %s" % (script, r.returncode, r.stderr.decode(errors="replace")))
    return elapsed


def labelif_figure(build, work, one, runs):
    print("4  LPRng input filter, one label, job on stdin to the last byte on stdout")
    new, old = labelif_scripts(build, work)
    outs = {"poppler": os.path.join(work, "lpd-new.out"), "ghostscript": os.path.join(work, "lpd-old.out")}
    r = in_turn([("poppler", lambda: run_labelif(new, one, work, outs["poppler"])),
                 ("ghostscript", lambda: run_labelif(old, one, work, outs["ghostscript"]))], runs)
    print_row("labelif (Poppler)", r["poppler"])
    print_row("labelif 9de57c1 (Ghostscript)", r["ghostscript"])
    with open(outs["poppler"], "rb") as a, open(outs["ghostscript"], "rb") as b:
        same = a.read() == b.read()
    print("  old/new %.2f (target >= 3); the two print %s bytes"
          % (statistics.median(r["ghostscript"]) / statistics.median(r["poppler"]),
             "the same" if same else "different"))


class TreeSampler:
    """Polls the VmHWM of a process's descendants while they run (a
    high-water mark, so a sample misses only the last poll interval): the
    filter, its forked renderer and labelfilter apart, which ru_maxrss, one
    maximum over them all, does not tell."""

    def __init__(self, root):
        import threading
        self.root = root
        self.peaks = {}  # pid: (role, kib)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.loop)
        self.thread.start()

    def descendants(self):
        """{pid: (parent, name)} of the processes under the root."""
        processes = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        head, tail = f.read().rsplit(")", 1)
                    processes[int(entry)] = (int(tail.split()[1]), head.split("(", 1)[1])
                except (OSError, IndexError, ValueError):
                    pass
        tree, grew = {self.root}, True
        while grew:
            more = {pid for pid, (parent, _) in processes.items() if parent in tree and pid not in tree}
            tree |= more
            grew = bool(more)
        return {pid: processes[pid] for pid in tree - {self.root} if pid in processes}

    def loop(self):
        while not self.stop.is_set():
            tree = self.descendants()
            for pid, (parent, name) in tree.items():
                try:
                    with open("/proc/%d/status" % pid) as f:
                        kib = int(next(line for line in f if line.startswith("VmHWM:")).split()[1])
                except (OSError, StopIteration, ValueError):
                    continue
                role = name
                if name == "labelcupsfilter":
                    role = "renderer" if tree.get(parent, (0, ""))[1] == name else "filter"
                if kib > self.peaks.get(pid, ("", 0))[1]:
                    self.peaks[pid] = (role, kib)
            time.sleep(0.005)

    def finish(self):
        self.stop.set()
        self.thread.join()
        by_role = {}
        for role, kib in self.peaks.values():
            by_role[role] = max(by_role.get(role, 0), kib)
        return by_role


def filter_peak_kib(build, cups, pdf, work):
    """labelcupsfilter as CUPS starts it, under /usr/bin/time: the largest
    peak resident set of the filter and of the children it waited for (the
    ru_maxrss of wait4; the Python process here would lend it its own size,
    as a child's figure includes what it had before exec), and the sampled
    peak of each process."""
    tmp = os.path.join(work, "filter-tmp")
    os.makedirs(tmp, exist_ok=True)
    env = dict(os.environ, PPD=cups.ppd, PRINTER="tape", TMPDIR=tmp)
    program = os.path.join(build, "cupsfilter", "labelcupsfilter")
    peak = os.path.join(work, "filter.maxrss")
    with open(os.path.join(work, "filter.out"), "wb") as out, open(os.path.join(work, "filter.err"), "wb") as err:
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak, program, "1", "bench", "label", "1", "",
                                    pdf], stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        sampler = TreeSampler(process.pid)
        process.wait()
        sampled = sampler.finish()
    if process.returncode != 0 or os.path.getsize(os.path.join(work, "filter.out")) == 0:
        with open(os.path.join(work, "filter.err"), errors="replace") as f:
            raise RuntimeError("labelcupsfilter failed (%d): %s" % (process.returncode, f.read()))
    with open(peak) as f:
        return int(f.read().split()[-1]), sampled


def app_hwm_kib(build, work, pdf, tag):
    """A fresh label-printer-app's VmHWM after one job."""
    app = pab.App(build, os.path.join(work, tag))
    try:
        app.job(pdf)
        with open("/proc/%d/status" % app.server.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    finally:
        app.stop()
        shutil.rmtree(os.path.join(work, tag), ignore_errors=True)
    raise RuntimeError("no VmHWM for the app")


def print_memory(what, small, large, big_pages):
    difference = (statistics.median(large) - statistics.median(small)) / 1024
    print("  %-30s 1: %s  %d: %s  difference %+.2f MiB (target within 2)"
          % (what, mib(small), big_pages, mib(large), difference))


def memory_figure(build, work, cups, one, big, runs, big_pages):
    print("5  peak resident memory (MiB), 1 label against %d labels" % big_pages)
    count = iter(range(10 ** 6))
    r = in_turn([("filter 1", lambda: filter_peak_kib(build, cups, one, work)),
                 ("filter big", lambda: filter_peak_kib(build, cups, big, work)),
                 ("app 1", lambda: app_hwm_kib(build, work, one, "app-mem%d" % next(count))),
                 ("app big", lambda: app_hwm_kib(build, work, big, "app-mem%d" % next(count)))], runs)
    print_memory("labelcupsfilter ru_maxrss", [x[0] for x in r["filter 1"]], [x[0] for x in r["filter big"]],
                 big_pages)
    roles = sorted(set(role for x in r["filter 1"] + r["filter big"] for role in x[1]))
    for role in roles:
        small = [x[1][role] for x in r["filter 1"] if role in x[1]]
        large = [x[1][role] for x in r["filter big"] if role in x[1]]
        if small and large:
            print_memory("  sampled VmHWM, " + role, small, large, big_pages)
    total = lambda runs: [sum(x[1].values()) for x in runs]  # noqa: E731
    print_memory("  sampled VmHWM, their sum", total(r["filter 1"]), total(r["filter big"]), big_pages)
    print_memory("label-printer-app VmHWM", r["app 1"], r["app big"], big_pages)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pages", type=int, default=100)
    parser.add_argument("--big", type=int, default=10000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="pdf-bench.")
    os.chmod(work, 0o755)
    pdfs = {}
    for pages in (1, args.pages, args.big):
        pdfs[pages] = os.path.join(work, "labels%d.pdf" % pages)
        pab.make_pdf(pdfs[pages], pages)
        os.chmod(pdfs[pages], 0o644)
    one, many, big = pdfs[1], pdfs[args.pages], pdfs[args.big]
    print("label PDFs of %.2f x %.2f mm pages (model %s); %d runs each, median [min..max]"
          % (pab.TAPE[0], pab.TAPE[1], pab.MODEL, args.runs))
    cups = None
    try:
        cups = pab.Cups(build, work)
        floor = os.path.join(work, "floor.ppd")
        with open(floor, "w") as f:
            f.write(FLOOR_PPD)
        os.chmod(floor, 0o644)
        cups.add_queue("floor", "-P", floor)
        cups.add_queue("ppd", "-P", cups.ppd)
        cups.add_queue("dymo", "-m", "drv:///sample.drv/dymo.ppd")
        cups_figures(cups, one, many, args.runs, args.pages)
        app_figure(build, work, many, args.runs, args.pages)
        app_text_figure(build, work, args.runs, args.pages)
        labelif_figure(build, work, one, args.runs)
        memory_figure(build, work, cups, one, big, args.runs, args.big)
    finally:
        if cups:
            cups.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
