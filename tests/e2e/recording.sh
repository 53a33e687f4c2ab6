#!/usr/bin/env bash
# The real program, the real stand-in module and the simulator: the scenario's fills end up
# as rows of bicos, numbered, attributed and priced as the concentrator sent them.
. "$(dirname "$0")/lib.sh"

start_database
cat >"$E2E_WORK/fills.txt" <<'FILLS'
# nozzle|amount|volume|unit price|date|time|raw text|pulses|totaliser
01|150.00|25.428|5.899|12/10/2026|08:15|01 150.00 25.428 5.899|25428|1025.428
05|60.50|10.291|5.879|12/10/2026|08:16|05 60.50 10.291 5.879|10291|2010.291
ZZ|10.00|1.000|10.000|12/10/2026|08:17|ZZ broken nozzle|1000|1.000
08|46.99|10.000|4.699|12/10/2026|08:18|08 46.99 10.000 4.699|10000|500.000
FILLS
start_simulator --verbose --scenario "$E2E_WORK/fills.txt"
install_program "$(station_ini)"
export QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8
start_program

wait_for 30 "three recorded fills" sql_is 'SELECT COUNT(*) FROM bicos' 3
wait_for 10 "the failed fill in the error file" grep -q 'ZZ broken nozzle' "$E2E_WORK/app/bomba.txt"

got=$(sql "SELECT id, origem, bico, data, hora, quantidade, valor_total, valor_unitario,
                  encerrante, pulsos FROM bicos ORDER BY id" | tr '\t' ' ')
expected="1 1 1 2026-12-10 08:15:00 25.43 150.00 5.899 1025.43 25428
2 2 5 2026-12-10 08:16:00 10.29 60.50 5.879 2010.29 10291
4 2 8 2026-12-10 08:18:00 10.00 46.99 4.699 500.00 10000"
[ "$got" = "$expected" ] || fail "rows differ:
$got
expected:
$expected"
[ "$(sql 'SELECT COUNT(*) FROM log')" = 3 ] || fail "one log row per recorded fill"
grep -q "EConvertError error raised, with message : '\$ZZ' is not a valid integer value" \
    "$E2E_WORK/app/bomba.txt" || fail "error file line: $(cat "$E2E_WORK/app/bomba.txt")"
kill -0 "$APP_PID" || fail "the program ended"

# Stopped by the session or the service manager, it closes the link first: started again,
# it is not handed the last fill a second time.
kill -TERM "$APP_PID"
wait_for 10 "the program to end on SIGTERM" bash -c "! kill -0 $APP_PID"
wait "$APP_PID" || fail "the program ended with status $? on SIGTERM"
greetings=$(grep -c '^<- HELLO|' "$E2E_WORK/sim.log")
start_program
# the concentrator's answer to the first poll of the program started again
first_answer() {
    awk -v seen="$greetings" '/^<- HELLO\|/ { n++ } n > seen && /^-> FILL\|/ { print; found = 1; exit }
        END { exit !found }' "$E2E_WORK/sim.log"
}
wait_for 30 "the program started again to poll" first_answer
grep -qE '^-> FILL\|[0-9]+\|0\*' <<<"$(first_answer)" ||
    fail "the last fill was handed out again: $(first_answer)"
kill -0 "$APP_PID" || fail "the program did not start again"
[ "$(sql 'SELECT COUNT(*) FROM bicos')" = 3 ] || fail "a fill was recorded twice: $(sql 'SELECT id, bico FROM bicos')"
echo "recording end to end: passed"
