#!/usr/bin/python3
"""One label-printer-app server with many printers under many clients: the
throughput, the server's peak memory and its peak thread count, and a check
that every job printed once.

  printer_app_load_bench.py --build DIR [--printers 16] [--clients 8] [--jobs 100]

DIR is a build where label-printer-app is built (bench/printer_app_load_bench.sh
does that). Each printer writes to a file: device of its own; each client is
one ipptool process sending its jobs back to back (a small PNG label each),
printer after printer in turn. The server gets a private port, state, spool
and temporary folder; nothing of the machine's own printing is touched.

The time runs from the first client's start until every device holds all
its jobs' sheets. Memory is the server's VmHWM; threads are sampled every
10 ms from /proc.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

MODEL = "lw4100dx"
LABEL_PS = ("/Helvetica findfont 40 scalefont setfont 6 14 moveto (A12) show\n"
            "3 setlinewidth 2 2 moveto 140 30 lineto stroke showpage\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sheets_and_job_ends(path):
    """The whole sheets of a device file and how many of them end a job."""
    with open(path, "rb") as f:
        data = f.read()
    at = sheets = ends = 0
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if size == 0 or at + size > len(data):
            break
        at += size
        sheets += 1
        ends += data[at - 1] == 0x1A
    return sheets, ends


def status_field(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


class Server:
    def __init__(self, program, work, printers):
        self.program = program
        self.dir = work
        os.makedirs(os.path.join(work, "tmp"))
        os.makedirs(os.path.join(work, "spool"))
        self.name = "lpaload%d" % os.getpid()
        self.env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"), HOME=work)
        self.env.pop("CUPS_SERVER", None)
        self.port = free_port()
        self.process = subprocess.Popen(
            [self.name, "server", "-o", "server-port=%d" % self.port, "-o", "auth-service=none",
             "-o", "state-file=" + os.path.join(work, "state"),
             "-o", "spool-directory=" + os.path.join(work, "spool"),
             "-o", "log-file=" + os.path.join(work, "log"), "-o", "log-level=info"],
            executable=program, env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            out = self.run("status").stdout
            if out and "not running" not in out:
                break
            time.sleep(0.1)
        self.devices = []
        for p in range(printers):
            device = os.path.join(work, "device%d" % p)
            open(device, "wb").close()
            r = self.run("add", "-d", "p%d" % p, "-m", MODEL, "-v", "file://" + device)
            if r.returncode != 0:
                raise RuntimeError("add: " + r.stdout + r.stderr)
            self.devices.append(device)

    def run(self, *args):
        return subprocess.run([self.name] + list(args), executable=self.program, env=self.env,
                              capture_output=True, text=True)

    def uri(self, printer):
        return "ipp://localhost:%d/ipp/print/p%d" % (self.port, printer)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def client_test_file(path, server, first_printer, printers, jobs):
    """An ipptool file of `jobs` Print-Jobs, one printer after another."""
    with open(path, "w") as f:
        for j in range(jobs):
            uri = server.uri((first_printer + j) % printers)
            f.write("{\nOPERATION Print-Job\nGROUP operation-attributes-tag\n"
                    "ATTR charset attributes-charset utf-8\n"
                    "ATTR naturalLanguage attributes-natural-language en\n"
                    "ATTR uri printer-uri %s\nATTR name requesting-user-name bench\n"
                    "ATTR mimeMediaType document-format image/png\nFILE $filename\n"
                    "STATUS successful-ok\n}\n" % uri)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--printers", type=int, default=16)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--jobs", type=int, default=100, help="jobs each client sends")
    args = parser.parse_args()
    program = os.path.join(args.build, "printerapp", "label-printer-app")
    with tempfile.TemporaryDirectory(prefix="lpaload.") as work:
        png = os.path.join(work, "label.png")
        with open(os.path.join(work, "label.ps"), "w") as f:
            f.write(LABEL_PS)
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r180", "-g354x85",
                        "-sOutputFile=" + png, os.path.join(work, "label.ps")], check=True)
        server = Server(program, os.path.join(work, "app"), args.printers)
        expected = [0] * args.printers
        tests = []
        for c in range(args.clients):
            first = (c * args.printers) // args.clients
            path = os.path.join(work, "client%d.test" % c)
            client_test_file(path, server, first, args.printers, args.jobs)
            tests.append(path)
            for j in range(args.jobs):
                expected[(first + j) % args.printers] += 1
        peak_threads = [0]
        sampling = [True]

        def sample():
            while sampling[0]:
                peak_threads[0] = max(peak_threads[0], status_field(server.process.pid, "Threads"))
                time.sleep(0.01)

        sampler = threading.Thread(target=sample)
        sampler.start()
        start = time.monotonic()
        clients = [subprocess.Popen(["ipptool", "-f", png, "-T", "30", server.uri(0), t],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for t in tests]
        failed = sum(1 for c in clients if c.wait() != 0)
        sent = time.monotonic() - start
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline:
            if all(sheets_and_job_ends(d)[1] >= n for d, n in zip(server.devices, expected)):
                break
            time.sleep(0.01)
        elapsed = time.monotonic() - start
        sampling[0] = False
        sampler.join()
        peak_kib = status_field(server.process.pid, "VmHWM")
        counts = [sheets_and_job_ends(d) for d in server.devices]
        with open(os.path.join(server.dir, "log"), errors="replace") as f:
            starts = f.read().count("] Starting print job.")
        server.stop()
    total = args.clients * args.jobs
    printed = sum(ends for _, ends in counts)
    once = all(sheets == ends == n for (sheets, ends), n in zip(counts, expected))
    print("%d printers, %d clients x %d jobs (a 50 x 12 mm PNG label each)" % (args.printers, args.clients, args.jobs))
    print("  clients that failed a request: %d" % failed)
    print("  jobs printed: %d of %d; every device holds exactly its jobs' sheets: %s; job starts logged: %d"
          % (printed, total, "yes" if once else "NO", starts))
    print("  all sent after %.2f s, all printed after %.2f s: %.0f jobs/s" % (sent, elapsed, total / elapsed))
    print("  server peak memory (VmHWM): %.1f MiB; peak threads: %d" % (peak_kib / 1024.0, peak_threads[0]))
    return 0 if once and failed == 0 and starts == total else 1


if __name__ == "__main__":
    sys.exit(main())
