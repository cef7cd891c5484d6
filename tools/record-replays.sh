#!/usr/bin/env bash
# Records the replays CI plays back (tests/fixtures/replays/*.replay) again, with the game built in the
# given folder. Run it only when a change is meant to change the game's sessions, and say which and why
# in the commit:
#   tools/record-replays.sh build
# Each replay is a seeded headless bot session on the source tree's data set, a fresh data folder, the
# fixed calendar the golden session uses and no network.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=tests/fixtures/replays
# name seed runs
sessions=(
  "bot-seed-2-one-run 2 1"
  "bot-seed-9-two-runs 9 2"
)
for s in "${sessions[@]}"; do
  read -r name seed runs <<<"$s"
  data=$(mktemp -d)
  LANG=en_US.UTF-8 XDG_CONFIG_HOME="$data/no-config" XDG_PICTURES_DIR="$data/Pictures" "$build/volley" --headless --bot --seed "$seed" \
    --runs "$runs" --offline --clock 2026-12-23T08:00:00Z --data-dir "$data/player" --resources resources \
    --record "$out/$name.replay" >/dev/null
  rm -rf "$data"
  echo "recorded $out/$name.replay"
done
