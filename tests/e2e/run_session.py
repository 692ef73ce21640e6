#!/usr/bin/env python3
"""Runs one end-to-end case: a session fed to the app package's executable, its transcript compared.

A case NAME in the cases folder is made of:
  NAME.jsonl     the OS event stream, fed on standard input
  NAME.expected  the exact transcript expected on standard output
  NAME.stderr    optional: lines each of which must appear somewhere in standard error
  NAME.status    optional: the expected exit status, a number or the word "nonzero" (default 0)
  NAME.package/  optional: files laid over a copy of the app package; a file named X.remove removes X

A session line that begins with "#wait " is not sent: it holds a regular expression, and the next
lines are sent only once a transcript line matches it. Its named groups become variables, which
later session lines and the expected transcript use as ${name}: so a session can answer with a value
that the app made up (a sign-in's state, say). A session line "#run COMMAND" is not sent either: the
shell command runs in the package copy's folder (after the lines before it were answered, when a
#wait precedes it), to change the package while the app runs.

Large inputs are made here rather than kept in files: ${repeat COUNT "TEXT"} in a session line, in
the expected transcript or in an overlay file named X.expand (written as X) stands for TEXT, a JSON
string, repeated COUNT times.

The app package is copied to a temporary folder (with the overlay applied) and its executable is run
there, so a case never changes the built package.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

EXECUTABLE = "Tarnwick"
REMOVE_SUFFIX = ".remove"
# A sanitizer build runs many times slower; its test environment gives a longer time.
TIMEOUT_SECONDS = int(os.environ.get("TARNWICK_E2E_TIMEOUT", "60"))
WAIT_DIRECTIVE = "#wait "
RUN_DIRECTIVE = "#run "
EXPAND_SUFFIX = ".expand"
VARIABLE = re.compile(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}")
# A sanitizer's report on standard error fails a case even where the case expects a failure status.
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: \w+Sanitizer|^SUMMARY: \w+Sanitizer|: runtime error: ", re.MULTILINE)
REPEAT = re.compile(r'\$\{repeat (\d+) ("(?:[^"\\]|\\.)*")\}')


def expand(text):
    return REPEAT.sub(lambda m: json.loads(m.group(2)) * int(m.group(1)), text)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def apply_overlay(overlay, package):
    for folder, _, files in os.walk(overlay):
        relative = os.path.relpath(folder, overlay)
        target_folder = os.path.normpath(os.path.join(package, relative))
        os.makedirs(target_folder, exist_ok=True)
        for name in files:
            source = os.path.join(folder, name)
            if name.endswith(REMOVE_SUFFIX):
                target = os.path.join(target_folder, name[: -len(REMOVE_SUFFIX)])
                if os.path.isdir(target) and not os.path.islink(target):
                    shutil.rmtree(target)
                elif os.path.lexists(target):
                    os.remove(target)
                else:
                    raise SystemExit(f"overlay {source}: nothing to remove at {target}")
            elif name.endswith(EXPAND_SUFFIX):
                with open(os.path.join(target_folder, name[: -len(EXPAND_SUFFIX)]), "w", encoding="utf-8") as f:
                    f.write(expand(read_text(source)))
            else:
                shutil.copyfile(source, os.path.join(target_folder, name))


def expected_status(case):
    path = case + ".status"
    if not os.path.exists(path):
        return "0"
    text = read_text(path).strip()
    if text != "nonzero" and not text.lstrip("-").isdigit():
        raise SystemExit(f"{path}: expected a number or 'nonzero', found {text!r}")
    return text


def status_matches(expected, returncode):
    if expected == "nonzero":
        return returncode != 0
    return returncode == int(expected)


def shown_status(returncode):
    # A process ended by a signal shows as a shell would show it.
    return f"{128 - returncode} (signal {-returncode})" if returncode < 0 else str(returncode)


def substitute(text, variables):
    return VARIABLE.sub(lambda m: variables.get(m.group(1), m.group(0)), text)


class Result:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run_interactive(executable, cwd, package, lines, variables):
    """Feeds the session a line at a time, holding back after each #wait until the transcript matches."""
    process = subprocess.Popen([executable], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               cwd=cwd)
    seen, changed = [], threading.Condition()
    errors = []

    def read_stdout():
        for raw in process.stdout:
            with changed:
                seen.append(raw)
                changed.notify_all()

    readers = [threading.Thread(target=read_stdout),
               threading.Thread(target=lambda: errors.append(process.stderr.read()))]
    for reader in readers:
        reader.start()
    deadline = time.monotonic() + TIMEOUT_SECONDS
    consumed = 0
    try:
        for line in lines:
            if line.startswith(RUN_DIRECTIVE):
                subprocess.run(line[len(RUN_DIRECTIVE):].rstrip("\n"), shell=True, cwd=package, check=True)
                continue
            if line.startswith(WAIT_DIRECTIVE):
                pattern = re.compile(line[len(WAIT_DIRECTIVE):].rstrip("\n"))
                with changed:
                    while True:
                        match = next((pattern.search(l.decode("utf-8", "replace")) for l in seen[consumed:]
                                      if pattern.search(l.decode("utf-8", "replace"))), None)
                        if match:
                            variables.update(match.groupdict())
                            consumed = len(seen)
                            break
                        if process.poll() is not None or not changed.wait(max(0, deadline - time.monotonic())):
                            raise TimeoutError(f"no transcript line matched {pattern.pattern!r}")
                continue
            process.stdin.write(substitute(line, variables).encode("utf-8"))
            process.stdin.flush()
        process.stdin.close()
        process.wait(timeout=max(1, deadline - time.monotonic()))
    except (TimeoutError, subprocess.TimeoutExpired, BrokenPipeError) as problem:
        process.kill()
        process.wait()
        for reader in readers:
            reader.join()
        raise SystemExit(f"the session did not run through: {problem}\n" + b"".join(seen).decode("utf-8", "replace"))
    for reader in readers:
        reader.join()
    return Result(process.returncode, b"".join(seen), b"".join(errors))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the built app package (Tarnwick.app)")
    parser.add_argument("--case", required=True, help="the case, as its path without extension")
    parser.add_argument("--update", action="store_true", help="write the transcript as the case's expected one")
    args = parser.parse_args()

    case = os.path.abspath(args.case)
    name = os.path.basename(case)
    session = case + ".jsonl"
    expected = expand(read_text(case + ".expected"))
    status = expected_status(case)
    needed_in_stderr = []
    if os.path.exists(case + ".stderr"):
        needed_in_stderr = [line for line in read_text(case + ".stderr").splitlines() if line.strip()]

    if not os.path.isfile(os.path.join(args.app, EXECUTABLE)):
        print(f"{name}: no executable {EXECUTABLE} in {args.app}; build the Tarnwick target first")
        return 1

    with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-") as work:
        package = os.path.join(work, os.path.basename(os.path.normpath(args.app)))
        shutil.copytree(args.app, package, symlinks=True)
        if os.path.isdir(case + ".package"):
            apply_overlay(case + ".package", package)
        with open(session, encoding="utf-8") as f:
            lines = [expand(line) for line in f.read().splitlines(keepends=True)]
        variables = {}
        if any(line.startswith((WAIT_DIRECTIVE, RUN_DIRECTIVE)) for line in lines):
            result = run_interactive(os.path.join(package, EXECUTABLE), work, package, lines, variables)
        else:
            try:
                result = subprocess.run([os.path.join(package, EXECUTABLE)], input="".join(lines).encode("utf-8"),
                                        capture_output=True, cwd=work, timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired as timeout:
                print(f"{name}: no end after {TIMEOUT_SECONDS} s")
                print((timeout.stderr or b"").decode("utf-8", "replace"))
                return 1

    stdout = result.stdout.decode("utf-8", "replace")
    stderr = result.stderr.decode("utf-8", "replace")
    if args.update and not variables:
        with open(case + ".expected", "w", encoding="utf-8") as f:
            f.write(stdout)
        expected = stdout
    expected = substitute(expected, variables)
    failures = []
    if stdout != expected:
        def shown(text):
            # A generated line may be megabytes long: the diff shows its start and its length.
            return [l if len(l) <= 1000 else l[:1000] + f"... ({len(l)} characters)\n" for l in text.splitlines(keepends=True)]
        diff = difflib.unified_diff(shown(expected), shown(stdout),
                                    fromfile=name + ".expected", tofile=name + " (standard output)")
        failures.append("the transcript differs:\n" + "".join(diff))
    for line in needed_in_stderr:
        if line not in stderr:
            failures.append(f"standard error lacks: {line}")
    report = SANITIZER_REPORT.search(stderr)
    if report:
        failures.append(f"a sanitizer reported a fault: {stderr[report.start():].splitlines()[0]}")
    if not status_matches(status, result.returncode):
        failures.append(f"exit status {shown_status(result.returncode)}, expected {status}")

    if failures:
        print(f"{name}: FAILED")
        for failure in failures:
            print(failure.rstrip("\n"))
        print("--- standard error ---")
        print(stderr.rstrip("\n"))
        return 1
    print(f"{name}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
