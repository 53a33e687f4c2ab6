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
        local log
        for log in xvfb trayer dbus; do
            [ -s "$E2E_WORK/$log.log" ] && { echo "--- $log output"; cat "$E2E_WORK/$log.log"; }
        done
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

start_x() { # an X server of our own, with a system tray
    local attempt display pid
    for attempt in $(seq 1 10); do
        # A display number far above those that servers started with -displayfd take (they
        # count up from 0, and one such server starting or ending while another does has
        # left a test with a display it could not open).
        display=$((200 + RANDOM % 800))
        [ ! -e "/tmp/.X$display-lock" ] || continue
        # -noreset: the readiness check is the last client to leave, and a server resetting then
        # refuses the next one (trayer)
        Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$E2E_WORK/xvfb.log" &
        pid=$!
        if x_server_up "$display" "$pid"; then
            E2E_PIDS+=("$pid")
            export DISPLAY=":$display"
            break
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [ "$attempt" -lt 10 ] || fail "no X server came up: $(cat "$E2E_WORK/xvfb.log")"
    done
    trayer --edge top --align right --widthtype request --heighttype pixel --height 32 \
        --SetDockType true --transparent false --tint 0x404040 >"$E2E_WORK/trayer.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 30 "the tray" tray_started
}
# x_server_up DISPLAY PID: waits (30 s at most) until the server PID holds DISPLAY and
# answers on it; fails at once when it has ended (the display was taken).
x_server_up() {
    local deadline=$(($(date +%s) + 30))
    while kill -0 "$2" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
        if [ "$({ tr -dc 0-9 <"/tmp/.X$1-lock"; } 2>/dev/null)" = "$2" ] &&
            xdpyinfo -display ":$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
tray_started() { xdotool search --classname '^panel$'; }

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

# --- finding and using the program's windows, as the operator sees them -------------------

start_accessibility() { # a session bus with the accessibility bus, as a desktop session has
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_WORK/dbus.address" \
        2>"$E2E_WORK/dbus.log" &
    E2E_PIDS+=($!)
    wait_for 10 "the session bus" test -s "$E2E_WORK/dbus.address"
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$E2E_WORK/dbus.address")
    export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    # started before the program, so the program finds it and registers its widgets
    wait_for 10 "the accessibility bus" dbus-send --session --print-reply --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress
}

# widget ROLE NAME [ROW_NAME]: "X Y W H [checked]" of a showing widget of the program, found
# by its role and name (tests/e2e/atspi.py); fails while there is none.
widget() { /usr/bin/python3 "$E2E_SRC/tests/e2e/atspi.py" "$@"; }
widget_checked() { widget "$@" | grep -qw checked; }
# click_widget BUTTON ROLE NAME [ROW_NAME]: waits for the widget, then clicks its middle.
click_widget() {
    local button=$1 x y w h
    shift
    wait_for 20 "the $1 \"$2\"" widget "$@"
    read -r x y w h _ < <(widget "$@")
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click "$button"
}

window_named() { xdotool search --onlyvisible --name "$1" | head -1 | grep .; }
no_window_named() { ! xdotool search --onlyvisible --name "$1" >/dev/null; }

# The program's icon: the window of the program that the tray holds.
tray_icon() {
    local tray
    tray=$(xdotool search --classname '^panel$' | head -1) || return 1
    xwininfo -tree -id "$tray" | awk '/\("tankwarden" "tankwarden"\)/ { print $1; found = 1; exit }
        END { exit !found }'
}
no_tray_icon() { ! tray_icon >/dev/null; }
click_tray_icon() { # BUTTON
    local icon
    wait_for 10 "the tray icon" tray_icon
    icon=$(tray_icon)
    eval "$(xdotool getwindowgeometry --shell "$icon" | sed 's/^/local /')"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}

# The open pop-up menu: a shown top-level window of the program that bypasses the window
# manager (the tray icon does too, but the tray holds it). Qt gives the menu no name and keeps
# it out of the accessibility tree.
popup_menu() {
    local w
    for w in $(xdotool search --onlyvisible --class '^tankwarden$'); do
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' &&
            xwininfo -tree -id "$w" | grep -q '^ *Parent window id: .*(the root window)' &&
            { echo "$w"; return 0; }
    done
    return 1
}
no_popup_menu() { ! popup_menu >/dev/null; }

# menu_rows MENU: the screen row through the middle of each line of text the menu shows, top
# to bottom, read from its picture: runs of rows holding ink, tall enough to be text (the
# frame and the separator are one or two rows).
menu_rows() {
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/local /')"
    import -window "$1" png:- | convert png:- -colorspace Gray -negate -scale '1x!' -depth 8 txt:- |
        awk -F'[(),: ]+' -v top="$Y" '
            NR > 1 { ink[$2] = $4; if (NR == 2 || $4 < low) low = $4; last = $2 }
            END {
                start = -1
                for (r = 0; r <= last + 1; r++) {
                    if (r <= last && ink[r] > low + 2) { if (start < 0) start = r; continue }
                    if (start >= 0 && r - start >= 3) print top + int((start + r - 1) / 2)
                    start = -1
                }
            }'
}
menu_shows() { # MENU COUNT: the menu is drawn, with COUNT lines of text
    [ "$(menu_rows "$1" | wc -l)" -eq "$2" ]
}

# sql_is QUERY VALUE: the query's answer is VALUE (for wait_for, which re-runs it).
sql_is() { [ "$(sql "$1")" = "$2" ]; }
