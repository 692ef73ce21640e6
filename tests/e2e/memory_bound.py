#!/usr/bin/env python3
"""A long session must not grow the app's memory with the number of events.

Runs a copy of the built app package on two sessions of handler events (background fetches,
notification deliveries and shortcut items, each with a completion handler that is called at once) of
SHORT and LONG events, and compares the peak resident sizes: what the longer session adds must stay
under a fixed bound, far below what keeping anything of each event would take. The copy's bundle
listens to nothing, so the engine's own heap, which settles only after a few hundred thousand calls
into the bundle, does not blur the figure.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SHORT = 10_000
LONG = 200_000
# Keeping even 32 bytes of each of the 190 000 extra events would take 6 MB.
MAX_GROWTH_KB = 6 * 1024

LINES = (
    '{"event":"performFetch"}\n',
    '{"event":"remoteNotification","payload":{"result":"newData"}}\n',
    '{"event":"shortcutItem","type":"compose"}\n',
)

BUNDLE = 'host.registerEntryModule("main", function () {});\n'


def peak_kb(package, events):
    with tempfile.TemporaryFile("w+") as session:
        for i in range(events):
            session.write(LINES[i % len(LINES)])
        session.seek(0)
        started = time.monotonic()
        process = subprocess.Popen([os.path.join(package, "Tarnwick")], stdin=session, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"the app ended with status {code} on {events} events")
        print(f"{events} events: peak {usage.ru_maxrss} kB in {time.monotonic() - started:.1f} s")
        return usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True, help="the app package folder")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        package = os.path.join(folder, "Tarnwick.app")
        shutil.copytree(args.app, package)
        with open(os.path.join(package, "main.jsbundle"), "w", encoding="utf-8") as bundle:
            bundle.write(BUNDLE)
        short = peak_kb(package, SHORT)
        long = peak_kb(package, LONG)
    growth = long - short
    print(f"growth {growth} kB for {LONG - SHORT} more events (bound {MAX_GROWTH_KB} kB)")
    if growth > MAX_GROWTH_KB:
        sys.exit("memory grows with the number of events")


if __name__ == "__main__":
    main()
