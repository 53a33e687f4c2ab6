#!/usr/bin/env bash
# The operator's controls on a real X server with a real system tray: the window, the tray
# icon's menu, the price window sending to the concentrator, a refused second instance, and
# a confirmed exit. Screenshots of each step are kept in $E2E_ARTIFACTS.
. "$(dirname "$0")/lib.sh"
X11_CLOSE=$1

start_database
cat >"$E2E_WORK/fills.txt" <<'FILLS'
01|29.50|5.000|5.899|12/11/2026|07:02|01 29.50 5.000 5.899|5000|100.000
FILLS
start_simulator --scenario "$E2E_WORK/fills.txt"
start_x
install_program "$(station_ini)"
export LC_ALL=en_US.UTF-8
start_program

main_window() { xdotool search --onlyvisible --name '^TankWarden by Quorix' | head -1; }
visible_named() { xdotool search --onlyvisible --name "$1"; }
not_visible_named() { ! xdotool search --onlyvisible --name "$1"; }
geometry() { # WINDOW -> X Y W H
    xdotool getwindowgeometry --shell "$1" | awk -F= '{v[$1]=$2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}
# right-click the icon in the tray and wait for the menu
open_tray_menu() {
    local panel x y w h
    panel=$(xdotool search --name '^panel$' | head -1)
    read -r x y w h < <(geometry "$panel")
    local before
    before=$(visible_count)
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    wait_for 10 "the tray menu" more_visible_than "$before"
    sleep 0.3
}
# right-click the window outside the log view (the error counter strip)
open_window_menu() {
    local x y w h before
    read -r x y w h < <(geometry "$(main_window)")
    before=$(visible_count)
    xdotool mousemove $((x + w / 2)) $((y + h - 15)) click 3
    wait_for 10 "the window's menu" more_visible_than "$before"
    sleep 0.3
}
visible_count() { xdotool search --onlyvisible --class tankwarden 2>/dev/null | wc -l; }
more_visible_than() { [ "$(visible_count)" -gt "$1" ]; }
# picks the Nth item of the open menu (the separator is skipped by the keys)
pick() { local keys=(); for _ in $(seq 1 "$1"); do keys+=(Down); done; xdotool key "${keys[@]}" Return; }

wait_for 30 "the first fill recorded" sql_is 'SELECT COUNT(*) FROM bicos' 1
wait_for 15 "the main window" main_window
win=$(main_window)
screenshot 01-main-window

# closing hides the window; the icon stays
"$X11_CLOSE" "$win"
wait_for 10 "the window to hide" not_visible_named '^TankWarden by Quorix'

open_tray_menu
screenshot 02-tray-menu
pick 3 # Mostrar
wait_for 10 "Mostrar to show the window" main_window
screenshot 03-shown-again

# a second instance is refused and leaves the first alone
(cd "$E2E_WORK/app" && ./tankwarden) >"$E2E_WORK/second.log" 2>&1 &
second=$!
E2E_PIDS+=("$second")
wait_for 15 "the refusal box" visible_named '^Information$'
screenshot 04-second-instance
xdotool windowactivate --sync "$(visible_named '^Information$' | head -1)" 2>/dev/null || true
xdotool key Return
wait_for 10 "the second instance to end" bash -c "! kill -0 $second"
kill -0 "$APP_PID" || fail "the first instance ended"

# the price window (the icon is gone while the window shows: its own menu opens it)
open_window_menu
screenshot 05-window-menu
pick 1 # Atualiza preços
wait_for 15 "the price window" visible_named '^Produtos$'
prices=$(visible_named '^Produtos$' | head -1)
read -r px py pw ph < <(geometry "$prices")
xdotool mousemove $((px + 200)) $((py + 3 + 40)) click 1 # first data row
sleep 0.5
screenshot 06-price-window
xdotool mousemove $((px + 3 + 37)) $((py + ph - 20)) click 1 # Enviar Precos
wait_for 15 "the closing message" visible_named '^Pistalon$'
screenshot 07-prices-sent
xdotool key Return
wait_for 10 "the message to close" not_visible_named '^Pistalon$'
grep -q 'SetPrice nozzle=1 price=5.899 mode=3 result=1' "$E2E_WORK/journal.txt" ||
    fail "journal: $(cat "$E2E_WORK/journal.txt" 2>/dev/null)"
grep -q 'SetPrice nozzle=5 price=5.879 mode=3 result=1' "$E2E_WORK/journal.txt" ||
    fail "the auxiliary station's pump gets its own price: $(cat "$E2E_WORK/journal.txt")"
"$X11_CLOSE" "$prices"
wait_for 10 "the price window to close" not_visible_named '^Produtos$'

# Sair, answered Yes, ends the program: from the tray, once the window is closed again
"$X11_CLOSE" "$(main_window)"
wait_for 10 "the window to hide" not_visible_named '^TankWarden by Quorix'
open_tray_menu
screenshot 08-tray-menu-again
pick 4 # Sair
wait_for 10 "the confirmation" visible_named '^Atenção$'
screenshot 09-confirm-exit
xdotool key alt+y
wait_for 15 "the program to end" bash -c "! kill -0 $APP_PID"
wait "$APP_PID" || fail "the program ended with status $?"
echo "tray end to end: passed"
