"""CPyth2Win.GetIEHistory side by side in one run with Python's sqlite3
reading the same rows in place, in three parts (--parts), run in this order:

stores: many small stores, read as a caller with many profiles reads them:
one one-row store and 1,000 one-row profiles, each call timed in one process
per side, Python's sqlite3 reading every store in place.

writer: the store of a browser that commits without pause (WAL; with
sqlite's default checkpoints, and with none and each commit synced to the
disk): a writer process inserts a visit, drops the oldest and updates a row
that counts the commits, in one transaction after another, and publishes its
count after each commit. Each side reads the store 100 times (a store of
1,000 visits) and 5 times (1,000,000 visits) and reports how many reads
succeeded, how many gave a state that was never committed (torn) or one
older than the last commit before the call (stale), the longest call and the
longest time a ticker thread waited for the interpreter lock within a call.
Expected of ovix: none torn or stale, and on the store of 1,000 visits at
least 95 % of the calls read (how many reads a checkpoint spoils depends on
the machine, so no test asserts it).

large: the store of a running browser: a Gecko history database in WAL mode
whose newest rows are still in its write-ahead log, held open by a writer
for the length of the run. Two stores: 1,000,000 visits with ordinary
addresses, and 200,000 visits of about 10 KB each (2 GB). Each reading runs
in a process of its own and reports its wall time, its peak memory growth
over what it held before the call (the peak is reset just before), the
longest time a ticker thread waited for the interpreter lock (beyond its
1 ms sleep), and how many copy folders are left when the call returns. A
watcher process meanwhile samples the bytes in the runtime and temporary
folders (the temporary space used).

  PYTHONPATH=build/python /usr/bin/python3 bench/browser_history.py [--runs N] [--folder DIR] [--small]
      [--parts stores,writer,large]
"""

import argparse
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LOGGED_ROWS = 2000

READER = r"""
import json, os, sys, threading, time
side, folders = sys.argv[1], sys.argv[2:]
if side == "ovix":
    import ovix
    platform = ovix.CPyth2Win()
    read = platform.GetIEHistory
else:
    import sqlite3
    def read():
        db = sqlite3.connect(f"file:{os.environ['STORE']}?mode=ro", uri=True)
        rows = db.execute("SELECT url, last_visit_date FROM moz_places "
                          "WHERE last_visit_date IS NOT NULL ORDER BY id").fetchall()
        db.close()
        return rows

def rss_kib(field):
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field))

longest, stop = [0.0], threading.Event()
def tick():
    last = time.perf_counter()
    while not stop.is_set():
        time.sleep(0.001)
        now = time.perf_counter()
        longest[0] = max(longest[0], now - last - 0.001)
        last = now
ticker = threading.Thread(target=tick)
ticker.start()
time.sleep(0.05)
with open("/proc/self/clear_refs", "w") as clear:
    clear.write("5")
before = rss_kib("VmRSS:")
start = time.perf_counter()
rows = read()
seconds = time.perf_counter() - start
peak = rss_kib("VmHWM:")
stop.set()
ticker.join()
left = sum(name.startswith("ovix-history-") for folder in folders for name in os.listdir(folder))
print(json.dumps({"rows": len(rows), "seconds": seconds, "peak_mib": (peak - before) / 1024,
                  "lock_ms": 1000 * longest[0], "left": left}))
"""

WATCHER = r"""
import os, sys, time
folders = sys.argv[1:]
def used():
    total = 0
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                try:
                    total += os.lstat(os.path.join(root, name)).st_blocks * 512
                except FileNotFoundError:
                    pass
    return total
peak = 0
while not os.path.exists(os.path.join(folders[0], "..", "stop")):
    peak = max(peak, used())
    time.sleep(0.001)
print(peak)
"""


# Reads the stores `calls` times; prints the seconds of each call.
STORES_READER = r"""
import json, os, sys, time
side, calls = sys.argv[1], int(sys.argv[2])
if side == "ovix":
    import ovix
    read = ovix.CPyth2Win().GetIEHistory
else:
    import sqlite3
    with open(os.environ["STORES"]) as listing:
        stores = listing.read().split("\n")
    def read():
        rows = []
        for store in stores:
            db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
            rows += db.execute("SELECT url, last_visit_date FROM moz_places "
                               "WHERE last_visit_date IS NOT NULL ORDER BY id").fetchall()
            db.close()
        return rows
times = []
for _ in range(calls):
    start = time.perf_counter()
    rows = read()
    times.append(time.perf_counter() - start)
print(json.dumps({"rows": len(rows), "times": times}))
"""

# Commits without pause to a store of `window` visits and a row (id 0) whose
# time counts the commits; publishes the count after each commit.
WRITER = r"""
import os, sqlite3, struct, sys
store, checkpoint, synchronous, counter = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
window = int(sys.argv[5])
db = sqlite3.connect(store, isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute(f"PRAGMA synchronous={synchronous}")
db.execute(f"PRAGMA wal_autocheckpoint={checkpoint}")
n = db.execute("SELECT last_visit_date FROM moz_places WHERE id = 0").fetchone()[0] // 10**6
published = os.open(counter, os.O_RDWR | os.O_CREAT, 0o600)
print("ready", flush=True)
while True:
    n += 1
    db.execute("BEGIN")
    db.execute("INSERT INTO moz_places VALUES (?, ?, ?)", (n, f"https://site{n % 9973}.example/path/{n}", n * 10**6))
    db.execute("DELETE FROM moz_places WHERE id = ?", (n - window,))
    db.execute("UPDATE moz_places SET last_visit_date = ? WHERE id = 0", (n * 10**6,))
    db.execute("COMMIT")
    os.pwrite(published, struct.pack("q", n), 0)
"""

# Reads the store of the writer `calls` times; prints what it found. The
# longest hold of the interpreter lock counts only the time within calls.
WRITER_READER = r"""
import json, os, struct, sys, threading, time
side, calls, store, counter, window = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
if side == "ovix":
    import ovix
    read = ovix.CPyth2Win().GetIEHistory
    seconds_of = lambda time: time
else:
    import sqlite3
    def read():
        db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
        try:
            return db.execute("SELECT url, last_visit_date FROM moz_places "
                              "WHERE last_visit_date IS NOT NULL ORDER BY id").fetchall()
        finally:
            db.close()
    seconds_of = lambda time: time // 10**6
published = os.open(counter, os.O_RDONLY)
def committed():
    return struct.unpack("q", os.pread(published, 8, 0))[0]
def commit_of(rows):
    # The commit that the rows are the state of, else None.
    if not rows or rows[0][0] != "http://count/":
        return None
    n = seconds_of(rows[0][1])
    first = max(1, n - window + 1)
    if len(rows) != n - first + 2:
        return None
    for i, row in enumerate(rows[1:]):
        k = first + i
        if seconds_of(row[1]) != k or row[0] != f"https://site{k % 9973}.example/path/{k}":
            return None
    return n
gaps, stop = [], threading.Event()
def tick():
    last = time.perf_counter()
    while not stop.is_set():
        time.sleep(0.001)
        now = time.perf_counter()
        if now - last > 0.002:
            gaps.append((last, now - 0.001))
        last = now
ticker = threading.Thread(target=tick)
ticker.start()
read_ok = torn = stale = 0
windows = []
for _ in range(calls):
    before = committed()
    start = time.perf_counter()
    try:
        rows = read()
    except Exception:
        rows = None
    windows.append((start, time.perf_counter()))
    if rows is None:
        continue
    read_ok += 1
    n = commit_of(rows)
    if n is None:
        torn += 1
    elif n < before:
        stale += 1
    rows = None
stop.set()
ticker.join()
held = [min(g1, w1) - max(g0, w0) for g0, g1 in gaps for w0, w1 in windows if g0 < w1 and w0 < g1]
print(json.dumps({"read": read_ok, "torn": torn, "stale": stale, "slowest": max(w1 - w0 for w0, w1 in windows),
                  "lock_ms": 1000 * max(held, default=0.0), "commits": committed()}))
"""


def build_store(path, rows, url_of, filler):
    """A Gecko store with rows visits; the last LOGGED_ROWS only in the log of
    the connection returned, which keeps them there."""
    path.parent.mkdir(parents=True, exist_ok=True)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA page_size=32768")
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA wal_autocheckpoint=0")
    db.execute("CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, title TEXT, last_visit_date INTEGER, "
               "description TEXT)")

    def visits(first, last):
        for i in range(first, last + 1):
            yield i, url_of(i), f"Page {i}", 1_600_000_000_000_000 + i * 1_000_000, filler(i)

    db.execute("BEGIN")
    db.executemany("INSERT INTO moz_places VALUES (?, ?, ?, ?, ?)", visits(1, rows - LOGGED_ROWS))
    db.execute("COMMIT")
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    for first in range(rows - LOGGED_ROWS + 1, rows + 1, 100):
        db.execute("BEGIN")
        db.executemany("INSERT INTO moz_places VALUES (?, ?, ?, ?, ?)", visits(first, min(first + 99, rows)))
        db.execute("COMMIT")
    return db


def read_once(side, home, runtime, temporary, store):
    copies = (runtime / "ovix", temporary)
    stop = runtime.parent / "stop"
    stop.unlink(missing_ok=True)
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_RUNTIME_DIR=str(runtime),
               TMPDIR=str(temporary), STORE=str(store))
    watcher = subprocess.Popen([sys.executable, "-c", WATCHER, str(runtime), str(temporary)],
                               stdout=subprocess.PIPE, text=True)
    try:
        child = subprocess.run([sys.executable, "-c", READER, side, *map(str, copies)], env=env,
                               capture_output=True, text=True, check=True)
    finally:
        stop.touch()
        temporary_peak = int(watcher.communicate()[0])
    result = json.loads(child.stdout)
    result["temporary_mib"] = temporary_peak / 2**20
    return result


def compare(name, home, runtime, temporary, store, runs):
    print(f"\n{name}: {store.stat().st_size / 1e9:.2f} GB database, "
          f"{os.path.getsize(str(store) + '-wal') / 1e6:.1f} MB log")
    print(f"{'run':>4} {'side':>6} {'rows':>8} {'seconds':>8} {'peak MiB':>9} {'lock ms':>8} {'temp MiB':>9} {'left':>5}")
    ratios = {"seconds": [], "peak_mib": []}
    for run in range(1, runs + 1):
        results = {side: read_once(side, home, runtime, temporary, store) for side in ("python", "ovix")}
        for side, r in results.items():
            print(f"{run:>4} {side:>6} {r['rows']:>8} {r['seconds']:>8.3f} {r['peak_mib']:>9.1f} "
                  f"{r['lock_ms']:>8.1f} {r['temporary_mib']:>9.1f} {r['left']:>5}")
        for key in ratios:
            ratios[key].append(results["ovix"][key] / results["python"][key])
    print(f"median ovix/python: time {statistics.median(ratios['seconds']):.2f}x, "
          f"peak memory {statistics.median(ratios['peak_mib']):.2f}x")


def one_row_stores(home, count):
    """`count` Gecko profiles of one visit each; their databases."""
    stores = []
    for i in range(count):
        store = home / ".mozilla" / "firefox" / f"profile{i:04}" / "places.sqlite"
        store.parent.mkdir(parents=True)
        with sqlite3.connect(store) as db:
            db.execute("CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, last_visit_date INTEGER)")
            db.execute("INSERT INTO moz_places VALUES (1, ?, ?)", (f"http://{i}.example/", 10**15))
        db.close()
        stores.append(store)
    return stores


def compare_stores(scratch, home, runtime, temporary, counts, runs):
    print(f"\nmany stores, seconds of one call (mean and longest of the calls of {runs} processes a side)")
    print(f"{'stores':>7} {'calls':>6} {'python':>9} {'longest':>9} {'ovix':>9} {'longest':>9} {'ovix/python':>12}")
    firefox = home / ".mozilla" / "firefox"
    for count in counts:
        stores = one_row_stores(home, count)
        listing = Path(scratch) / "stores"
        listing.write_text("\n".join(map(str, stores)))
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_RUNTIME_DIR=str(runtime),
                   TMPDIR=str(temporary), STORES=str(listing))
        calls = max(5, 200 // count)
        times = {}
        for side in ("python", "ovix"):
            times[side] = []
            for _ in range(runs):
                child = subprocess.run([sys.executable, "-c", STORES_READER, side, str(calls)], env=env,
                                       capture_output=True, text=True, check=True)
                result = json.loads(child.stdout)
                assert result["rows"] == count, result
                times[side] += result["times"]
        mean = {side: statistics.mean(t) for side, t in times.items()}
        print(f"{count:>7} {calls:>6} {mean['python']:>9.5f} {max(times['python']):>9.5f} {mean['ovix']:>9.5f} "
              f"{max(times['ovix']):>9.5f} {mean['ovix'] / mean['python']:>11.1f}x")
        shutil.rmtree(firefox)


def beside_a_writer(scratch, home, runtime, temporary, rows, calls):
    """Both sides reading a store of `rows` visits that a writer changes
    without pause, with sqlite's default checkpoints and with none."""
    print(f"\nbeside a writer that never pauses: {rows:,} visits, {calls} calls a side "
          f"(expected of ovix: none torn or stale; on 1,000 visits at least 95 % read)")
    print(f"{'checkpoints':>12} {'side':>6} {'read':>5} {'torn':>5} {'stale':>6} {'slowest s':>10} {'lock ms':>8} "
          f"{'commits':>8} {'read %':>6}")
    store = home / ".mozilla" / "firefox" / "live" / "places.sqlite"
    # Without checkpoints the log grows for ever: there the writer syncs
    # each commit to the disk, which keeps the log to what the disk takes.
    for checkpoint, synchronous, name in ((1000, "NORMAL", "default"), (0, "FULL", "none")):
        for side in ("python", "ovix"):
            if store.parent.exists():
                shutil.rmtree(store.parent)
            store.parent.mkdir(parents=True)
            with sqlite3.connect(store) as db:
                db.execute("CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, last_visit_date INTEGER)")
                db.execute("INSERT INTO moz_places VALUES (0, 'http://count/', ?)", (rows * 10**6,))
                db.executemany("INSERT INTO moz_places VALUES (?, ?, ?)",
                               ((i, f"https://site{i % 9973}.example/path/{i}", i * 10**6) for i in range(1, rows + 1)))
            db.close()
            counter = Path(scratch) / "commits"
            counter.write_bytes(bytes(8))
            env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                       XDG_RUNTIME_DIR=str(runtime), TMPDIR=str(temporary))
            writer = subprocess.Popen([sys.executable, "-c", WRITER, str(store), str(checkpoint), synchronous,
                                       str(counter), str(rows)], stdout=subprocess.PIPE, text=True)
            try:
                assert writer.stdout.readline() == "ready\n"
                child = subprocess.run([sys.executable, "-c", WRITER_READER, side, str(calls), str(store),
                                        str(counter), str(rows)], env=env, capture_output=True, text=True, check=True)
            finally:
                writer.kill()
                writer.wait()
            r = json.loads(child.stdout)
            print(f"{name:>12} {side:>6} {r['read']:>5} {r['torn']:>5} {r['stale']:>6} {r['slowest']:>10.3f} "
                  f"{r['lock_ms']:>8.1f} {r['commits']:>8} {100 * r['read'] / calls:>6.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--folder", help="where to build the stores (default: a temporary folder)")
    parser.add_argument("--small", action="store_true", help="a tenth of the rows, for a quick look")
    parser.add_argument("--parts", default="stores,writer,large",
                        help="which to run, of: stores (1 and 1,000 small stores), writer (beside a writer that "
                             "never pauses), large (the two large stores)")
    args = parser.parse_args()
    scale = 10 if args.small else 1
    parts = set(args.parts.split(","))

    with tempfile.TemporaryDirectory(dir=args.folder) as scratch:
        scratch = os.path.realpath(scratch)
        home, runtime, temporary = Path(scratch) / "home", Path(scratch) / "run" / "runtime", Path(scratch) / "tmp"
        for folder in (home, runtime / "ovix", temporary):
            folder.mkdir(parents=True, mode=0o700)
        runtime.chmod(0o700)

        if "stores" in parts:
            compare_stores(scratch, home, runtime, temporary, (1, 1000), args.runs)
        if "writer" in parts:
            beside_a_writer(scratch, home, runtime, temporary, 1000, 100)
            beside_a_writer(scratch, home, runtime, temporary, 1_000_000 // scale, 5)
        if "large" not in parts:
            return

        store = home / ".mozilla" / "firefox" / "many" / "places.sqlite"
        start = time.perf_counter()
        writer = build_store(store, 1_000_000 // scale, lambda i: f"https://site{i % 9973}.example/path/{i}?q={i * 7}",
                             lambda i: None)
        print(f"built 1,000,000-visit store in {time.perf_counter() - start:.0f} s")
        compare("1,000,000 visits", home, runtime, temporary, store, args.runs)
        writer.close()
        os.remove(store)

        store = home / ".mozilla" / "firefox" / "large" / "places.sqlite"
        start = time.perf_counter()
        writer = build_store(store, 200_000 // scale, lambda i: f"https://site{i % 9973}.example/article/{i}",
                             lambda i: os.urandom(5000).hex())
        print(f"built 200,000-visit store in {time.perf_counter() - start:.0f} s")
        compare("200,000 visits of 10 KB", home, runtime, temporary, store, args.runs)
        writer.close()


if __name__ == "__main__":
    main()
