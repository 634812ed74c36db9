#!/usr/bin/env bash
# The soak run: the library (poscomm_soak_client, 64 threads of mixed card,
# point, KOI and VFT transactions with the host's faults in turn, a raw client
# sending garbage, idle connections) against poshost with its books in a
# database file, for the given minutes. Halfway through poshost is stopped
# with SIGTERM in the middle of the load and started again on the same books
# and port. Then it checks:
#   - every booking and reversal whose approved answer reached a client is in
#     the books, and each approved host log key was handed out once;
#   - no booking without its request in the books;
#   - both poshost runs ended with status 0 and no connection ended by an
#     error (no worker died);
#   - open descriptors flat: after the load they are back to the idle count of
#     the first start (give or take a few);
#   - memory flat: in the second half of each run (after the warm-up of the
#     threads' heaps) the process grows by at most 3 KiB a booking, and at the
#     end of a run of 10 minutes or more it is at most 1.1 times what it was
#     at minute 5 (the host keeps a bounded set of recent bookings in memory
#     and finds older ones in the books).
# With the mode "kill", poshost (with a journal beside its books) is killed
# instead with SIGKILL at random moments, every 3 to 15 s, and started again
# on the same files each time; after each kill a copy of the files is started
# once more and its journal compared with its books (the journal equals the
# books: the lines of a transaction that the kill kept from committing are
# cut off), and the checks above run at the end over every run.
# Memory, descriptors, threads and the books' counts are sampled every few
# seconds into build/soak/samples.txt; with gnuplot present the curves are
# drawn into build/soak/soak.png. The figures go to build/soak/summary.json.
# Usage: scripts/soak.sh [minutes, default 1] [threads, default 64] [restart|kill]
# SOAK_BUILD names another build folder (configured like the native preset),
# so that a long run keeps its programs while build/native changes;
# SOAK_OUT another folder for the results; SOAK_PREBUILT=1 takes the programs
# in SOAK_BUILD as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-1}
threads=${2:-64}
mode=${3:-restart}
case "$mode" in restart | kill) ;; *) echo "mode: restart or kill" >&2; exit 2 ;; esac
seconds=$(python3 -c "print(int(float('$minutes') * 60))")
build=${SOAK_BUILD:-build/native}
out=${SOAK_OUT:-build/soak}
host=$build/tools/poshost/poshost
client=$build/tests/poscomm_soak_client
interval=2
[ "$seconds" -gt 300 ] && interval=5

if [ "${SOAK_PREBUILT:-}" != 1 ]; then
  if [ "$build" = build/native ]; then
    cmake --preset native >/dev/null
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" --target poshost poscomm_soak_client -- -j6 >/dev/null
fi
rm -rf "$out"
mkdir -p "$out"

# Throw-away keys for the run, shared by the library and poshost.
export POSCOMM_CIPHER_PHRASE_24=SOAK-PHRASE-24-CHARS-OK!
export POSCOMM_CIPHER_PHRASE_12=SOAK-PHR-12!
export POSCOMM_ENVELOPE_DEFAULT_KEY=02,24,46,68,80,02,24,46
# Short waits of the library: a silent host costs 1.5 s, a host that is
# restarting a few quick attempts.
export POSCOMM_ANSWER_TIMEOUT_MS=1500 POSCOMM_CONNECT_TIMEOUT_MS=1000
export POSCOMM_CONNECT_ATTEMPTS=3 POSCOMM_CONNECT_PAUSE_MS=100

db=$out/books.db
host_args=(--db "$db" --delay-ms 300 --split-gap-ms 200 --silence-ms 10000 --read-limit-ms 3000)
[ "$mode" = kill ] && host_args+=(--journal "$out/journal.jsonl")
# On the way out, only the background jobs still running are ended: a
# killed host's number may belong to another program by then.
cleanup() {
  local live
  live=$(jobs -pr)
  [ -z "$live" ] || kill $live 2>/dev/null || true
}
trap cleanup EXIT

# start_host RUN LISTEN: starts poshost, sets host_pid and port.
start_host() {
  local run=$1 listen=$2
  "$host" --listen "$listen" "${host_args[@]}" --log "$out/host$run.log" >"$out/host$run.out" 2>&1 &
  host_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on' "$out/host$run.out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out/host$run.out" | head -1)
  [ -n "$port" ] || { echo "poshost did not start:"; cat "$out/host$run.out"; exit 1; }
  echo "$host_pid" >"$out/host.pid"
  echo "$run" >"$out/host.run"
}

# One sample: seconds since the start, run, resident KiB, descriptors, threads, bookings, requests.
sample() {
  local pid run
  pid=$(cat "$out/host.pid")
  run=$(cat "$out/host.run")
  [ -d "/proc/$pid" ] || return 0
  local rss fds tasks counts
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
  tasks=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
  counts=$(sqlite3 -separator ' ' "file:$db?mode=ro" \
    "SELECT (SELECT COUNT(*) FROM bookings), (SELECT COUNT(*) FROM requests)" 2>/dev/null || echo "- -")
  echo "$((SECONDS - start)) $run ${rss:-0} $fds $tasks $counts" >>"$out/samples.txt"
}

start=$SECONDS
start_host 1 127.0.0.1:0
sleep 1
sample
idle_fds=$(awk 'END { print $4 }' "$out/samples.txt")
( while sleep "$interval"; do sample; done ) &
sampler=$!

# check_copy DIR: starts poshost once on a copy of the killed host's files
# (which cuts the journal back to the books), then compares the journal's
# records with the books'. One line to $out/kills.txt.
check_copy() {
  local dir=$1
  "$host" --listen 127.0.0.1:0 --db "$dir/books.db" --journal "$dir/journal.jsonl" \
    --log "$dir/host.log" >"$dir/host.out" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    grep -q '^listening on' "$dir/host.out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # Only while it runs: once it has ended, its number may be another program's.
  ! jobs -pr | grep -qx "$pid" || kill -TERM "$pid" 2>/dev/null || true
  local copy_status=0
  wait "$pid" || copy_status=$?
  python3 - "$dir" "$copy_status" "$((SECONDS - start))" >>"$out/kills.txt" <<'PY'
import json, sqlite3, sys
dir, status, at = sys.argv[1], int(sys.argv[2]), sys.argv[3]
journal = {"request": set(), "book": set(), "reverse": set()}
for line in open(f"{dir}/journal.jsonl"):
    e = json.loads(line)
    kind = e.get("event")
    if kind == "request": journal["request"].add(str(e["id"]))
    elif kind == "book": journal["book"].add(e["booking"]["hostlogkey"])
    elif kind == "reverse": journal["reverse"].add(e["hostlogkey"])
db = sqlite3.connect(f"file:{dir}/books.db?mode=ro", uri=True)
books = {"request": {str(r[0]) for r in db.execute("SELECT id FROM requests")},
         "book": {r[0] for r in db.execute("SELECT hostlogkey FROM bookings")},
         "reverse": {r[0] for r in db.execute("SELECT hostlogkey FROM reversals")}}
cut = sum(1 for l in open(f"{dir}/host.log") if "never committed cut off" in l)
diff = {k: len(journal[k] ^ books[k]) for k in journal}
ok = status == 0 and not any(diff.values())
print(f"{at} s: {'ok' if ok else 'FAILED'} status={status} bookings={len(books['book'])} "
      f"requests={len(books['request'])} journal-books differences={diff} journal cut={cut}")
PY
  rm -rf "$dir"
}

if [ "$mode" = kill ]; then
  echo "=== soak: $threads client threads for ${seconds} s against poshost on port $port; SIGKILL every 3 to 15 s"
else
  echo "=== soak: $threads client threads for ${seconds} s against poshost on port $port; SIGTERM at $((seconds / 2)) s"
fi
"$client" "$port" "$seconds" "$threads" "$out/approved.txt" >"$out/client.json" &
client_pid=$!

status1=0
run=1
if [ "$mode" = kill ]; then
  : >"$out/kills.txt"
  stopped_at=0
  restarted_at=0
  while :; do
    pause=$(python3 -c "import random; print(round(random.uniform(3, 15), 1))")
    left=$((start + seconds - SECONDS - 4))
    python3 -c "import sys; sys.exit(0 if $pause < $left else 1)" || break
    sleep "$pause"
    kill -KILL "$host_pid"
    wait "$host_pid" 2>/dev/null || true
    [ "$stopped_at" -eq 0 ] && stopped_at=$((SECONDS - start))
    copy=$out/copy$run
    mkdir -p "$copy"
    cp "$db" "$copy/books.db"
    [ -f "$db-wal" ] && cp "$db-wal" "$copy/books.db-wal"
    cp "$out/journal.jsonl" "$copy/journal.jsonl"
    run=$((run + 1))
    start_host "$run" "127.0.0.1:$port"
    [ "$restarted_at" -eq 0 ] && restarted_at=$((SECONDS - start))
    check_copy "$copy"
  done
else
  sleep $((seconds / 2))
  kill -TERM "$host_pid"
  wait "$host_pid" || status1=$?
  stopped_at=$((SECONDS - start))
  run=2
  start_host 2 "127.0.0.1:$port"
  restarted_at=$((SECONDS - start))
fi

wait "$client_pid"
# The idle connections end at the host's read limit.
sleep 4
sample
kill -TERM "$host_pid"
status2=0
wait "$host_pid" || status2=$?
kill "$sampler" 2>/dev/null || true
wait "$sampler" 2>/dev/null || true

echo "=== checks"
sqlite3 "$db" <<SQL >"$out/checks.txt"
CREATE TEMP TABLE approved(kind TEXT, key TEXT);
.separator " "
.import $out/approved.txt approved
SELECT 'approved bookings', COUNT(*) FROM approved WHERE kind = 'B';
SELECT 'approved reversals', COUNT(*) FROM approved WHERE kind = 'R';
SELECT 'approved bookings missing from the books', COUNT(*) FROM approved a
  WHERE kind = 'B' AND NOT EXISTS (SELECT 1 FROM bookings b WHERE b.hostlogkey = a.key);
SELECT 'approved reversals missing from the books', COUNT(*) FROM approved a
  WHERE kind = 'R' AND NOT EXISTS (SELECT 1 FROM reversals r WHERE r.hostlogkey = a.key);
SELECT 'host log keys approved twice', COUNT(*) FROM
  (SELECT key FROM approved WHERE kind = 'B' GROUP BY key HAVING COUNT(*) > 1);
SELECT 'bookings without their request', COUNT(*) FROM bookings
  WHERE request_id IS NULL OR request_id NOT IN (SELECT id FROM requests);
SELECT 'reversals without their request', COUNT(*) FROM reversals
  WHERE request_id IS NULL OR request_id NOT IN (SELECT id FROM requests);
SELECT 'bookings', COUNT(*) FROM bookings;
SELECT 'reversals', COUNT(*) FROM reversals;
SELECT 'requests', COUNT(*) FROM requests;
SELECT 'requests not deciphered', COUNT(*) FROM requests WHERE message = 'undeciphered';
SQL
# The last run's journal, whole, against the books.
if [ "$mode" = kill ]; then
  mkdir -p "$out/copy-end"
  cp "$db" "$out/copy-end/books.db"
  [ -f "$db-wal" ] && cp "$db-wal" "$out/copy-end/books.db-wal"
  cp "$out/journal.jsonl" "$out/copy-end/journal.jsonl"
  check_copy "$out/copy-end"
else
  : >"$out/kills.txt"
fi
worker_errors=$(cat "$out"/host*.log | grep -c 'connection ended by' || true)
not_stored=$(cat "$out"/host*.log | grep -c 'could not store' || true)

python3 - "$out" "$idle_fds" "$status1" "$status2" "$worker_errors" "$not_stored" \
  "$stopped_at" "$restarted_at" "$seconds" "$threads" "$mode" "$run" <<'PY'
import json, sys
out, idle_fds, status1, status2, worker_errors, not_stored, stopped, restarted, seconds, threads, mode, runs = sys.argv[1:]
runs = int(runs)
kills = [line.rstrip("\n") for line in open(f"{out}/kills.txt")]
idle_fds, status1, status2, worker_errors, not_stored = map(int, (idle_fds, status1, status2, worker_errors, not_stored))
checks = {}
for line in open(f"{out}/checks.txt"):
    name, _, value = line.rstrip("\n").rpartition(" ")
    checks[name] = int(value)
samples = []
for line in open(f"{out}/samples.txt"):
    t, run, rss, fds, tasks, bookings, requests = line.split()
    if bookings == "-":
        continue
    samples.append((int(t), int(run), int(rss), int(fds), int(tasks), int(bookings), int(requests)))
client = json.load(open(f"{out}/client.json"))
results = client["results"]
faults = sum(sum(v.values()) for k, v in results.items() if k.startswith("fault-"))
garbage = sum(results.get("garbage", {}).values())
idle = sum(results.get("idle", {}).values())

# Memory per booking kept, after a warm-up, in each run: least squares of
# resident KiB against the bookings.
def slope(points):
    if len(points) < 3:
        return 0.0
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    return 0.0 if sxx == 0 else sum((p[0] - mx) * (p[1] - my) for p in points) / sxx
bytes_per_booking = []
for run in range(1, runs + 1):
    points = [(s[5], s[2] * 1024) for s in samples if s[1] == run]
    # A run too short to leave its warm-up behind (a kill after a few
    # seconds) says nothing of the memory a booking keeps.
    if len(points) < 10:
        bytes_per_booking.append(None)
        continue
    bytes_per_booking.append(slope(points[len(points) // 2:]))
# Resident memory at minute 5 and at the end of the load (the last sample of
# the second run), for runs of 10 minutes or more.
def resident_at(t):
    before = [s for s in samples if s[0] <= t]
    return before[-1][2] if before else 0
minute5 = resident_at(300)
last = samples[-1][2] if samples else 0
final_fds = samples[-1][3] if samples else 0
max_fds = max(s[3] for s in samples) if samples else 0
failures = []
def check(ok, text):
    if not ok:
        failures.append(text)
check(checks["approved bookings missing from the books"] == 0, "approved bookings missing from the books")
check(checks["approved reversals missing from the books"] == 0, "approved reversals missing from the books")
check(checks["host log keys approved twice"] == 0, "a host log key approved twice")
check(checks["bookings without their request"] == 0, "bookings without their request")
check(checks["reversals without their request"] == 0, "reversals without their request")
check(checks["approved bookings"] > 0, "no approved booking at all")
check(status1 == 0 and status2 == 0, f"poshost exit status {status1}, {status2}")
check(mode != "kill" or len(kills) >= 2, "not one kill")
check(all(" ok " in k for k in kills), "a journal that differs from its books after a kill")
check(worker_errors == 0, f"{worker_errors} connections ended by an error")
check(final_fds <= idle_fds + 8, f"descriptors after the load {final_fds}, idle at the start {idle_fds}")
check(all(b is None or b < 3072 for b in bytes_per_booking), f"memory per booking {bytes_per_booking}")
if int(seconds) >= 600 and mode == "restart":
    check(last <= 1.1 * minute5, f"resident memory {last} KiB at the end, {minute5} KiB at minute 5")
summary = {
    "seconds": int(seconds), "client threads": int(threads), "calls": client["calls"],
    "fault transactions": faults, "garbage requests": garbage, "idle connection rounds": idle,
    "mode": mode, "restarts": runs - 1, "first stop at s": int(stopped),
    "first serving again at s": int(restarted),
    "journal equals books after each kill": kills if mode == "kill" else "no journal",
    "bookings": checks["bookings"], "reversals": checks["reversals"], "requests": checks["requests"],
    "approved bookings seen by clients": checks["approved bookings"],
    "approved reversals seen by clients": checks["approved reversals"],
    "requests not deciphered": checks["requests not deciphered"],
    "bookings not stored (96)": not_stored,
    "resident MiB first, last": [round(samples[0][2] / 1024, 1), round(samples[-1][2] / 1024, 1)] if samples else [],
    "memory per booking kept, bytes (run 1, run 2)": [None if b is None else round(b) for b in bytes_per_booking],
    "resident MiB at minute 5, at the end": [round(minute5 / 1024, 1), round(last / 1024, 1)],
    "resident MiB at minutes 5, 10, 20, 30": [round(resident_at(m * 60) / 1024, 1)
                                              for m in (5, 10, 20, 30) if m * 60 <= int(seconds)],
    "resident at the end / at minute 5": (
        f"{last / minute5:.3f}, target at most 1.1: {'met' if last <= 1.1 * minute5 else 'NOT MET'}"
        if int(seconds) >= 600 and minute5 else "only in runs of 10 minutes or more"),
    "descriptors idle at start, max, after the load": [idle_fds, max_fds, final_fds],
    "threads max": max(s[4] for s in samples) if samples else 0,
    "samples": len(samples), "results": results, "failures": failures,
}
with open(f"{out}/summary.json", "w") as f:
    json.dump(summary, f, indent=1)
for k, v in summary.items():
    if k != "results":
        print(f"{k}: {v}")
sys.exit(1 if failures else 0)
PY
status=$?

if command -v gnuplot >/dev/null; then
  gnuplot <<GP || true
set terminal pngcairo size 1000,500 font ",10"
set output "$out/soak.png"
set title "poshost soak: ${threads} client threads, SIGTERM and restart at ${stopped_at} s"
set xlabel "seconds"
set ylabel "resident MiB"
set y2label "open descriptors, threads"
set ytics nomirror
set y2tics
set key top left
set arrow from ${stopped_at}, graph 0 to ${stopped_at}, graph 1 nohead dashtype 2
plot "$out/samples.txt" using 1:(\$3/1024) with lines lw 2 title "resident MiB", \
     "" using 1:4 axes x1y2 with lines title "descriptors", \
     "" using 1:5 axes x1y2 with lines title "threads"
GP
fi
[ "$status" -eq 0 ] && echo "soak passed" || echo "soak FAILED"
exit "$status"
