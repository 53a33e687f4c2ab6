# Shared steps of the end-to-end tests: a throwaway database, the concentrator simulator,
# an X server with a tray, and the real program in a folder of its own. Every process
# started here is stopped by `e2e_cleanup`, which the tests run on exit.
# Needs: E2E_BIN (folder holding tankwarden, libautomacao.so, concentrator-sim),
#        E2E_SRC (source tree), E2E_ARTIFACTS (folder for screenshots and logs).

set -euo pipefail

E2E_WORK=$(mktemp -d /tmp/tw-e2e-XXXXXX)
E2E_PIDS=()
export XDG_RUNTIME_DIR="$E2E_WORK/xdg"
mkdir -p "$XDG_RUNTIME_DIR" "$E2E_ARTIFACTS"
chmod 700 "$XDG_RUNTIME_DIR"

e2e_cleanup() {
    local rc=$?
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${E2E_PIDS[@]}"; do
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    "$E2E_SRC/tests/support/mariadb-fixture" stop "$E2E_WORK/db" >/dev/null 2>&1 || true
    if [ "$rc" -ne 0 ]; then
        echo "--- error file"; cat "$E2E_WORK/app/bomba.txt" 2>/dev/null | tr "\r" "\n" || true
        echo "--- program output"; cat "$E2E_WORK/app/tankwarden.log" 2>/dev/null || true
        echo "--- simulator output"; cat "$E2E_WORK/sim.log" 2>/dev/null || true
        cp "$E2E_WORK"/app/bomba.txt "$E2E_ARTIFACTS/" 2>/dev/null || true
    fi
    [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_WORK"
    exit "$rc"
}
trap e2e_cleanup EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

# wait_for SECONDS DESCRIPTION COMMAND...: polls until COMMAND succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(date +%s) + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.2
    done
}

start_database() { # loads the schema and the demo station pair into database "posto"
    "$E2E_SRC/tests/support/mariadb-fixture" start "$E2E_WORK/db" >/dev/null
    # shellcheck disable=SC1091
    . "$E2E_WORK/db/env"
    sql_root -e "CREATE DATABASE posto CHARACTER SET utf8mb4"
    sql_root posto <"$E2E_SRC/db/schema.sql"
    sql_root posto <"$E2E_SRC/db/demo-data.sql"
}
sql_root() { mariadb --no-defaults --socket="$TW_DB_SOCKET" -uroot "$@"; }
sql() { sql_root posto -N -B -e "$1"; }

start_simulator() { # extra simulator arguments...
    "$E2E_BIN/concentrator-sim" --port 0 --journal "$E2E_WORK/journal.txt" \
        --ready-file "$E2E_WORK/sim.ready" "$@" >"$E2E_WORK/sim.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 10 "the simulator" test -s "$E2E_WORK/sim.ready"
    SIM_PORT=$(grep -o '[0-9]\+' "$E2E_WORK/sim.ready" | head -1)
}

start_x() { # an X server with a system tray
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_WORK/display" \
        2>"$E2E_WORK/xvfb.log" &
    E2E_PIDS+=($!)
    wait_for 10 "Xvfb" test -s "$E2E_WORK/display"
    export DISPLAY=":$(cat "$E2E_WORK/display")"
    trayer --edge top --align right --widthtype request --heighttype pixel --height 32 \
        --SetDockType true --transparent false --tint 0x404040 >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for 10 "the tray" xdotool search --class trayer
}

# install_program INI_TEXT: the program and its module in a folder, settings beside them.
install_program() {
    mkdir -p "$E2E_WORK/app"
    cp "$E2E_BIN/tankwarden" "$E2E_BIN/libautomacao.so" "$E2E_WORK/app/"
    printf '%s\n' "$1" >"$E2E_WORK/app/tankwarden.ini"
}

station_ini() {
    cat <<INI
[Bombas]
Empresa=1
Auxiliar=2
Socket=127.0.0.1:$SIM_PORT
LimparMemo=N
[Mysql]
Host=127.0.0.1
Port=$TW_DB_PORT
Database=posto
INI
}

start_program() { # runs in its own folder, which receives bomba.txt
    (cd "$E2E_WORK/app" && exec ./tankwarden "$@") >"$E2E_WORK/app/tankwarden.log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=("$APP_PID")
}

screenshot() { import -window root "$E2E_ARTIFACTS/$1.png"; }

# sql_is QUERY VALUE: the query's answer is VALUE (for wait_for, which re-runs it).
sql_is() { [ "$(sql "$1")" = "$2" ]; }
