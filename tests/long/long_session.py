#!/usr/bin/env python3
"""A long session through the built app package: many mixed events, with flat memory.

The session sends EVENTS events (200 000 by default) of every kind that has an answer or a handler:
links (some of them the sample bundle's own), user activities, remote notifications that the bundle
answers, device tokens, background sessions that a later link finishes, fetches, shortcuts, and a
reload every RELOAD_EVERY events. It checks that
  - every event got its answer line, in order;
  - every completion or restoration handler was called exactly once, or reported "never called" at
    termination, and none was called again;
  - the process's peak resident memory at the end is within a small margin of its peak after the
    first WARM_UP events: memory does not grow with the number of events.
"""

import argparse
import os
import re
import subprocess
import sys
import threading
import time

EXECUTABLE = "Tarnwick"
ANSWER = re.compile(r"^os: (\w+) -> ")
HANDLER = re.compile(r"^os: (\w+) (completion|restoration) (.*)$")
# The events whose handler prints its own line, and the word of that line.
HANDLED = {"remoteNotification": "completion", "performFetch": "completion", "backgroundURLSession": "completion",
           "shortcutItem": "completion", "continueUserActivity": "restoration"}
RESULTS = ["newData", "noData", "failed", 0, 1, 2]


def session_events(count, reload_every):
    """The session's lines, as (event name, line) pairs."""
    import json
    made = 0
    i = 0
    while made < count:
        if made and made % reload_every == 0:
            yield "reload", '{"event":"reload"}'
            made += 1
            continue
        kind = i % 12
        i += 1
        if kind == 0:
            line = {"event": "openURL", "url": f"tarnwick://item/{i}", "options": {}}
        elif kind == 1:
            line = {"event": "continueUserActivity", "type": "NSUserActivityTypeBrowsingWeb",
                    "webpageURL": f"https://tarnwick.example/item/{i}"}
        elif kind == 2:
            line = {"event": "remoteNotification", "payload": {"result": RESULTS[i % len(RESULTS)], "n": i}}
        elif kind == 3:
            line = {"event": "registerDeviceToken", "token": f"{i:016x}"}
        elif kind == 4:
            line = {"event": "backgroundURLSession", "identifier": f"session-{i}"}
        elif kind == 5:
            line = {"event": "openURL", "url": f"tarnwick://sample/finish-session?id=session-{i - 1}", "options": {}}
        elif kind == 6:
            line = {"event": "performFetch"}
        elif kind == 7:
            line = {"event": "shortcutItem", "type": f"shortcut-{i}"}
        elif kind == 8:
            line = {"event": "willContinueUserActivity", "type": "NSUserActivityTypeBrowsingWeb"}
        elif kind == 9:
            line = {"event": "didUpdateUserActivity", "type": f"activity-{i}"}
        elif kind == 10:
            line = {"event": "supportedInterfaceOrientations"}
        else:
            line = {"event": "remoteNotification", "payload": {"aps": {"content-available": 1}, "items": list(range(i % 20))}}
        yield line["event"], json.dumps(line, separators=(",", ":"))
        made += 1


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise SystemExit("no VmHWM in /proc/PID/status")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the built app package (Tarnwick.app)")
    parser.add_argument("--events", type=int, default=200_000)
    parser.add_argument("--warm-up", type=int, default=10_000, help="events before the first memory reading")
    parser.add_argument("--reload-every", type=int, default=4_000)
    parser.add_argument("--margin", type=float, default=0.10, help="allowed growth of the peak, as a fraction")
    parser.add_argument("--slack-mib", type=float, default=8, help="allowed growth of the peak, in MiB, on top")
    args = parser.parse_args()

    events = list(session_events(args.events, args.reload_every))
    sent = [name for name, _ in events]
    process = subprocess.Popen([os.path.join(os.path.abspath(args.app), EXECUTABLE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    readings = {}
    answered = []
    handled = {}
    problems = []
    done_sending = threading.Event()

    def write():
        try:
            for _, line in events:
                process.stdin.write((line + "\n").encode())
            process.stdin.flush()
        except BrokenPipeError:
            problems.append("the app stopped reading its input")
        done_sending.set()

    writer = threading.Thread(target=write)
    started = time.monotonic()
    writer.start()
    # The launch's own answers come first; the session's events are counted after becomeActive.
    launched = False
    for raw in process.stdout:
        text = raw.decode("utf-8", "replace").rstrip("\n")
        if not launched:
            launched = text == "os: becomeActive -> done"
            continue
        answer = ANSWER.match(text)
        if answer:
            answered.append(answer.group(1))
            if len(answered) == args.warm_up:
                readings["warm"] = peak_kib(process.pid)
            if len(answered) == len(events):
                readings["end"] = peak_kib(process.pid)
                writer.join()
                process.stdin.close()  # the system now terminates the application
            continue
        handler = HANDLER.match(text)
        if handler:
            name, _, what = handler.groups()
            if what == "called again":
                problems.append(f"a handler was called again: {text}")
            else:
                handled[name] = handled.get(name, 0) + 1
    status = process.wait()
    elapsed = time.monotonic() - started
    writer.join()

    if status != 0:
        problems.append(f"exit status {status}")
    ending = ["resignActive", "enterBackground", "terminate"]
    if answered[:len(sent)] != sent or answered[len(sent):] != ending:
        first = next((i for i, (a, s) in enumerate(zip(answered, sent)) if a != s), min(len(answered), len(sent)))
        problems.append(f"{len(answered)} answer lines for {len(sent)} events and the end; the first difference "
                        f"is at event {first + 1}")
    for name, word in HANDLED.items():
        expected = sent.count(name)
        if handled.get(name, 0) != expected:
            problems.append(f"{name}: {expected} events, {handled.get(name, 0)} {word} lines (called or never called)")
    if "warm" in readings and "end" in readings:
        warm, end = readings["warm"] / 1024, readings["end"] / 1024
        bound = warm * (1 + args.margin) + args.slack_mib
        print(f"peak memory after {args.warm_up} events: {warm:.1f} MiB; after {len(events)}: {end:.1f} MiB "
              f"(bound {bound:.1f} MiB); {len(events)} events in {elapsed:.1f} s")
        if end > bound:
            problems.append(f"peak memory grew from {warm:.1f} MiB to {end:.1f} MiB, beyond {bound:.1f} MiB")
    else:
        problems.append("the session did not get far enough to read the memory")

    if problems:
        print("long session: FAILED")
        for problem in problems:
            print("  " + problem)
        return 1
    print("long session: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
