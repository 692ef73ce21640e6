#!/usr/bin/env python3
"""Bad app packages: every configuration file and the bundle, broken every way a package can break.

Each case copies the built app package, breaks one file (missing, empty, a folder, unreadable,
truncated, a link to elsewhere, gigabytes long as a sparse file, a wrong type at a key, ...), runs a
short session (the launch and one link) and checks what the README promises for that file: the app
runs on with the file's logged error, or the launch ends with its documented message. Never a crash
by a signal other than the documented abort, never a hang, never a sanitizer report.

    python3 tests/e2e/bad_packages.py --app build/Tarnwick.app [--only SUBSTRING]
"""

import argparse
import concurrent.futures
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile

EXECUTABLE = "Tarnwick"
TIMEOUT_SECONDS = 60
SESSION = b'{"event":"launch"}\n{"event":"openURL","url":"tarnwick://item/1","options":{}}\n'
SPARSE_SIZE = 4 << 30  # 4 GiB, no block of it written
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: \w+Sanitizer|^SUMMARY: \w+Sanitizer|: runtime error: ", re.MULTILINE)

# What each file's failure gives (README: "Configuration in the app package", "The transcript").
RUNS_ON = "runs on"    # the link is answered and the process ends with 0
ENDS = "ends"          # the launch ends with the uncaught-exception message (abort)


# Ways to break a file. Each takes the file's path in the copied package and the work folder outside it.
def missing(path, work):
    os.remove(path)


def empty(path, work):
    open(path, "wb").close()


def folder(path, work):
    os.remove(path)
    os.mkdir(path)
    open(os.path.join(path, "inside"), "w").close()


def unreadable(path, work):
    # A file that gives an I/O error at its first byte, for every user (a mode of 000 does not stop
    # root, who runs CI): the reading process's own memory, which is not mapped at offset 0.
    os.remove(path)
    os.symlink("/proc/self/mem", path)


def truncated(path, work):
    data = open(path, "rb").read()
    open(path, "wb").write(data[: len(data) // 2])


def link_to_copy_elsewhere(path, work):
    # A link that leads out of the package, to a sound copy of the file: it is followed.
    outside = os.path.join(work, "elsewhere-" + os.path.basename(path))
    shutil.copyfile(path, outside)
    os.remove(path)
    os.symlink(outside, path)


def link_to_device(path, work):
    os.remove(path)
    os.symlink("/dev/zero", path)


def dangling_link(path, work):
    os.remove(path)
    os.symlink(os.path.join(work, "nothing-here"), path)


def link_loop(path, work):
    os.remove(path)
    os.symlink(os.path.basename(path), path)


def sparse(path, work):
    with open(path, "r+b") as f:
        f.truncate(SPARSE_SIZE)


def not_utf8(path, work):
    open(path, "wb").write(b"\xff\xfe\xc3\x28 console.log('x');\n")


def with_value(key, value, base=None):
    """A property list of the file's own entries (or `base`) with `key` set to `value`."""
    def change(path, work):
        entries = dict(base) if base is not None else plistlib.load(open(path, "rb"))
        entries[key] = value
        plistlib.dump(entries, open(path, "wb"), fmt=plistlib.FMT_BINARY)
    change.__name__ = f"{key}={value!r}"[:60]
    return change


WRONG_TYPES = [5, 2.5, True, "text", b"\x00\x01", [1], {"a": 1}]
UPDATES_ON = {"Enabled": True, "LaunchAssetFolder": "updates", "LaunchAsset": "main.jsbundle"}

INFO = "Info.plist"
INFO_ERROR = "The main bundle's information property list cannot be used: "
ANALYTICS = "GoogleService-Info.plist"
ANALYTICS_NOT_DICTIONARY = "The configuration file is not a dictionary: 'GoogleService-Info.plist'."
ANALYTICS_MISSING = "Could not locate configuration file: 'GoogleService-Info.plist'."
ANALYTICS_ID = "The configuration file gives an application identifier that is not valid"
ANALYTICS_EXCEPTION = "*** Terminating app due to uncaught exception 'AnalyticsConfigurationException'"
UPDATES = "Updates.plist"
UPDATES_OFF = "Updates are off"
BUNDLE = "main.jsbundle"
FATAL = "*** Terminating app due to uncaught exception 'RuntimeFatalException'"
NO_BUNDLE = "No bundle URL present."


def file_cases():
    """(file, breakage, outcome, lines that standard error must hold)."""
    cases = []
    # The three property lists, broken as files.
    broken_file = {
        missing: "no such file", empty: "not a property list", folder: "is a folder",
        unreadable: "cannot be read", truncated: "not a valid", link_to_device: "not a regular file",
        dangling_link: "no such file", link_loop: "no such file", sparse: "larger than 16777216 bytes",
    }
    # Info.plist is read by its path; the other two are resources, which the package has only as
    # regular files (links followed), so a folder or a device there is a missing resource.
    no_resource = (missing, folder, link_to_device, dangling_link, link_loop)
    for breakage, reason in broken_file.items():
        cases.append((INFO, breakage, RUNS_ON, [INFO_ERROR, "Info.plist: " + reason]))
        if breakage in no_resource:
            cases.append((ANALYTICS, breakage, ENDS, [ANALYTICS_MISSING, ANALYTICS_EXCEPTION]))
            cases.append((UPDATES, breakage, RUNS_ON, [UPDATES_OFF, "the app package has no Updates.plist"]))
        else:
            cases.append((ANALYTICS, breakage, ENDS, [ANALYTICS_NOT_DICTIONARY, reason, ANALYTICS_EXCEPTION]))
            cases.append((UPDATES, breakage, RUNS_ON, [UPDATES_OFF, reason]))
    for name in (INFO, ANALYTICS, UPDATES):
        cases.append((name, link_to_copy_elsewhere, RUNS_ON, []))
    # Wrong types at every key the readers look at.
    for value in WRONG_TYPES:
        for key in ("SignInCallbackURL", "SignInAuthorizationURL"):
            if value != "text":
                cases.append((INFO, with_value(key, value), RUNS_ON, ["Sign-in is unavailable", key]))
        for key in ("CFBundleName", "AnalyticsAppDelegateProxyEnabled", "AppDelegateProxyEnabled"):
            cases.append((INFO, with_value(key, value), RUNS_ON, []))
        if value != "text":
            cases.append((ANALYTICS, with_value("GOOGLE_APP_ID", value), ENDS, [ANALYTICS_ID, ANALYTICS_EXCEPTION]))
        for key in ("GCM_SENDER_ID", "PROJECT_ID", "BUNDLE_ID", "IS_ANALYTICS_ENABLED", "API_KEY"):
            cases.append((ANALYTICS, with_value(key, value), RUNS_ON, []))
        if value is not True:
            cases.append((UPDATES, with_value("Enabled", value), RUNS_ON, [UPDATES_OFF, "Enabled is not a boolean"]))
        for key in ("LaunchAssetFolder", "LaunchAsset"):
            if value != "text":
                cases.append((UPDATES, with_value(key, value, UPDATES_ON), RUNS_ON,
                              [UPDATES_OFF, key + " is not a non-empty string"]))
    # The bundle.
    cases += [
        (BUNDLE, missing, ENDS, [NO_BUNDLE, FATAL]),
        (BUNDLE, folder, ENDS, [NO_BUNDLE, FATAL]),
        (BUNDLE, dangling_link, ENDS, [NO_BUNDLE, FATAL]),
        (BUNDLE, link_to_device, ENDS, [NO_BUNDLE, FATAL]),
        (BUNDLE, empty, RUNS_ON, ['Entry module "main" has not been registered by the bundle']),
        (BUNDLE, not_utf8, ENDS, [FATAL, "SyntaxError"]),
        (BUNDLE, truncated, ENDS, [FATAL]),
        (BUNDLE, unreadable, ENDS, [FATAL, "cannot be read"]),
        (BUNDLE, sparse, ENDS, [FATAL, "the file is larger than 268435456 bytes"]),
        (BUNDLE, link_to_copy_elsewhere, RUNS_ON, ["js: main props"]),
    ]
    return cases


def run_case(app, name, breakage, outcome, needed):
    with tempfile.TemporaryDirectory(prefix="tarnwick-bad-") as work:
        package = os.path.join(work, "Tarnwick.app")
        # The executable is linked, not copied: a copy being written while another case starts its
        # process would make that start fail ("text file busy").
        shutil.copytree(app, package, symlinks=True, ignore=lambda folder, names: [EXECUTABLE] if folder == app else [])
        os.symlink(os.path.join(app, EXECUTABLE), os.path.join(package, EXECUTABLE))
        breakage(os.path.join(package, name), work)
        try:
            result = subprocess.run([os.path.join(package, EXECUTABLE)], input=SESSION, capture_output=True, cwd=work,
                                    timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return [f"no end after {TIMEOUT_SECONDS} s"]
    stdout = result.stdout.decode("utf-8", "replace")
    stderr = result.stderr.decode("utf-8", "replace")
    # The bundle's own console lines go to the transcript; a check on "js:" looks there too.
    seen = stdout + stderr
    problems = [f"standard error lacks: {line}" for line in needed if line not in seen]
    if SANITIZER_REPORT.search(stderr):
        problems.append("a sanitizer reported a fault")
    answered = "os: openURL -> true" in stdout
    if outcome == RUNS_ON and (result.returncode != 0 or not answered):
        problems.append(f"the app did not run on (status {result.returncode})")
    if outcome == ENDS and (result.returncode != -6 or answered):
        problems.append(f"the launch did not end with the uncaught-exception abort (status {result.returncode})")
    if problems:
        problems.append("--- standard error ---\n" + "\n".join(stderr.splitlines()[-15:]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the built app package (Tarnwick.app)")
    parser.add_argument("--only", default="", help="run only the cases whose description holds this text")
    args = parser.parse_args()
    app = os.path.abspath(args.app)
    cases = [case for case in file_cases() if args.only in f"{case[0]} {case[1].__name__}"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(lambda case: run_case(app, *case), cases))
    failed = 0
    for (name, breakage, _, _), problems in zip(cases, results):
        if problems:
            failed += 1
            print(f"{name} {breakage.__name__}: FAILED")
            for problem in problems:
                print("  " + problem)
    print(f"{len(cases) - failed} of {len(cases)} bad packages gave their documented outcome")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
