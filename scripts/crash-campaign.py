#!/usr/bin/env python3
"""Crash campaign of the news cleaner (not part of the test suite).

Kills tintview with SIGKILL at random moments while it cleans a news file of
about 10 MB, with another process adding lines to the news file under the
lock protocol all the while. After every kill the news file must be whole:
its old or its cleaned text, followed by every line the other process added,
each once and in order. Then starts two tintview cleans at the same moment on
the one news file, many times, with the same checks and no lock or temporary
file left behind.

    scripts/crash-campaign.py [--tintview build/test/tintview] [--kills 1000]
                              [--pairs 100] [--size-mb 10] [--seed N]

Prints the figures at the end; exits 1 on the first broken news file.
"""

import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

NEWS = "LOGNOW.TXT"
NEWS_LOCK = "lognow.txX"  # the lock of the news file, as the board's programs name it
TEMP_LOCK = "lognow.tmX"  # the cleaner's lock of its temporary file
TEMP = "LOGNOW.TMP"


def make_news(size_mb):
    """The old news text (every third line with the code to repair) and its cleaned text."""
    old, cleaned = [], []
    size, day = 0, 0
    while size < size_mb * 1024 * 1024:
        text = "The red dragon was seen above the forest, day %d of the realm\r\n" % day
        prefix_old, prefix_clean = ("`.", "  ") if day % 3 == 0 else ("`2", "`2")
        old.append(prefix_old + text)
        cleaned.append(prefix_clean + text)
        size += len(text) + 2
        day += 1
    return "".join(old).encode(), "".join(cleaned).encode()


def added_line(number):
    return b"added line %d\r\n" % number


def added_text(count):
    return b"".join(added_line(k) for k in range(1, count + 1))


def take_lock(folder, owner):
    """Creates the news file's lock holding the owner's name, waiting while it
    exists. The lock appears with its content at once (a link to a file
    written first), so that it is never taken for a killed cleaner's empty lock."""
    path = os.path.join(folder, NEWS_LOCK)
    mine = os.path.join(folder, "lock-of-%s-%d" % (owner.decode(), os.getpid()))
    with open(mine, "wb") as f:
        f.write(owner)
    try:
        while True:
            try:
                os.link(mine, path)
                return
            except FileExistsError:
                time.sleep(0.001)
    finally:
        os.unlink(mine)


def drop_lock(folder):
    os.unlink(os.path.join(folder, NEWS_LOCK))


def appender(folder, acknowledged, stop, failure, seed):
    """Another program of the board: adds numbered lines to the news file under the lock."""
    rng = random.Random(seed)
    number = 0
    while not stop.is_set():
        take_lock(folder, b"appender")
        try:
            fd = os.open(os.path.join(folder, NEWS), os.O_WRONLY | os.O_APPEND)
        except FileNotFoundError:
            failure.value = 1  # the news file was missing under the lock
            drop_lock(folder)
            return
        number += 1
        os.write(fd, added_line(number))
        os.fsync(fd)
        os.close(fd)
        drop_lock(folder)
        acknowledged.value = number
        time.sleep(rng.uniform(0, 0.005))


def remove_dead_locks(folder):
    """Removes the locks a killed cleaner left: its news lock is empty (the other
    program's holds its name, and cannot appear while one exists); the
    temporary file's lock is only ever the cleaner's."""
    path = os.path.join(folder, NEWS_LOCK)
    try:
        if os.path.getsize(path) == 0:
            os.unlink(path)
    except FileNotFoundError:
        pass
    try:
        os.unlink(os.path.join(folder, TEMP_LOCK))
    except FileNotFoundError:
        pass


def read_news(folder):
    with open(os.path.join(folder, NEWS), "rb") as f:
        return f.read()


def put_news(folder, content):
    """Replaces the news file (under the lock, held by the caller), synced."""
    temp = os.path.join(folder, "campaign.tmp")
    with open(temp, "wb") as f:
        f.write(content)
        f.flush()
        os.fsync(f.fileno())
    os.rename(temp, os.path.join(folder, NEWS))


def check_news(content, old, cleaned, acknowledged):
    """'old', 'cleaned', or an error text: the base text, then added lines 1..M with M >= acknowledged."""
    if content.startswith(cleaned):
        base, rest = "cleaned", content[len(cleaned):]
    elif content.startswith(old):
        base, rest = "old", content[len(old):]
    else:
        return None, "the news file is neither old nor cleaned (%d bytes)" % len(content)
    count = rest.count(b"\r\n")
    if rest != added_text(count):
        return None, "the added lines are damaged, doubled or out of order"
    if count < acknowledged:
        return None, "added lines lost: %d in the file, %d added" % (count, acknowledged)
    return base, count


def start_tintview(tintview, folder):
    return subprocess.Popen([tintview, "--no-delay", "--color=never", NEWS], cwd=folder,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finished_well(proc):
    """A run that ended by itself: 0, or 1 where its first pause found the input at its end."""
    err = proc.stderr.read().decode(errors="replace")
    return proc.returncode in (0, 1) and "Runtime error" not in err, err.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tintview", default="build/test/tintview")
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--pairs", type=int, default=100)
    parser.add_argument("--size-mb", type=int, default=10)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    tintview = os.path.abspath(args.tintview)
    if not os.access(tintview, os.X_OK):
        sys.exit("no tintview at %s (build it first)" % tintview)
    rng = random.Random(args.seed)
    old, cleaned = make_news(args.size_mb)
    folder = tempfile.mkdtemp(prefix="zyn-crash-")
    print("seed %d, news file %d bytes, folder %s" % (args.seed, len(old), folder), flush=True)

    acknowledged = multiprocessing.Value("l", 0)
    failure = multiprocessing.Value("i", 0)
    stop = multiprocessing.Event()

    def fail(text):
        stop.set()
        print("FAILED: " + text, flush=True)
        sys.exit(1)

    def reset_news():
        take_lock(folder, b"campaign")
        base, count = check_news(read_news(folder), old, cleaned, acknowledged.value)
        if base is None:
            fail(count)
        put_news(folder, old + added_text(count))
        drop_lock(folder)

    def checked_news():
        """Reads the news file under the lock and checks it: ('old'|'cleaned', added line count)."""
        take_lock(folder, b"campaign")
        if failure.value:
            fail("the other program found no news file under the lock")
        at_least = acknowledged.value
        content = read_news(folder)
        drop_lock(folder)
        base, count = check_news(content, old, cleaned, at_least)
        if base is None:
            fail(count)
        return base, count

    with open(os.path.join(folder, NEWS), "wb") as f:
        f.write(old)
    other = multiprocessing.Process(target=appender, args=(folder, acknowledged, stop, failure, args.seed))
    other.start()
    try:
        # How long the clean takes here (from the start of the program until it
        # gives back the temporary file's lock), to spread the kills over it;
        # the program then goes on to show the file, which is killed too.
        durations = []
        for _ in range(5):
            reset_news()
            start = time.monotonic()
            proc = start_tintview(tintview, folder)
            lock = os.path.join(folder, TEMP_LOCK)
            taken = False
            while proc.poll() is None:
                present = os.path.lexists(lock)
                if taken and not present:
                    break
                taken = taken or present
                time.sleep(0.0005)
            durations.append(time.monotonic() - start)
            proc.kill()
            proc.wait()
            proc.stderr.close()
            remove_dead_locks(folder)
            if checked_news()[0] != "cleaned":
                fail("a clean without a kill left the news uncleaned")
        whole = sorted(durations)[2] * 1.3
        print("one clean: %.3f s; kills spread over %.3f s" % (sorted(durations)[2], whole), flush=True)

        seen = {"old": 0, "cleaned": 0}
        ended_before_kill = 0
        temp_left = 0
        locks_left = 0
        kills = 0
        started = time.monotonic()
        while kills < args.kills:
            reset_news()
            proc = start_tintview(tintview, folder)
            time.sleep(rng.uniform(0, whole))
            if proc.poll() is not None:
                # It ended before its kill: a whole clean, checked as well.
                ended_before_kill += 1
                ok, err = finished_well(proc)
                if not ok:
                    fail("a clean ended badly: %d %s" % (proc.returncode, err))
                continue
            proc.kill()
            proc.wait()
            proc.stderr.close()
            kills += 1
            if os.path.lexists(os.path.join(folder, TEMP_LOCK)):
                locks_left += 1  # killed while it held its locks
            remove_dead_locks(folder)
            if os.path.lexists(os.path.join(folder, TEMP)):
                temp_left += 1  # the next clean removes it
            base, _ = checked_news()
            seen[base] += 1
        kill_seconds = time.monotonic() - started

        pair_failures = 0
        for pair in range(args.pairs):
            reset_news()
            first, second = start_tintview(tintview, folder), start_tintview(tintview, folder)
            for proc in (first, second):
                proc.wait(timeout=120)
                ok, err = finished_well(proc)
                if not ok:
                    pair_failures += 1
                    print("pair %d: a clean ended badly: %d %s" % (pair, proc.returncode, err), flush=True)
            base, _ = checked_news()
            if base != "cleaned":
                fail("pair %d: the news file is not cleaned" % pair)
            for name in (TEMP, TEMP_LOCK):
                if os.path.lexists(os.path.join(folder, name)):
                    fail("pair %d: %s left behind" % (pair, name))
            try:
                if os.path.getsize(os.path.join(folder, NEWS_LOCK)) == 0:
                    fail("pair %d: the cleaner's news lock left behind" % pair)
            except FileNotFoundError:
                pass  # none, or the other program's, just given back
    finally:
        stop.set()
        other.join(timeout=30)

    _, added = checked_news()
    print("SIGKILLs: %d in %.0f s; after them the news file was old %d times, cleaned %d times; "
          "killed while holding the locks %d; temporary file left %d (removed by the next clean); "
          "cleans that ended before their kill (checked too) %d"
          % (kills, kill_seconds, seen["old"], seen["cleaned"], locks_left, temp_left, ended_before_kill))
    print("lines added meanwhile: %d, none lost or doubled" % added)
    print("pairs of simultaneous cleans: %d, badly ended runs %d" % (args.pairs, pair_failures))
    shutil.rmtree(folder)
    sys.exit(1 if pair_failures else 0)


if __name__ == "__main__":
    main()
