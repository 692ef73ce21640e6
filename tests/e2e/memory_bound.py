#!/usr/bin/env python3
"""A long session must not grow the app's memory with the number of events.

Runs a copy of the built app package on two sessions of each workload, SHORT and LONG events, and
compares the peak resident sizes: what the longer session adds must stay under a fixed bound, far below
what keeping anything of each event would take.
- handler events (background fetches, notification deliveries and shortcut items, each with a
  completion handler that is called at once) into a bundle that listens to nothing;
- links (`openURL` lines) into one JS "url" listener: every event hands the bundle a body, whose text
  the engine keeps outside the cells its collector counts. Both sessions are past the engine's first
  collections, so the figure is what the collector lets pile up between collections, which must not
  depend on the number of events.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HANDLER_LINES = (
    '{"event":"performFetch"}\n',
    '{"event":"remoteNotification","payload":{"result":"newData"}}\n',
    '{"event":"shortcutItem","type":"compose"}\n',
)

# (name, bundle, the session's line I, SHORT, LONG, bound in kB)
WORKLOADS = (
    # Keeping even 32 bytes of each of the 190 000 extra events would take 6 MB.
    ("handler events", 'host.registerEntryModule("main", function () {});\n',
     lambda i: HANDLER_LINES[i % len(HANDLER_LINES)], 10_000, 200_000, 6 * 1024),
    # Keeping even 10 bytes of each of the 300 000 extra events would take 3 MB.
    ("links into a listener",
     'var n = 0;\nhost.registerEntryModule("main", function () {});\n'
     'host.addListener("url", function (e) { n++; if (e.url.length < 5) console.log("short"); });\n',
     lambda i: '{"event":"openURL","url":"tarnwick://item/%d?ref=bench"}\n' % i, 100_000, 400_000, 3 * 1024),
)


def peak_kb(package, line, events):
    with tempfile.TemporaryFile("w+") as session:
        for i in range(events):
            session.write(line(i))
        session.seek(0)
        started = time.monotonic()
        process = subprocess.Popen([os.path.join(package, "Tarnwick")], stdin=session, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"the app ended with status {code} on {events} events")
        print(f"  {events} events: peak {usage.ru_maxrss} kB in {time.monotonic() - started:.1f} s")
        return usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True, help="the app package folder")
    args = parser.parse_args()
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        package = os.path.join(folder, "Tarnwick.app")
        shutil.copytree(args.app, package)
        for name, bundle, line, short_events, long_events, bound_kb in WORKLOADS:
            print(name)
            with open(os.path.join(package, "main.jsbundle"), "w", encoding="utf-8") as file:
                file.write(bundle)
            short = peak_kb(package, line, short_events)
            long = peak_kb(package, line, long_events)
            growth = long - short
            print(f"  growth {growth} kB for {long_events - short_events} more events (bound {bound_kb} kB)")
            if growth > bound_kb:
                failed.append(name)
    if failed:
        sys.exit("memory grows with the number of events: " + ", ".join(failed))


if __name__ == "__main__":
    main()
