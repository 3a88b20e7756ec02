#!/usr/bin/python3
"""10,000 mails to aiosmtpd: the worker's SmtpClient beside Python's smtplib.

    bench/smtp_client_bench.py <build>/bench/smtp_client_bench [mails] [rounds]

Both clients send the same text mail (the same header lines and body) on one connection, one
MAIL, RCPT and DATA per mail, to one aiosmtpd server in a process of its own whose handler
only accepts. The two clients alternate for the rounds (5 by default); each reports its own
wall time and CPU time of the sending, so the figures leave out process starts. Printed: mails
per second and CPU microseconds per mail of each, min / median / max, and the ratio of the
medians.
"""
import os
import socket
import statistics
import subprocess
import sys
import time

SERVER = r'''
import asyncio, sys, time
from aiosmtpd.controller import Controller
class Accept:
    async def handle_DATA(self, server, session, envelope):
        return "250 OK"
c = Controller(Accept(), hostname="127.0.0.1", port=int(sys.argv[1]))
c.start()
print("ready", flush=True)
while True:
    time.sleep(3600)
'''

CLIENT = r'''
import resource, smtplib, sys, time
host, port, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
message = open(sys.argv[4], "rb").read()
def cpu():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime
c0, t0 = cpu(), time.monotonic()
s = smtplib.SMTP(host, port)
for _ in range(count):
    s.sendmail("bench@example.org", ["sink@example.org"], message)
s.quit()
print("wall=%.6f cpu=%.6f" % (time.monotonic() - t0, cpu() - c0))
'''


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def parse(out):
    fields = dict(part.split("=") for part in out.split())
    return float(fields["wall"]), float(fields["cpu"])


def main():
    ours = sys.argv[1]
    mails = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    port = free_port()
    server = subprocess.Popen(["/usr/bin/python3", "-c", SERVER, str(port)], stdout=subprocess.PIPE)
    server.stdout.readline()
    # The same mail as our client sends: its header lines (with a Date) and its body in CR LF.
    text = subprocess.run([ours, "--message"], capture_output=True, check=True).stdout.decode()
    subject, body = text.split("\n", 1)
    message = ("Date: Mon, 5 Jan 2026 09:03:07 +0100\r\nTo: sink@example.org\r\nFrom: bench@example.org\r\n"
               + subject + "\r\nMIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n\r\n"
               + body.replace("\n", "\r\n"))
    path = "/tmp/tidora-smtp-bench-%d.eml" % os.getpid()
    with open(path, "wb") as f:
        f.write(message.encode())
    results = {"ours": [], "smtplib": []}
    try:
        for _ in range(rounds):
            out = subprocess.run([ours, "127.0.0.1", str(port), str(mails)], capture_output=True, check=True).stdout
            results["ours"].append(parse(out.decode()))
            out = subprocess.run(["/usr/bin/python3", "-c", CLIENT, "127.0.0.1", str(port), str(mails), path],
                                 capture_output=True, check=True).stdout
            results["smtplib"].append(parse(out.decode()))
    finally:
        server.terminate()
        server.wait()
        os.remove(path)
    print("%d mails per run, %d rounds alternating" % (mails, rounds))
    medians = {}
    for name, runs in results.items():
        rate = sorted(mails / wall for wall, _ in runs)
        cpu = sorted(cpu * 1e6 / mails for _, cpu in runs)
        medians[name] = (statistics.median(rate), statistics.median(cpu))
        print("%-8s mails/s  min %8.0f  median %8.0f  max %8.0f   CPU us/mail  min %6.1f  median %6.1f  max %6.1f"
              % (name, rate[0], statistics.median(rate), rate[-1], cpu[0], statistics.median(cpu), cpu[-1]))
    print("median ratio ours / smtplib: %.2f mails/s, %.2f CPU per mail"
          % (medians["ours"][0] / medians["smtplib"][0], medians["ours"][1] / medians["smtplib"][1]))


if __name__ == "__main__":
    main()
