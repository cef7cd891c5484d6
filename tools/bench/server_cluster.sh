#!/usr/bin/env bash
# volley-server record uploads under wrk over loopback: 1,000 players, 64 keep-alive TLS connections.
# Four runs: one node on SQLite, one node on PostgreSQL, two nodes on one PostgreSQL database (32
# connections each), and two nodes again with one SIGKILLed halfway (the survivor's rate, p99 and errors).
# After the PostgreSQL runs every player's record is read through both nodes and must be the same.
#
#   tools/bench/server_cluster.sh [BUILD_DIR]     (default: build; needs volley-server, wrk, python3, PostgreSQL)
# Environment: SECONDS_PER_RUN (10), PLAYERS (1000), CONNECTIONS (64), THREADS (4: wrk threads per run).
# PostgreSQL runs as it would in production here: fsync and synchronous_commit on, like SQLite's full sync.
set -euo pipefail

BUILD=${1:-build}
RUN=${SECONDS_PER_RUN:-10}
PLAYERS=${PLAYERS:-1000}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-4}
here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$BUILD/volley-server")
[[ -x $server ]] || { echo "server_cluster.sh: $BUILD/volley-server is missing" >&2; exit 2; }
command -v wrk >/dev/null || { echo "server_cluster.sh: wrk is not installed (scripts/setup installs it)" >&2; exit 2; }
bin=$(pg_config --bindir 2>/dev/null || true)
[[ -x $bin/initdb ]] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $bin/initdb ]] || { echo "server_cluster.sh: PostgreSQL is not installed (scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d /tmp/sv-bench-cluster-XXXXXX)
as_pg=()
if [[ $(id -u) -eq 0 ]]; then
  as_pg=(runuser -u postgres --)
  chmod 711 "$work"
  mkdir "$work/pg" && chown postgres "$work/pg"
else
  mkdir "$work/pg"
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "${as_pg[@]}" "$bin/pg_ctl" -D "$work/pg/data" -m immediate -s stop 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

pgport=$(free_port)
"${as_pg[@]}" "$bin/initdb" -D "$work/pg/data" -A trust -U volley -E UTF8 --no-locale >/dev/null
"${as_pg[@]}" "$bin/pg_ctl" -D "$work/pg/data" -w -s -l "$work/pg/log" \
  -o "-p $pgport -k $work/pg -c listen_addresses=127.0.0.1 -c max_connections=300 -c shared_buffers=256MB" start
db=0

# start_node NAME DATA_DIR [DATABASE_URL] -> sets $port and appends the pid to pids
start_node() {
  local name=$1 data=$2 url=${3:-}
  mkdir -p "$data"
  if [[ -n $url ]]; then echo "{\"databaseUrl\": \"$url\"}" >"$work/$name.json"; else echo '{}' >"$work/$name.json"; fi
  "$server" --port 0 --data-dir "$data" --config "$work/$name.json" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  eval "${name}_pid=$!"
  for _ in $(seq 500); do
    port=$(sed -n 's/^listening on https:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$work/$name.out")
    [[ -n $port ]] && break
    sleep 0.02
  done
  [[ -n $port ]] || { echo "node $name did not start:"; cat "$work/$name.err"; exit 1; } >&2
  eval "${name}_port=$port"
}

new_database() {
  db=$((db + 1))
  "${as_pg[@]}" "$bin/psql" -q -h "$work/pg" -p "$pgport" -U volley -d postgres -c "CREATE DATABASE bench_$db"
  url="postgresql://volley@127.0.0.1:$pgport/bench_$db"
}

# players DATA_DIR PORT -> $work/players.lua: tokens and record indexes, made through the node.
players() {
  python3 "$here/server_cluster_players.py" "$2" "$1/server-cert.pem" "$PLAYERS" >"$work/players.lua"
}

# load NAME PORT CONNECTIONS SECONDS [WRK_THREADS] -> wrk's report in $work/NAME.wrk, answers per second in
# $work/NAME.seconds
load() {
  (cd "$work" && wrk -t "${5:-$THREADS}" -c "$3" -d "${4}s" --timeout 5s --latency -s "$here/server_cluster_upload.lua" \
    "https://127.0.0.1:$2" -- "$work/$1.seconds" >"$work/$1.wrk" 2>&1)
}

# after_kill LABEL NAME KILL_SECOND: the rate and refusals of whole seconds after the kill.
after_kill() {
  python3 - "$1" "$work/$2.seconds" "$3" <<'PY'
import sys
label, name, killed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = sorted(tuple(map(int, line.split())) for line in open(name))
after = [r for r in rows[:-1] if r[0] > killed]  # the last second is cut short by the end of the run
rate = sum(r[1] for r in after) / max(1, len(after))
print(f"{label:<34} {rate:>9.0f} uploads/s   over {len(after)} s after the kill, refused {sum(r[2] for r in rows)}")
PY
}

# report LABEL FILES... : requests per second (summed), p99 (the worst), errors (summed)
report() {
  local label=$1; shift
  python3 - "$label" "$@" <<'PY'
import re, sys
label, files = sys.argv[1], sys.argv[2:]
rate = 0.0; p99 = 0.0; errors = 0; requests = 0
def ms(value, unit):
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
for name in files:
    text = open(name).read()
    rate += float(re.search(r"Requests/sec:\s*([\d.]+)", text).group(1))
    requests += int(re.search(r"(\d+) requests in", text).group(1))
    m = re.search(r"99%\s+([\d.]+)(us|ms|s)\b", text)
    if m: p99 = max(p99, ms(m.group(1), m.group(2)))
    m = re.search(r"Non-2xx or 3xx responses:\s*(\d+)", text)
    if m: errors += int(m.group(1))
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
    if m: errors += sum(int(g) for g in m.groups())
print(f"{label:<34} {rate:>9.0f} uploads/s   p99 {p99:>7.1f} ms   errors {errors:>5}   ({requests} requests)")
PY
}

# same_records PORT_A PORT_B DATA_DIR: every player's record read through both nodes must agree.
same_records() {
  python3 "$here/server_cluster_players.py" --compare "$1" "$2" "$3/server-cert.pem" "$PLAYERS"
}

half=$((RUN / 2))
# Two nodes share the load generator's threads, so every run drives the nodes equally hard.
split=$(( THREADS / 2 > 0 ? THREADS / 2 : 1 ))
echo "== $PLAYERS players, $CONNECTIONS connections, ${RUN} s per run, wrk -t $THREADS; $(nproc) cores"

# 1. One node on SQLite.
start_node sqlite "$work/sqlite"
players "$work/sqlite" "$sqlite_port"
load sqlite "$sqlite_port" "$CONNECTIONS" "$RUN"
kill "$sqlite_pid"; wait "$sqlite_pid" || true
report "one node, SQLite" "$work/sqlite.wrk"

# 2. One node on PostgreSQL.
new_database
start_node pg1 "$work/shared" "$url"
players "$work/shared" "$pg1_port"
load pg1 "$pg1_port" "$CONNECTIONS" "$RUN"
kill "$pg1_pid"; wait "$pg1_pid" || true
report "one node, PostgreSQL" "$work/pg1.wrk"

# 3. Two nodes on one database, half the connections each.
new_database
start_node a "$work/shared" "$url"
start_node b "$work/shared" "$url"
players "$work/shared" "$a_port"
load twoa "$a_port" $((CONNECTIONS / 2)) "$RUN" "$split" &
wa=$!
load twob "$b_port" $((CONNECTIONS / 2)) "$RUN" "$split"
wait "$wa"
report "two nodes, PostgreSQL" "$work/twoa.wrk" "$work/twob.wrk"
same_records "$a_port" "$b_port" "$work/shared"

# 4. The same, and node a is SIGKILLed halfway.
load killa "$a_port" $((CONNECTIONS / 2)) "$RUN" "$split" &
wa=$!
load killb "$b_port" $((CONNECTIONS / 2)) "$RUN" "$split" &
wb=$!
sleep "$half"
{ kill -9 "$a_pid"; wait "$a_pid"; } 2>/dev/null || true
killed_at=$(date +%s)
wait "$wa" || true
wait "$wb"
report "two nodes, a killed at ${half} s: b" "$work/killb.wrk"
after_kill "  b alone, after the kill" killb "$killed_at"
report "  a (connections refused)" "$work/killa.wrk"
start_node c "$work/shared" "$url"
same_records "$b_port" "$c_port" "$work/shared"
