#!/usr/bin/env bash
# Stalls of the window: the real program under Xvfb with a real tray (trayer), a throwaway
# MariaDB and concentrator-sim generating fills, pinged by stall_probe (_NET_WM_PING every 20 ms,
# less the wait of a reference client pinged in the same tick). Three runs, each with a fresh
# program folder and simulator:
#   normal            fills arriving, nothing wrong;
#   database stopped  the server stopped (SIGSTOP) for 30 s while fills arrive, then continued;
#   slow concentrator concentrator-sim --delay 3000, the program run with AUTOMACAO_TIMEOUT_MS=5000.
# Prints the probe's figures for each run and the longest stall; target under 50 ms in each.
# Run it as build/bench/app_stall_bench [SECONDS] (default 30: the normal and slow runs' length;
# the database run lasts 20 s longer). Needs xvfb, trayer, xdotool, x11-utils, mariadb-server.
. "$E2E_SRC/tests/e2e/lib.sh"
PROBE=$1
RUN_SECONDS=${2:-30}
FREEZE_SECONDS=30
RESULTS=()

main_window() { xdotool search --onlyvisible --name '^TankWarden by Quorix' | head -1; }
recorded() { sql 'SELECT COUNT(*) FROM bicos'; }
more_recorded_than() { [ "$(recorded)" -gt "$1" ]; }
journal_all_recorded() { (cd "$E2E_WORK/app" && ./tankwarden --journal | grep -q 'is recorded'); }

# begin_run SIMULATOR_ARGS...: a new simulator and the program in a fresh folder, its window up
# and its first fill recorded.
begin_run() {
    [ -z "${SIM_PID:-}" ] || { kill "$SIM_PID"; wait "$SIM_PID" 2>/dev/null || true; }
    rm -f "$E2E_WORK/sim.ready"
    start_simulator --generate 60 --nozzles 01,02,03,04,05,06,07,08 --seed 7 "$@"
    SIM_PID=${E2E_PIDS[-1]}
    rm -rf "$E2E_WORK/app"
    install_program "$(station_ini)"
    local before
    before=$(recorded)
    start_program
    wait_for 30 "the main window" main_window
    WINDOW=$(main_window)
    wait_for 60 "a first fill recorded" more_recorded_than "$before"
    RUN_START_COUNT=$(recorded)
}

# end_run NAME PROBE_OUTPUT: the program ended as a service manager ends it, the figures kept.
end_run() {
    local fills=$(($(recorded) - RUN_START_COUNT))
    kill -0 "$APP_PID" || fail "the program ended during the $1 run"
    kill -TERM "$APP_PID"
    wait_for 10 "the program to end" bash -c "! kill -0 $APP_PID"
    RESULTS+=("$(printf '%-18s %s fills-recorded %s\n  %-18s%s' "$1" "$(head -1 "$2")" "$fills" "" \
        "$(tail -n +2 "$2")")")
}

start_database
start_x

# normal
begin_run
"$PROBE" "$WINDOW" "$RUN_SECONDS" >"$E2E_WORK/probe-normal.txt"
end_run normal "$E2E_WORK/probe-normal.txt"

# the database host stops answering while fills arrive
begin_run
DB_PID=$(cat "$TW_DB_DIR/mysqld.pid")
"$PROBE" "$WINDOW" $((FREEZE_SECONDS + 20)) >"$E2E_WORK/probe-frozen.txt" &
probe=$!
sleep 5
kill -STOP "$DB_PID"
sleep "$FREEZE_SECONDS"
kill -CONT "$DB_PID"
wait "$probe"
echo "  (the server stopped from 5 s to $((5 + FREEZE_SECONDS)) s of the probe's run)" >>"$E2E_WORK/probe-frozen.txt"
# the fills taken meanwhile are recorded once the server answers again
wait_for 60 "the backlog recorded" journal_all_recorded
end_run "database stopped" "$E2E_WORK/probe-frozen.txt"

# a concentrator that answers 3 s late
export AUTOMACAO_TIMEOUT_MS=5000
begin_run --delay 3000
"$PROBE" "$WINDOW" "$RUN_SECONDS" >"$E2E_WORK/probe-slow.txt"
end_run "slow concentrator" "$E2E_WORK/probe-slow.txt"
unset AUTOMACAO_TIMEOUT_MS

echo "stalls of the window (probe every 20 ms, less a reference client's wait), target under 50 ms"
printf '  %s\n' "${RESULTS[@]}"
longest=$(printf '%s\n' "${RESULTS[@]}" | grep -o 'longest-stall [0-9.]*' | awk '{print $2}' | sort -g | tail -1)
echo "  longest stall of the three runs: $longest ms"
