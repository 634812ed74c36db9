#!/usr/bin/env bash
# Runs every benchmark side by side with its peer, in one run, and writes
# docs/BENCHMARKS.md with the figures and docs/benchmarks-tps.png with the
# plot of transactions per second against concurrent clients.
#   1. frame transform: ours against OpenSSL's Triple DES + Crypto++'s 3-Way
#   2. one transaction without the network: everything around the cipher
#      against the cipher itself
#   3. sales end to end over loopback against poshost, 1 thread and 2 x cores,
#      against the minimal client and server (the baseline)
#   4. heap allocations of one approved sale and one KOI inquiry (a test)
#   5. poshost alone under 1, 16 and 256 concurrent clients, against the baseline
# Takes a few minutes. Not part of the test suite: timings on a shared machine
# are noisy; the ratios within one run are the figures to quote.
# Usage: scripts/bench.sh [seconds per load run, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-2}"
build=build/bench
out=$build/results
report=docs/BENCHMARKS.md
plot=docs/benchmarks-tps.png

# gnuplot draws the plot; only this script needs it.
if ! command -v gnuplot >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -q --no-install-recommends gnuplot-nox >/dev/null
fi

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
mkdir -p "$out"
rm -f "$out"/*.json "$out"/load.jsonl

# Throw-away keys for the run, shared by the library and poshost.
export POSCOMM_CIPHER_PHRASE_24=BENCH-PHRASE-24-CHARS-OK
export POSCOMM_CIPHER_PHRASE_12=BENCH-PHR-12
export POSCOMM_ENVELOPE_DEFAULT_KEY=01,23,45,67,89,01,23,45

gb_flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  --benchmark_min_time=0.3 --benchmark_format=json)
echo "=== 1. frame transform"
"$build/bench/frame_transform_bench" "${gb_flags[@]}" >"$out/frame.json"
echo "=== 2. one transaction without the network"
"$build/bench/transaction_bench" "${gb_flags[@]}" >"$out/transaction.json"

echo "=== 4. allocations"
if "$build/tests/poscomm_allocation_tests" >"$out/allocations.txt" 2>&1; then
  allocations=0
else
  allocations=$(grep -o 'Which is: [0-9]*' "$out/allocations.txt" | head -1 | grep -o '[0-9]*' || echo "?")
fi

servers=()
stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT

# Starts a server whose first output line is "listening on HOST:PORT"; sets port.
start_server() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  servers+=($!)
  for _ in $(seq 50); do
    grep -q '^listening on' "$log" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$log" | head -1)
  [ -n "$port" ] || { echo "no server: $*" >&2; cat "$log" >&2; exit 1; }
}

start_server "$out/serve.log" "$build/bench/loopback_load" serve
baseline_port=$port
baseline_pid=${servers[-1]}
start_server "$out/poshost.log" "$build/tools/poshost/poshost" --listen 127.0.0.1:0 --quiet
poshost_port=$port
poshost_pid=${servers[-1]}

cores=$(nproc)
clients_list=(1 16 $((2 * cores)) 256)
# Each figure is taken in slices, the three modes in turn (baseline, poshost,
# library, baseline, ...), so that a machine whose speed drifts during the run
# moves all three alike and the ratios hold.
slices=4
slice_seconds=$(python3 -c "print($seconds / $slices)")
rm -f "$out"/samples-*.txt
echo "=== 3 and 5. loopback load: ${clients_list[*]} clients, ${seconds} s each in $slices slices"
for clients in "${clients_list[@]}"; do
  for _ in $(seq "$slices"); do
    "$build/bench/loopback_load" baseline --port "$baseline_port" --clients "$clients" \
      --seconds "$slice_seconds" --server-pid "$baseline_pid" \
      --samples "$out/samples-baseline-$clients.txt" >>"$out/load.jsonl"
    "$build/bench/loopback_load" host --port "$poshost_port" --clients "$clients" \
      --seconds "$slice_seconds" --server-pid "$poshost_pid" \
      --samples "$out/samples-host-$clients.txt" >>"$out/load.jsonl"
    "$build/bench/loopback_load" sale --port "$poshost_port" --clients "$clients" \
      --seconds "$slice_seconds" --server-pid "$poshost_pid" \
      --samples "$out/samples-sale-$clients.txt" >>"$out/load.jsonl"
  done
done
stop_servers
servers=()

echo "=== report"
python3 - "$out" "$report" "$plot" "$allocations" "$seconds" <<'PY'
import json, os, platform, subprocess, sys

out, report, plot, allocations, seconds = sys.argv[1:6]

def medians(path):
    runs = json.load(open(path))
    result = {}
    for b in runs["benchmarks"]:
        if b.get("aggregate_name") == "median":
            # Processor time: on a shared machine it is steadier than wall time;
            # benchmarks that time themselves (after a pause) give their own time.
            manual = b["run_name"].endswith("/manual_time")
            name = b["run_name"].replace("/manual_time", "")
            result[name] = b["real_time" if manual else "cpu_time"] / 1000.0  # microseconds
    return result, runs["context"]

frame, context = medians(os.path.join(out, "frame.json"))
transaction, _ = medians(os.path.join(out, "transaction.json"))
load = [json.loads(line) for line in open(os.path.join(out, "load.jsonl"))]
# The slices of one mode and client count taken together: rates over the whole
# time, percentiles over every latency, processor times per transaction.
def merge(mode, clients):
    runs = [r for r in load if r["mode"] == mode and r["clients"] == clients]
    count = sum(r["transactions"] for r in runs)
    merged = {"mode": mode, "clients": clients, "transactions": count,
              "errors": sum(r["errors"] for r in runs),
              "tps": count / sum(r["seconds"] for r in runs)}
    for key in ("client_cpu_us", "server_cpu_us"):
        if all(key in r for r in runs):
            merged[key] = sum(r[key] * r["transactions"] for r in runs) / max(count, 1)
    samples = sorted(float(line) for line in open(os.path.join(out, f"samples-{mode}-{clients}.txt")))
    pick = lambda p: samples[min(len(samples) - 1, int(p * len(samples)))] if samples else 0.0
    merged["p50_us"], merged["p99_us"] = pick(0.50), pick(0.99)
    return merged
merged = {key: merge(*key) for key in {(r["mode"], r["clients"]) for r in load}}
def row(mode, clients):
    return merged[(mode, clients)]
clients_list = sorted({r["clients"] for r in load})
cores = os.cpu_count()

def cpu_name():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor()

def flags():
    text = open("/proc/cpuinfo").read()
    return ", ".join(f for f in ("sse2", "avx2", "avx512f") if f" {f} " in text or f" {f}\n" in text)

FRAME_TARGET = "frame transform at most half the peers' time"
checks = []
def yes(ok, name):
    checks.append((name, ok))
    return "met" if ok else "**not met**"

# Why a target can miss here; printed only for the targets this run misses.
WHY = {
    "frame transform at most half the peers' time":
        "the bitsliced Triple DES dominates; on a processor without AVX2 the 128-block SSE2 "
        "kernel needs two batches for the 132 blocks of a frame.",
    "around the cipher below a quarter of it":
        "the work around the cipher is a few microseconds of layout and parsing; a miss means the "
        "cipher got faster than the rest, or the run was disturbed.",
    "one thread at least 0.8 of the baseline":
        "one sale is the baseline's bare exchange plus, one after another, the library's "
        "encipher and decipher and poshost's decipher, booking and encipher. With one client the "
        "library's side used {sale_client:.0f} µs of processor time per sale against the bare "
        "client's {base_client:.0f} µs, and poshost {sale_server:.0f} µs against the minimal "
        "server's {base_server:.0f} µs (table above): about {extra:.0f} µs of work in series on "
        "top of the baseline's {base_p50:.0f} µs exchange, where 0.8 allows a quarter of the "
        "exchange ({quarter:.0f} µs). Two frame transforms on each side are the largest part: "
        "after a wait, as in a transaction, one encipher and decipher takes {paused:.1f} µs "
        "rather than the tight loop's {hot:.1f} µs (section 1), so about {four:.0f} µs of the "
        "chain is cipher work that the protocol puts on both ends.",
    "many threads grow like the baseline":
        "with more threads than cores the library's cipher work and poshost's compete for the "
        "same processors, so the sales cannot grow as far as the bare exchange does.",
    "no heap allocation in a successful transaction":
        "see the allocation test's output in build/bench/results/allocations.txt.",
    "poshost at 256 clients at least 0.7 of the baseline":
        "poshost does per request what the minimal server does not: two frame transforms, the "
        "card digest and the booking (its processor time per request is in the table); with 256 "
        "clients and the client program on the same processors, that work, not the network, sets "
        "the rate.",
}

ours, peers = frame["BM_Ours_EncryptDecrypt"], frame["BM_Peers_EncryptDecrypt"]
ours_paused = frame["BM_Ours_EncryptDecrypt_AfterAPause"]
peers_paused = frame["BM_Peers_EncryptDecrypt_AfterAPause"]
lines = []
w = lines.append
w("# Benchmarks")
w("")
w("Written by `scripts/bench.sh` (every figure below comes from one run of it). Ratios are the")
w("figures to quote: absolute times vary from machine to machine, and this machine is shared, so")
w("the load figures in particular move from run to run.")
w("")
w("## Machine")
w("")
w(f"- {cpu_name()}, {cores} logical processors ({flags()}); {platform.system()} {platform.release()}")
load_avg = context.get("load_avg") or []
w(f"- load average when the benchmarks started: {load_avg[0]:.1f}" if load_avg else "- load average: unknown")
w(f"- cipher kernels chosen on this processor: {'AVX2' if 'avx2' in flags() else 'SSE2'}")
gcc = subprocess.run(["gcc", "-dumpfullversion"], capture_output=True, text=True).stdout.strip()
w(f"- build: preset `bench` (Release), GCC {gcc}")
w("")
w("## Commands")
w("")
w("```sh")
w(f"scripts/bench.sh {seconds}        # all of it; the argument is the seconds of each load run")
w("build/bench/bench/frame_transform_bench           # 1")
w("build/bench/bench/transaction_bench               # 2")
w("build/bench/bench/loopback_load serve             # 3, 5: the baseline server")
w("build/bench/bench/loopback_load baseline|host|sale --port P --clients N --seconds S")
w("build/bench/tests/poscomm_allocation_tests        # 4")
w("```")
w("")
w("## 1. Frame transform")
w("")
w("One 1056-byte frame enciphered and deciphered (Triple DES over 132 blocks, 3-Way over 88,")
w("key schedules built for every frame), all three checked to give the same bytes first.")
w("Processor time per call, median of five runs.")
w("")
w("| | processor time per encipher + decipher | ratio to the peers | target |")
w("|---|---|---|---|")
w(f"| ours | {ours:.1f} µs | {ours / peers:.2f} | at most 0.50: {yes(ours / peers <= 0.5, FRAME_TARGET)} |")
w(f"| OpenSSL Triple DES ECB + Crypto++ 3-Way | {peers:.1f} µs | 1 | |")
w("")
w("In a transaction the transform runs after a wait (for the connection, for the answer). The")
w("same transform timed alone after a pause of 200 µs, elapsed time, median of five runs:")
w("")
w("| | after a 200 µs pause | in the tight loop above |")
w("|---|---|---|")
w(f"| ours | {ours_paused:.1f} µs | {ours:.1f} µs |")
w(f"| OpenSSL Triple DES ECB + Crypto++ 3-Way | {peers_paused:.1f} µs | {peers:.1f} µs |")
w("")
w("## 2. One transaction without the network")
w("")
w("In process, on an answer that the host simulator prepared once: input checks, layout,")
w("encipher, decipher, LRC check, reading the answer, wiping both buffers. \"Around the cipher\"")
w("is the same work without the two cipher calls. Processor time per call, median of five runs.")
w("")
w("| | whole | around the cipher | cipher (encipher + decipher) | around / cipher | target |")
w("|---|---|---|---|---|---|")
cipher = transaction["BM_CipherOfOneTransaction"]
for name, label in (("Sale", "sale"), ("PointInquiry", "point inquiry")):
    whole, around = transaction["BM_" + name], transaction["BM_" + name + "_AroundTheCipher"]
    w(f"| {label} | {whole:.1f} µs | {around:.2f} µs | {cipher:.1f} µs | {around / cipher:.3f} | "
      f"below 0.25: {yes(around / cipher < 0.25, 'around the cipher below a quarter of it')} |")
w("")
w("## 3. End to end over loopback")
w("")
w("Sales through `Qel_CCTransaction` against `poshost`, next to the baseline: a minimal client")
w("that connects, sends 1056 bytes, reads 1056 bytes and closes, against a minimal server that")
w(f"answers 1056 fixed bytes. Each figure is {seconds} s of load, taken in slices with the")
w("baseline and poshost in turn, so that the machine's drift during the run moves all alike.")
w("")
w("| threads | sales/s | p50 | p99 | errors | baseline/s | baseline p50 | baseline p99 | ratio | target |")
w("|---|---|---|---|---|---|---|---|---|---|")
for clients in (1, 2 * cores):
    s, b = row("sale", clients), row("baseline", clients)
    ratio = s["tps"] / b["tps"]
    if clients == 1:
        target = f"at least 0.8: {yes(ratio >= 0.8, 'one thread at least 0.8 of the baseline')}"
    else:
        growth = s["tps"] / row("sale", 1)["tps"]
        base_growth = b["tps"] / row("baseline", 1)["tps"]
        target = ("grows with the cores like the baseline: "
                  + yes(growth >= 0.8 * base_growth, "many threads grow like the baseline"))
    w(f"| {clients} | {s['tps']:.0f} | {s['p50_us']:.0f} µs | {s['p99_us']:.0f} µs | {s['errors']} | "
      f"{b['tps']:.0f} | {b['p50_us']:.0f} µs | {b['p99_us']:.0f} µs | {ratio:.2f} | {target} |")
one, many = row("sale", 1)["tps"], row("sale", 2 * cores)["tps"]
w("")
w("One thread, where the time goes: processor time (user and system, every thread) per")
w("transaction of the client program and of the server process over the same runs, next to the")
w("median latency. The exchange is one request after another, so the two sides' work adds up.")
w("")
w("| one client | p50 | client's processor time | server's processor time |")
w("|---|---|---|---|")
for mode, label in (("baseline", "baseline: minimal client and server"),
                    ("host", "prepared requests against poshost"),
                    ("sale", "library sales against poshost")):
    r = row(mode, 1)
    w(f"| {label} | {r['p50_us']:.0f} µs | {r.get('client_cpu_us', 0):.0f} µs | "
      f"{r.get('server_cpu_us', 0):.0f} µs |")
w("")
w(f"With {2 * cores} threads the library runs {many / one:.1f} times the sales of one thread; the"
  f" baseline grows {row('baseline', 2 * cores)['tps'] / row('baseline', 1)['tps']:.1f} times.")
w("")
w("## 4. Allocations")
w("")
w("Counted by a test (`tests/allocation/`): the program replaces operator new and the C")
w("library's malloc, calloc and realloc, and counts the calling thread's allocations during one")
w("export call against the host simulator on loopback.")
w("")
w("| transaction | heap allocations | target |")
w("|---|---|---|")
for label in ("approved sale (`Qel_CCTransaction`)", "KOI inquiry with a campaign (`Qel_KOIInquiryTransaction`)"):
    w(f"| {label} | {allocations if allocations != '0' else 0} | none: {yes(allocations == '0', 'no heap allocation in a successful transaction')} |")
w("")
w("## 5. Host simulator under load")
w("")
w("`poshost` alone: each client sends sale requests laid out and enciphered beforehand (4096")
w("order ids in turn), each on a new connection, and reads the answer whole; next to the same")
w(f"baseline. poshost's own work for one sale, in process (decipher, book and answer, encipher),")
w(f"takes {transaction['BM_HostAnswersOneSale']:.0f} µs (`transaction_bench`).")
w("")
w("| clients | poshost/s | p50 | p99 | errors | processor time per request | baseline/s | baseline p99 | baseline server's processor time | ratio | target |")
w("|---|---|---|---|---|---|---|---|---|---|---|")
for clients in clients_list:
    h, b = row("host", clients), row("baseline", clients)
    ratio = h["tps"] / b["tps"]
    target = (f"at least 0.7, no errors: {yes(ratio >= 0.7 and h['errors'] == 0, 'poshost at 256 clients at least 0.7 of the baseline')}"
              if clients == 256 else "")
    w(f"| {clients} | {h['tps']:.0f} | {h['p50_us']:.0f} µs | {h['p99_us']:.0f} µs | {h['errors']} | "
      f"{h.get('server_cpu_us', 0):.0f} µs | {b['tps']:.0f} | {b['p99_us']:.0f} µs | "
      f"{b.get('server_cpu_us', 0):.0f} µs | {ratio:.2f} | {target} |")
w("")
w("![transactions per second against concurrent clients](benchmarks-tps.png)")
w("")
w("## Where a target is not met, and why")
w("")
unmet = [name for name, ok in checks if not ok]
if not unmet:
    w("Every target is met in this run.")
one_thread = {
    "sale_client": row("sale", 1).get("client_cpu_us", 0),
    "base_client": row("baseline", 1).get("client_cpu_us", 0),
    "sale_server": row("sale", 1).get("server_cpu_us", 0),
    "base_server": row("baseline", 1).get("server_cpu_us", 0),
    "base_p50": row("baseline", 1)["p50_us"],
}
one_thread["extra"] = (one_thread["sale_client"] - one_thread["base_client"]
                       + one_thread["sale_server"] - one_thread["base_server"])
one_thread["quarter"] = one_thread["base_p50"] / 4
one_thread["paused"], one_thread["hot"] = ours_paused, ours
one_thread["four"] = 2 * ours_paused
for name in unmet:
    w(f"- **{name}**: {WHY[name].format(**one_thread)}")
w("")
open(report, "w").write("\n".join(lines) + "\n")

data = os.path.join(out, "tps.dat")
with open(data, "w") as f:
    f.write("# clients baseline poshost library\n")
    for c in clients_list:
        f.write(f"{c} {row('baseline', c)['tps']:.1f} {row('host', c)['tps']:.1f} {row('sale', c)['tps']:.1f}\n")
script = f"""
set terminal pngcairo size 900,560 noenhanced
set output '{plot}'
set title 'Transactions per second against concurrent clients (loopback)'
set xlabel 'concurrent clients'
set ylabel 'transactions per second'
set logscale x 2
set xrange [0.8:320]
set xtics ({", ".join(f"'{c}' {c}" for c in clients_list)})
set key top left
set grid
plot '{data}' using 1:2 with linespoints lw 2 title 'baseline (minimal client and server)', \\
     '{data}' using 1:3 with linespoints lw 2 title 'poshost (prepared requests)', \\
     '{data}' using 1:4 with linespoints lw 2 title 'library sales against poshost'
"""
subprocess.run(["gnuplot"], input=script, text=True, check=True)
print(f"wrote {report} and {plot}")
PY
