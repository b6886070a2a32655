#!/usr/bin/env bash
# Runs the test command N times while other processes keep every core busy, and prints each
# run's time and failures: a test that passes only on a quiet machine shows up here.
#
#   scripts/stress-suite.sh N [--fresh|--cold]
#
# Without an option each run is scripts/test.sh in this checkout (its build trees are reused).
# With --fresh each run is the same command in a new clone of HEAD, as CI runs it (CI=true, no
# standard input), compiling through the machine's compiler cache; --cold also turns the cache
# off, so every file is compiled anew.
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:?usage: scripts/stress-suite.sh N [--fresh|--cold]}
FRESH=${2:-}
top=$PWD
out=$(mktemp -d "${TMPDIR:-/tmp}/stress-suite.XXXXXX")
echo "logs in $out"

busy=()
start_load() {
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        busy+=($!)
    done
}
stop_load() {
    [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
}
trap stop_load EXIT

summary=()
for run in $(seq "$N"); do
    log=$out/run$run.log
    if [ "$FRESH" = "--fresh" ] || [ "$FRESH" = "--cold" ]; then
        dir=$out/clone$run/work/main
        git clone -q "$top" "$dir"
        cmd=(env CI=true bash "$dir/scripts/test.sh")
        [ "$FRESH" = "--fresh" ] || cmd=(env CCACHE_DISABLE=1 "${cmd[@]}")
    else
        cmd=(bash scripts/test.sh)
    fi
    start_load
    begin=$(date +%s)
    status=0
    "${cmd[@]}" </dev/null >"$log" 2>&1 || status=$?
    end=$(date +%s)
    stop_load
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    failed=$(sed -n '/The following tests FAILED/,/^Errors while running/p' "$log" | grep -E '^\s+[0-9]+ - ' \
             | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';' || true)
    crashes=$(grep -E '^(==[0-9]+==ERROR|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer)' "$log" | head -3 | tr '\n' ';' || true)
    line="run $run: exit $status, $(( (end - begin) / 60 )) min $(( (end - begin) % 60 )) s, load at end $load"
    [ -z "$failed" ] || line+=", failed: $failed"
    [ -z "$crashes" ] || line+=", sanitizer: $crashes"
    if [ "$status" -ne 0 ] && [ -z "$failed" ]; then
        line+=", last lines: $(tail -5 "$log" | tr '\n' ' ')"
    fi
    echo "$line"
    summary+=("$line")
done
echo
printf '%s\n' "${summary[@]}"
for line in "${summary[@]}"; do
    case "$line" in *"exit 0,"*) ;; *) exit 1 ;; esac
done
