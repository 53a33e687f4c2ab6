#!/usr/bin/env bash
# The real program under the faults a station meets, with a module that forgets a fill as soon
# as it has handed it over: the database killed mid-fill and restarted, stopped and continued,
# the program killed mid-fill and started again, and the error file unwritable while the server
# refuses the inserts, then both put right. Afterwards every fill the concentrator served is in
# bicos exactly once.
. "$(dirname "$0")/lib.sh"

start_database
fills=48
{
    echo "# nozzle|amount|volume|unit price|date|time|raw text|pulses|totaliser"
    for i in $(seq 1 $fills); do
        n=$(((i - 1) % 8 + 1))
        nozzle=$(printf '%02d' $n)
        minute=$(printf '%02d' $((i % 60)))
        # each nozzle's totaliser moves by its fills' 2 litres: no gap in the readings
        echo "$nozzle|10.00|2.000|5.000|12/11/2026|09:$minute|fill $i on $nozzle|200|$((1000 * n + 2 * ((i - 1) / 8 + 1))).25"
    done
} >"$E2E_WORK/fills.txt"
start_simulator --scenario "$E2E_WORK/fills.txt" --served-log "$E2E_WORK/served.txt"
install_program "$(station_ini)"
cp "$E2E_BIN/libautomacao-forgetful.so" "$E2E_WORK/app/"
export TANKWARDEN_MODULE="$E2E_WORK/app/libautomacao-forgetful.so"
export QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8
start_program

served() { [ -f "$E2E_WORK/served.txt" ] && wc -l <"$E2E_WORK/served.txt" || echo 0; }
served_at_least() { [ "$(served)" -ge "$1" ]; }
wait_served() { # N more fills than now
    local target=$(($(served) + $1))
    wait_for 60 "$target fills served" served_at_least "$target"
}
journal_lists() { (cd "$E2E_WORK/app" && ./tankwarden --journal) | grep -q "$1"; }
db_pid() { cat "$E2E_WORK/db/mysqld.pid"; }
# filed_at_least N TEXT: the error file holds TEXT at least N times
filed_at_least() { [ "$(grep -c "$2" "$E2E_WORK/app/bomba.txt" 2>/dev/null)" -ge "$1" ]; }
gone() { ! [ -e "/proc/$1" ] || grep -q '^State:.*Z' "/proc/$1/status"; }

wait_served 3

echo "--- the database killed the moment a fill is served, twice"
for outage in 1 2; do
    wait_served 1
    pid=$(db_pid)
    kill -9 "$pid"
    wait_for 10 "the database to die" gone "$pid"
    wait_served 1 # taken while the database is away
    "$E2E_SRC/tests/support/mariadb-fixture" up "$E2E_WORK/db" >/dev/null
    wait_for 60 "the loss and the recovery filed" filed_at_least "$outage" 'restabelecida'
    filed_at_least "$outage" 'Lost connection\|gone away' || fail "the loss was not filed"
done
wait_served 2

echo "--- the database host stops answering, then goes on"
kill -STOP "$(db_pid)"
wait_served 1
wait_for 20 "a fill kept while its recording waits" journal_lists pending
kill -CONT "$(db_pid)"
wait_served 2

echo "--- the program killed while a fill is being recorded"
kill -STOP "$(db_pid)"
wait_served 1
wait_for 20 "a fill kept while its recording waits" journal_lists pending
kill -9 "$APP_PID"
wait_for 10 "the program to die" gone "$APP_PID"
kill -CONT "$(db_pid)"
start_program
wait_served 2

echo "--- the error file unwritable while the server refuses the inserts"
touch "$E2E_WORK/app/bomba.txt"
mv "$E2E_WORK/app/bomba.txt" "$E2E_WORK/bomba.saved"
mkdir "$E2E_WORK/app/bomba.txt"
sql "RENAME TABLE bicos TO bicos_off"
wait_served 2
wait_for 20 "a refused fill kept as failed" journal_lists failed
sql "RENAME TABLE bicos_off TO bicos"
rmdir "$E2E_WORK/app/bomba.txt"
mv "$E2E_WORK/bomba.saved" "$E2E_WORK/app/bomba.txt"
(cd "$E2E_WORK/app" && ./tankwarden --resend-failed) | grep -q 'returned to pending' ||
    fail "--resend-failed"

echo "--- every fill served, and recorded"
wait_for 120 "all $fills fills served" served_at_least "$fills"
wait_for 60 "nothing left in the journal" journal_lists 'Every fill'
wait_for 30 "$fills rows in bicos" sql_is 'SELECT COUNT(*) FROM bicos' "$fills"

expected=$(awk -F'|' '{ printf "%d %s\n", $1, $9 }' "$E2E_WORK/served.txt" | sort)
got=$(sql "SELECT bico, encerrante FROM bicos" | tr '\t' ' ' | sort)
[ "$expected" = "$got" ] || fail "bicos differs from the fills served:
$(diff <(echo "$expected") <(echo "$got"))"
[ "$(sort -u <<<"$got" | wc -l)" = "$fills" ] || fail "a fill recorded twice"
! grep -q 'encerrante' "$E2E_WORK/app/bomba.txt" || fail "continuous readings reported as a gap"
kill -0 "$APP_PID" || fail "the program ended"
echo "faults end to end: $fills fills served, $fills recorded, none lost, none twice"
