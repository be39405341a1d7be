#!/usr/bin/python3
"""Times a job of many labels (one PDF, a label a page) from submission to
the first and to the last byte on the device, three ways:

  app        label-printer-app (Print-Job over IPP with ipptool, file: device)
  cups-ppd   a private CUPS scheduler's queue with the model's PPD and
             labelcupsfilter (lp, file: device)
  cups-dymo  the same scheduler's queue with CUPS's own DYMO label driver
             (lpadmin -m drv:///sample.drv/dymo.ppd), same PDF

  printer_app_bench.py --build DIR [--pages 100] [--runs 3]

DIR is a build made with a private root (-DLABEL_ROOT_PREFIX=DIR/root) where
label-printer-app, labelcupsfilter, labelfilter and model_data are built
(bench/printer_app_bench.sh does that). The model's files and labelfilter
go into that private root, the scheduler and the app get private ports,
sockets and directories; nothing of the machine's own printing is touched.

The last byte's time is the device file's modification time once the job
has ended; the first byte's is when the file is first seen to grow, polled
every half millisecond.
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MODEL = "lw4100dx"
TAPE = (9.88, 49.82)  # the 12 mm tape's page in millimetres (70 dots x 353 lines)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_pdf(path, pages):
    import cairo
    mm = 72 / 25.4
    surface = cairo.PDFSurface(path, TAPE[0] * mm, TAPE[1] * mm)
    c = cairo.Context(surface)
    for n in range(pages):
        c.select_font_face("Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        c.set_font_size(9)
        c.save()
        c.translate(7 * mm, 3 * mm)
        c.rotate(1.5708)
        c.move_to(0, 0)
        c.show_text("LABEL %03d" % (n + 1))
        c.restore()
        for i in range(12):
            c.rectangle(1 * mm, (28 + i * 1.6) * mm, (2 + (i * 7 + n) % 6) * mm * 0.5, 0.6 * mm)
        c.fill()
        c.show_page()
    surface.finish()


def wait_file_grows(path, before, deadline, job_done):
    polls = 0
    while time.time() < deadline:
        try:
            if os.stat(path).st_size > before:
                return time.time_ns()
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
        # A job that ended (or stopped) without a byte is a failure, not a wait.
        polls += 1
        if polls % 200 == 0 and job_done():
            # The job may have written everything since the last look.
            if os.path.exists(path) and os.stat(path).st_size > before:
                return time.time_ns()
            break
    raise RuntimeError("nothing arrived on " + path)


def measure(device, submit, job_done, timeout=600):
    """Submits (a callable that starts the submission and returns a Popen or
    None), and gives (first byte, last byte) in seconds after submission."""
    # CUPS's file: device truncates, PAPPL's appends: every job starts on
    # an empty file.
    open(device, "wb").close()
    before = 0
    t0 = time.time_ns()
    process = submit()
    first = wait_file_grows(device, before, time.time() + timeout, job_done)
    deadline = time.time() + timeout
    while not job_done():
        if time.time() > deadline:
            raise RuntimeError("the job did not end")
        time.sleep(0.02)
    if process is not None:
        process.wait()
    last = os.stat(device).st_mtime_ns
    return (first - t0) / 1e9, (last - t0) / 1e9, os.stat(device).st_size - before


class App:
    def __init__(self, build, work):
        self.program = os.path.join(build, "printerapp", "label-printer-app")
        self.dir = os.path.join(work, "app")
        os.makedirs(os.path.join(self.dir, "tmp"))
        os.makedirs(os.path.join(self.dir, "spool"))
        self.name = "lpabench%d" % os.getpid()
        self.env = dict(os.environ, TMPDIR=os.path.join(self.dir, "tmp"), HOME=self.dir)
        self.env.pop("CUPS_SERVER", None)
        self.port = free_port()
        self.device = os.path.join(self.dir, "device")
        open(self.device, "wb").close()
        self.server = subprocess.Popen(
            [self.name, "server", "-o", "server-port=%d" % self.port, "-o", "auth-service=none",
             "-o", "state-file=" + os.path.join(self.dir, "state"),
             "-o", "spool-directory=" + os.path.join(self.dir, "spool"),
             "-o", "log-file=" + os.path.join(self.dir, "log"), "-o", "log-level=warn"],
            executable=self.program, env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            out = self.run("status").stdout
            if out and "not running" not in out:
                break
            time.sleep(0.1)
        r = self.run("add", "-d", "tape", "-m", MODEL, "-v", "file://" + self.device)
        if r.returncode != 0:
            raise RuntimeError("add: " + r.stdout + r.stderr)
        self.uri = "ipp://localhost:%d/ipp/print/tape" % self.port

    def run(self, *args):
        return subprocess.run([self.name] + list(args), executable=self.program, env=self.env,
                              capture_output=True, text=True)

    def idle(self):
        r = subprocess.run(["ipptool", "-tv", self.uri, "get-printer-attributes.test"], capture_output=True, text=True)
        return "printer-state (enum) = idle" in r.stdout

    def job(self, pdf):
        def submit():
            return subprocess.Popen(["ipptool", "-f", pdf, self.uri, "print-job.test"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return measure(self.device, submit, self.idle_after_job)

    def idle_after_job(self):
        # Printing ends with the device file's last sheet ending the job.
        with open(self.device, "rb") as f:
            f.seek(0, 2)
            if f.tell() == 0:
                return False
            f.seek(-1, 2)
            if f.read(1) != b"\x1a":
                return False
        return self.idle()

    def stop(self):
        self.server.send_signal(signal.SIGTERM)
        try:
            self.server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Cups:
    def __init__(self, build, work):
        self.base = os.path.join(work, "cups")
        self.root = os.path.join(self.base, "root")
        for sub in ("spool", "cache", "state", "log", "tmp", "home", "bin/filter", "root/ppd"):
            os.makedirs(os.path.join(self.base, sub))
        for d in (work, self.base, self.root, os.path.join(self.root, "ppd"), os.path.join(self.base, "bin"),
                  os.path.join(self.base, "bin/filter")):
            os.chmod(d, 0o755)
        os.chmod(os.path.join(self.base, "tmp"), 0o1777)
        # The system's filters, backends and helpers, and our filter.
        for sub in ("backend", "daemon", "notifier"):
            os.symlink("/usr/lib/cups/" + sub, os.path.join(self.base, "bin", sub))
        for name in os.listdir("/usr/lib/cups/filter"):
            os.symlink("/usr/lib/cups/filter/" + name, os.path.join(self.base, "bin/filter", name))
        shutil.copy(os.path.join(build, "cupsfilter", "labelcupsfilter"), os.path.join(self.base, "bin/filter"))
        self.install_model(build)
        self.socket = os.path.join(self.base, "cups.sock")
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write("Listen %s\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" % self.socket)
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            f.write("ServerRoot %s\nServerBin %s/bin\nRequestRoot %s/spool\nCacheDir %s/cache\nStateDir %s/state\n"
                    "TempDir %s/tmp\nErrorLog %s/log/error_log\nAccessLog %s/log/access_log\n"
                    "PageLog %s/log/page_log\nFileDevice Yes\n"
                    % ((self.root,) + (self.base,) * 8))
        # Debian's AppArmor profile is attached to /usr/sbin/cupsd; a copy
        # runs with the private paths.
        shutil.copy("/usr/sbin/cupsd", os.path.join(self.base, "cupsd"))
        self.env = dict(os.environ, CUPS_SERVER=self.socket, CUPS_SERVERROOT=self.root,
                        HOME=os.path.join(self.base, "home"))
        self.daemon = subprocess.Popen(
            [os.path.join(self.base, "cupsd"), "-f", "-c", os.path.join(self.root, "cupsd.conf"),
             "-s", os.path.join(self.root, "cups-files.conf")], env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(300):
            if self.client("lpstat", "-r").stdout == "scheduler is running\n":
                break
            time.sleep(0.02)
        self.devices = {}

    def install_model(self, build):
        data = os.path.join(build, "models", "data")
        vantrel = os.path.join(build, "root", "opt", "vantrel")
        inf = os.path.join(vantrel, MODEL, "bin", "inf")
        os.makedirs(inf, exist_ok=True)
        for name in os.listdir(os.path.join(data, MODEL, "inf")):
            shutil.copy(os.path.join(data, MODEL, "inf", name), inf)
            os.chmod(os.path.join(inf, name), 0o644)
        os.makedirs(os.path.join(vantrel, "bin"), exist_ok=True)
        shutil.copy(os.path.join(build, "filter", "labelfilter"), os.path.join(vantrel, "bin", "labelfilter"))
        for d in (os.path.join(build, "root", "var", "tmp"), os.path.join(build, "root", "tmp")):
            os.makedirs(d, exist_ok=True)
            os.chmod(d, 0o1777)
        # The user CUPS runs filters as passes through the private root.
        d = inf
        while d != "/" and d.startswith(os.path.abspath(build)):
            os.chmod(d, 0o755)
            d = os.path.dirname(d)
        d = os.path.abspath(build)
        while d != "/":
            mode = os.stat(d).st_mode
            if mode & 0o011 != 0o011:
                os.chmod(d, (mode & 0o7777) | 0o011)
            d = os.path.dirname(d)
        self.ppd = os.path.join(data, "ppd", MODEL + ".ppd")

    def client(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True)

    def add_queue(self, name, *model):
        device = os.path.join(self.base, "device-" + name)
        open(device, "wb").close()
        os.chmod(device, 0o666)
        r = self.client("lpadmin", "-p", name, "-E", "-v", "file://" + device, *model)
        if r.returncode != 0:
            raise RuntimeError("lpadmin: " + r.stdout + r.stderr)
        self.devices[name] = device

    def job(self, queue, pdf):
        def submit():
            r = self.client("lp", "-d", queue, pdf)
            if r.returncode != 0:
                raise RuntimeError("lp: " + r.stdout + r.stderr)
            return None

        def done():
            if "disabled" in self.client("lpstat", "-p", queue).stdout:
                raise RuntimeError("queue %s stopped:\n%s" % (queue, self.log()))
            return self.client("lpstat", "-o", queue).stdout.strip() == ""

        try:
            return measure(self.devices[queue], submit, done)
        except RuntimeError as error:
            raise RuntimeError("%s\n%s" % (error, self.log()))

    def log(self):
        with open(os.path.join(self.base, "log", "error_log"), errors="replace") as f:
            return "".join(f.readlines()[-20:])

    def stop(self):
        self.daemon.send_signal(signal.SIGTERM)
        try:
            self.daemon.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--pages", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="printer-app-bench.")
    os.chmod(work, 0o755)
    pdf = os.path.join(work, "labels.pdf")
    make_pdf(pdf, args.pages)
    os.chmod(pdf, 0o644)
    print("%d labels, one PDF of %d bytes (%.2f x %.2f mm pages), %d runs each, median [min..max]"
          % (args.pages, os.path.getsize(pdf), TAPE[0], TAPE[1], args.runs))
    print("%-10s %24s %24s %12s" % ("path", "first byte (s)", "last byte (s)", "bytes"))
    app = cups = None
    try:
        app = App(build, work)
        cups = Cups(build, work)
        cups.add_queue("ppd", "-P", cups.ppd)
        cups.add_queue("dymo", "-m", "drv:///sample.drv/dymo.ppd")
        paths = [("app", lambda: app.job(pdf)), ("cups-ppd", lambda: cups.job("ppd", pdf)),
                 ("cups-dymo", lambda: cups.job("dymo", pdf))]
        for name, run in paths:
            results = [run() for _ in range(args.runs)]
            first = [r[0] for r in results]
            last = [r[1] for r in results]
            print("%-10s %8.3f [%6.3f..%6.3f] %8.3f [%6.3f..%6.3f] %12d"
                  % (name, statistics.median(first), min(first), max(first), statistics.median(last), min(last),
                     max(last), results[-1][2]))
            sys.stdout.flush()
    finally:
        if app:
            app.stop()
        if cups:
            cups.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
