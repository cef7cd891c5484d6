#!/usr/bin/env bash
# Desktop figures under Xvfb: launch -> the title's first complete frame (no server configured, and with a
# local volley-server reachable), and frame times of a busy run with the software and the default renderer
# beside a plain SDL loop that replays the same draw calls with the same textures, at the same time.
#
#   tools/bench/desktop.sh [BUILD_DIR]        (default: build; needs volley, volley-server, bench_desktop_frame)
# Environment: LAUNCHES (10), BUSY_FROM (1200), BUSY_FRAMES (1200), SEED (7), LAUNCH_PROGRAM (the program
# whose launches are timed; default BUILD_DIR/volley; it takes volley's options).
set -euo pipefail

BUILD=${1:-build}
LAUNCHES=${LAUNCHES:-10}
BUSY_FROM=${BUSY_FROM:-1200}
BUSY_FRAMES=${BUSY_FRAMES:-1200}
SEED=${SEED:-7}
LAUNCH_PROGRAM=${LAUNCH_PROGRAM:-$BUILD/volley}
for p in volley volley-server bench_desktop_frame; do
  [[ -x $BUILD/$p ]] || { echo "desktop.sh: $BUILD/$p is missing (cmake --build $BUILD --target $p)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "desktop.sh: Xvfb is not installed (scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d /tmp/sv-bench-desktop-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Displays of our own, on the first free numbers: one for the game, one for the plain loop (a second window
# on the game's display would take its focus, and the game pauses when it loses focus).
start_display() {
  local n
  for n in $(seq "$1" 160); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
      Xvfb ":$n" -screen 0 1280x1280x24 -nolisten tcp >"$work/xvfb-$n.log" 2>&1 &
      pids+=($!)
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
      started_display=$n
      return 0
    fi
  done
  echo "desktop.sh: no free display number" >&2
  exit 1
}
start_display 90
display=$started_display
start_display $((display + 1))
plain_display=$started_display

export DISPLAY=":$display" SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_CONFIG_HOME="$work/config"
# Frames are timed without waiting for the display.
export SDL_RENDER_VSYNC=0
common=(--seed "$SEED" --clock 2026-12-23T08:00:00Z)

echo "== launch -> title's first complete frame ($LAUNCHES launches, software renderer)"
echo -n "no server configured: "
SDL_RENDER_DRIVER=software "$BUILD/bench_desktop_frame" launch --volley "$LAUNCH_PROGRAM" --runs "$LAUNCHES" \
  --work "$work/launch-none" -- "${common[@]}" 2>"$work/launch-none.log" || { cat "$work/launch-none.log" >&2; exit 1; }

mkdir -p "$work/server"
"$BUILD/volley-server" --port 0 --data-dir "$work/server" --clock 2026-12-23T08:00:00Z >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
address=""
for _ in $(seq 100); do
  address=$(grep -o 'https://127.0.0.1:[0-9]*' "$work/server.out" 2>/dev/null | head -1 || true)
  [[ -n $address ]] && break
  sleep 0.1
done
[[ -n $address ]] || { echo "desktop.sh: volley-server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
cert=$(find "$work/server" -name server-cert.pem | head -1)
printf '{"serverAddress": "%s", "serverCaFile": "%s"}\n' "$address" "$cert" >"$work/deployment.json"
echo -n "local server at $address: "
SDL_RENDER_DRIVER=software "$BUILD/bench_desktop_frame" launch --volley "$LAUNCH_PROGRAM" --runs "$LAUNCHES" \
  --work "$work/launch-server" -- "${common[@]}" --config "$work/deployment.json" 2>"$work/launch-server.log" \
  || { cat "$work/launch-server.log" >&2; exit 1; }

last=$((BUSY_FROM + BUSY_FRAMES - 1))
# The machine's load moves frame times more than anything we draw, so the timed run and the plain loop run at
# the same time: a first run records the draw calls of the busy frames, then a second run of the game is
# timed while the plain loop replays those calls beside it, its busy second aligned with the game's.
for renderer in software default; do
  echo "== busy run, frames $BUSY_FROM..$last, $renderer renderer, 576x1024"
  driver=()
  [[ $renderer == software ]] && driver=(SDL_RENDER_DRIVER=software)
  env "${driver[@]}" SV_DRAW_DUMP="$work/dump-$renderer.txt:$BUSY_FROM:$BUSY_FRAMES" \
    "$BUILD/volley" --data-dir "$work/record-$renderer" --offline --bot "${common[@]}" --frames $((last + 1)) \
    >"$work/record-$renderer.out" 2>"$work/record-$renderer.err" || { cat "$work/record-$renderer.err" >&2; exit 1; }
  env "${driver[@]}" SV_FRAME_TIMES="$work/frames-$renderer.txt" \
    "$BUILD/volley" --data-dir "$work/run-$renderer" --offline --bot "${common[@]}" --frames $((last + 1)) \
    >"$work/run-$renderer.out" 2>"$work/run-$renderer.err" &
  game=$!
  sleep "$(awk "BEGIN { s = $BUSY_FROM / 60 - 1; print (s > 0 ? s : 0) }")"
  plain=$(env "${driver[@]}" DISPLAY=":$plain_display" "$BUILD/bench_desktop_frame" replay --dump "$work/dump-$renderer.txt" --repeat 1)
  wait "$game" || { cat "$work/run-$renderer.err" >&2; exit 1; }
  echo -n "game frame:      "
  "$BUILD/bench_desktop_frame" stats --times "$work/frames-$renderer.txt" --from "$BUSY_FROM" --to "$last"
  echo "plain SDL loop:  $plain"
done
