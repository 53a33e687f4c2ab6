#!/usr/bin/env bash
# The operator's controls on a real X server with a real system tray: the window, the tray
# icon's menu, the price window sending to the concentrator, a refused second instance, and
# a confirmed exit. Screenshots of each step are kept in $E2E_ARTIFACTS.
#
# Nothing waits a fixed time and nothing is found by a fixed position: windows are found by
# their titles, the icon among the tray's own windows, buttons and grid cells by their names
# through the accessibility bus, menu items among the lines of text the open menu shows; each
# step goes on once what it waits for is on the screen.
. "$(dirname "$0")/lib.sh"
X11_CLOSE=$1

start_database
cat >"$E2E_WORK/fills.txt" <<'FILLS'
01|29.50|5.000|5.899|12/11/2026|07:02|01 29.50 5.000 5.899|5000|100.000
FILLS
start_simulator --scenario "$E2E_WORK/fills.txt"
start_x
start_accessibility
install_program "$(station_ini)"
export LC_ALL=en_US.UTF-8
start_program

MAIN='^TankWarden by Quorix'
# The menu's items, top to bottom (the separator shows no text).
MENU_ITEMS=("Atualiza preços" "Atualiza horário" "Mostrar" "Sair")

open_menu() { # SHOT: waits until the menu is drawn with all its items, then takes SHOT
    local menu
    wait_for 30 "the menu" popup_menu
    menu=$(popup_menu)
    wait_for 30 "the menu drawn with its ${#MENU_ITEMS[@]} items" menu_shows "$menu" ${#MENU_ITEMS[@]}
    screenshot "$1"
}
choose() { # ITEM of the open menu
    local menu rows i
    menu=$(popup_menu) || fail "no menu open to choose $1 from"
    mapfile -t rows < <(menu_rows "$menu")
    for i in "${!MENU_ITEMS[@]}"; do
        [ "${MENU_ITEMS[$i]}" = "$1" ] || continue
        eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/local /')"
        xdotool mousemove $((X + WIDTH / 2)) "${rows[$i]}" click 1
        wait_for 30 "the menu to close after $1" no_popup_menu
        return 0
    done
    fail "the menu has no item $1"
}

wait_for 30 "the first fill recorded" sql_is 'SELECT COUNT(*) FROM bicos' 1
wait_for 30 "the main window" window_named "$MAIN"
wait_for 30 "the tray icon" tray_icon
screenshot 01-main-window

# closing hides the window; the icon stays
"$X11_CLOSE" "$(window_named "$MAIN")"
wait_for 30 "the window to hide" no_window_named "$MAIN"
tray_icon >/dev/null || fail "closing the window removed the tray icon"

click_tray_icon 3
open_menu 02-tray-menu
choose "Mostrar"
wait_for 30 "Mostrar to show the window" window_named "$MAIN"
wait_for 30 "Mostrar to remove the tray icon" no_tray_icon
screenshot 03-shown-again

# a second instance is refused and leaves the first alone
(cd "$E2E_WORK/app" && exec ./tankwarden) >"$E2E_WORK/second.log" 2>&1 &
second=$!
E2E_PIDS+=("$second")
wait_for 30 "the refusal box" window_named '^Information$'
wait_for 30 "the refusal box's button" widget "push button" "OK"
screenshot 04-second-instance
click_widget 1 "push button" "OK"
wait_for 30 "the second instance to end" bash -c "! kill -0 $second"
kill -0 "$APP_PID" || fail "the first instance ended"

# the price window (the icon is gone while the window shows: its own menu opens it, from a
# right click outside the log view, on the error counter)
click_widget 3 label "Erros: 0"
open_menu 05-window-menu
choose "Atualiza preços"
wait_for 30 "the price window" window_named '^Produtos$'
click_widget 1 cell "Gasolina Comum"
wait_for 30 "the product marked" widget_checked cell "" "Gasolina Comum"
screenshot 06-price-window
click_widget 1 "push button" "Enviar Precos"
wait_for 30 "the closing message" window_named '^Pistalon$'
wait_for 30 "the closing message's button" widget "push button" "OK"
screenshot 07-prices-sent
click_widget 1 "push button" "OK"
wait_for 30 "the message to close" no_window_named '^Pistalon$'
grep -q 'SetPrice nozzle=1 price=5.899 mode=3 result=1' "$E2E_WORK/journal.txt" ||
    fail "journal: $(cat "$E2E_WORK/journal.txt" 2>/dev/null)"
grep -q 'SetPrice nozzle=5 price=5.879 mode=3 result=1' "$E2E_WORK/journal.txt" ||
    fail "the auxiliary station's pump gets its own price: $(cat "$E2E_WORK/journal.txt")"
"$X11_CLOSE" "$(window_named '^Produtos$')"
wait_for 30 "the price window to close" no_window_named '^Produtos$'

# Sair, answered Yes, ends the program: from the tray, once the window is closed again
"$X11_CLOSE" "$(window_named "$MAIN")"
wait_for 30 "the window to hide" no_window_named "$MAIN"
click_tray_icon 3
open_menu 08-tray-menu-again
choose "Sair"
wait_for 30 "the confirmation" window_named '^Atenção$'
wait_for 30 "the confirmation's button" widget "push button" "Yes"
screenshot 09-confirm-exit
click_widget 1 "push button" "Yes"
wait_for 30 "the program to end" bash -c "! kill -0 $APP_PID"
wait "$APP_PID" || fail "the program ended with status $?"
echo "tray end to end: passed"
