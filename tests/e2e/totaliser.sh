#!/usr/bin/env bash
# A fill dispensed but never served: the real program, the stand-in module, the simulator
# generating fills with one of them dropped, and the real database. The next fill of that
# nozzle shows a gap in the error file (Portuguese, decimal comma), in `tankwarden --gaps` while
# the program runs, and in the day's report once every fill is recorded.
. "$(dirname "$0")/lib.sh"

start_database
# The seed puts earlier fills on both nozzles, so the dropped one's nozzle has a series to break.
start_simulator --generate 300 --nozzles 01,02 --seed 7 --drop-fill 6 \
    --served-log "$E2E_WORK/served.txt"
sim_pid=${E2E_PIDS[-1]}
install_program "$(station_ini)"
export QT_QPA_PLATFORM=offscreen LC_ALL=pt_BR.UTF-8
day=$(date +%F)
start_program

filed() { grep -q 'sem abastecimento registrado' "$E2E_WORK/app/bomba.txt"; }
wait_for 60 "a gap in the error file" filed

# The gap the served fills show: per nozzle, a reading beyond the previous one plus the volume,
# worked out here with exact decimals.
read -r nozzle litres previous reading volume < <(python3 - "$E2E_WORK/served.txt" <<'PY'
import sys
from decimal import Decimal
last = {}
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("|")
    nozzle, volume, reading = f[0], Decimal(f[2]), Decimal(f[8])
    if nozzle in last and reading - last[nozzle] - volume > Decimal("0.01"):
        gap = reading - last[nozzle] - volume
        comma = lambda d: format(d.normalize(), "f").replace(".", ",")
        print(nozzle, comma(gap), comma(last[nozzle]), comma(reading), comma(volume))
        break
    last[nozzle] = reading
PY
)
[ -n "${nozzle:-}" ] || fail "the served fills show no gap: $(cat "$E2E_WORK/served.txt")"
echo "gap of $litres L on nozzle $nozzle, from $previous to $reading"

line=$(tr '\r' '\n' <"$E2E_WORK/app/bomba.txt" | grep 'sem abastecimento registrado')
[ "$(wc -l <<<"$line")" = 1 ] || fail "one gap expected in the error file: $line"
expected="Encerrante do bico $nozzle: "
grep -qF "$expected" <<<"$line" || fail "error file line: $line"
grep -qF "(encerrante anterior $previous, atual $reading, abastecimento de $volume L)." \
    <<<"$line" || fail "error file line: $line"
# the litres with as many decimals as the numbers carry, the comma as separator
[[ "$line" =~ :\ ([0-9]+(,[0-9]+)?)\ L\ sem ]] || fail "no litres in: $line"
python3 -c "import sys; from decimal import Decimal as D; sys.exit(D('${BASH_REMATCH[1]/,/.}') != D('${litres/,/.}'))" ||
    fail "litres ${BASH_REMATCH[1]} in the error file, $litres by the served fills"

# Beside the running program: no instance lock, no display.
gaps=$(cd "$E2E_WORK/app" && env -u DISPLAY ./tankwarden --gaps) || fail "--gaps failed"
echo "$gaps"
[ "$(grep -c lacuna <<<"$gaps")" = 1 ] || fail "one gap expected from --gaps: $gaps"
grep -qF "bico $nozzle  lacuna de ${BASH_REMATCH[1]} L  encerrante de $previous a $reading" \
    <<<"$gaps" || fail "--gaps line: $gaps"

echo "--- the day's report once every fill served is recorded"
kill "$sim_pid" # no more fills
wait "$sim_pid" || true # its served log is complete once it has ended
served_count=$(wc -l <"$E2E_WORK/served.txt")
journal_empty() { (cd "$E2E_WORK/app" && ./tankwarden --journal) | grep -q 'Every fill'; }
wait_for 60 "every fill served recorded" sql_is 'SELECT COUNT(*) FROM bicos' "$served_count"
wait_for 30 "nothing left in the journal" journal_empty
if [ "$(date +%F)" != "$day" ]; then
    echo "midnight passed during the test: the day's report is not checked"
    exit 0
fi
report=$(cd "$E2E_WORK/app" && ./tankwarden --report "$day" --csv) || fail "--report failed"
echo "$report"
row=$(grep "^bico,$nozzle," <<<"$report") || fail "no row for nozzle $nozzle"
difference=$(cut -d, -f8 <<<"$row")
python3 -c "import sys; from decimal import Decimal as D; sys.exit(D('$difference') != D('${litres/,/.}'))" ||
    fail "the report's difference for nozzle $nozzle is $difference, the gap $litres"
grep -q "^bico,$nozzle,Gasolina Comum," <<<"$report" ||
    [ "$nozzle" != 01 ] || fail "the product of nozzle 01 from the database"
kill -0 "$APP_PID" || fail "the program ended"
echo "totaliser end to end: a gap of $litres L on nozzle $nozzle filed, listed and reported"
