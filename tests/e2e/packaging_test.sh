#!/usr/bin/env bash
# Checks of the Debian package, run by CTest (label "packaging"):
#   packaging_test.sh build     builds the package (cmake --build BUILD --target package)
#   packaging_test.sh contents  control fields, dependencies, paths, conffile, example settings,
#                               the copyright file and the Debian changelog
#   packaging_test.sh lintian   lintian finds no error in the package
#   packaging_test.sh desktop   the .desktop entries and the icon they name
#   packaging_test.sh cli       --version and --help of the installed program
#   packaging_test.sh e2e       the installed program records fills from concentrator-sim in a
#                               throwaway MariaDB, logged in with the documented grants
# Every check but "build" extracts the package into a fresh root of its own (dpkg-deb -x).
# Needs: PKG_BUILD (build folder), PKG_SRC (source tree).
set -euo pipefail

: "${PKG_BUILD:?}" "${PKG_SRC:?}"
# The end-to-end helpers (work folder, cleanup of every process on exit, waits, database and
# simulator), pointed at the installed files once the package is extracted.
export E2E_SRC=$PKG_SRC E2E_ARTIFACTS=$PKG_BUILD/e2e-artifacts E2E_BIN=
# shellcheck source=lib.sh
. "$PKG_SRC/tests/e2e/lib.sh"
WORK=$E2E_WORK

# stop_process PID: SIGTERM, then SIGKILL when it has not ended within 5 s.
stop_process() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
}

the_deb() {
    local debs=("$PKG_BUILD"/tankwarden_*_"$(dpkg --print-architecture)".deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $PKG_BUILD: ${debs[*]}"
    echo "${debs[0]}"
}

# A fresh root holding the extracted package, as dpkg would lay it out.
ROOT="$WORK/root"
extract() {
    DEB=$(the_deb)
    dpkg-deb -x "$DEB" "$ROOT"
    OPT="$ROOT/opt/tankwarden"
    E2E_BIN=$OPT
}

check_build() {
    rm -f "$PKG_BUILD"/tankwarden_*.deb
    if ! cmake --build "$PKG_BUILD" --target package >"$WORK/build.log" 2>&1; then
        tail -40 "$WORK/build.log"
        fail "building the package"
    fi
    the_deb
}

# The package of every shared library FILE needs, as dpkg knows it.
needed_packages() {
    local soname path pkg candidate
    for soname in $(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldconfig -p | awk -v s="$soname" '$1 == s { print $NF; exit }')
        [ -n "$path" ] || fail "$1 needs $soname, which this machine lacks"
        pkg=""
        for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
            pkg=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$pkg" ] && break
        done
        [ -n "$pkg" ] || fail "no package owns $path ($soname, needed by $1)"
        echo "$pkg"
    done
}

check_contents() {
    extract
    local field
    field() { dpkg-deb -f "$DEB" "$1"; }
    [ "$(field Package)" = tankwarden ] || fail "Package: $(field Package)"
    [ "$(field Version)" = 1.0.0.0 ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"

    # Depends names, without version constraints.
    local depends
    depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g')
    echo "Depends: $(field Depends)"
    local pkg elf
    for pkg in libqt6widgets6 libmariadb3 qt6-qpa-plugins qt6-translations-l10n; do
        grep -qx "$pkg" <<<"$depends" || fail "Depends lacks $pkg"
    done
    # Every library a shipped binary links comes from a package the control file names, so
    # installing on a fresh system pulls in all of them.
    for elf in "$OPT/tankwarden" "$OPT/concentrator-sim" "$OPT/libautomacao.so"; do
        for pkg in $(needed_packages "$elf" | sort -u); do
            grep -qx "$pkg" <<<"$depends" || fail "${elf#"$ROOT"} links a library of $pkg, not in Depends"
        done
    done

    # Paths, types and modes, as listed by the package itself.
    local listing entry
    listing=$(dpkg-deb -c "$DEB" | awk '{ $2 = $3 = $4 = $5 = ""; print }' | tr -s ' ')
    while read -r entry; do
        grep -qxF -- "$entry" <<<"$listing" || fail "package lacks: $entry"
    done <<'EXPECTED'
-rwxr-xr-x ./opt/tankwarden/tankwarden
-rwxr-xr-x ./opt/tankwarden/concentrator-sim
-rw-r--r-- ./opt/tankwarden/libautomacao.so
-rwxr-xr-x ./opt/tankwarden/tankwarden-session
lrwxrwxrwx ./opt/tankwarden/tankwarden.ini -> /etc/tankwarden/tankwarden.ini
-rw-r--r-- ./etc/tankwarden/tankwarden.ini
-rw-r--r-- ./opt/tankwarden/tankwarden-autostart.desktop
-rw-r--r-- ./opt/tankwarden/db/schema.sql
-rw-r--r-- ./opt/tankwarden/db/grants.sql
lrwxrwxrwx ./usr/bin/tankwarden -> /opt/tankwarden/tankwarden
-rw-r--r-- ./usr/share/applications/tankwarden.desktop
-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/tankwarden.png
-rw-r--r-- ./usr/share/doc/tankwarden/installing.md
-rw-r--r-- ./usr/share/doc/tankwarden/copyright
-rw-r--r-- ./usr/share/doc/tankwarden/changelog.gz
-rw-r--r-- ./usr/share/lintian/overrides/tankwarden
EXPECTED
    cmp -s "$OPT/db/schema.sql" "$PKG_SRC/db/schema.sql" || fail "schema.sql differs from db/schema.sql"
    # The station's edited settings survive upgrades.
    dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./conffiles | grep -qx /etc/tankwarden/tankwarden.ini ||
        fail "tankwarden.ini is not a conffile"
    # Stripping must keep the version block that the window caption is read from.
    grep -qa 'TW-VERSION-INFO' "$OPT/tankwarden" || fail "the installed program lost its version block"

    check_example_settings "$ROOT/etc/tankwarden/tankwarden.ini"
    check_debian_documents
    # The privileges the documentation gives are the ones the installed script grants.
    local statement
    while read -r statement; do
        grep -qxF -- "$statement" "$ROOT/usr/share/doc/tankwarden/database.md" ||
            fail "database.md lacks: $statement"
    done < <(grep -E '^(CREATE|GRANT) ' "$OPT/db/grants.sql")
}

# The example settings file names every key the program reads, commented out, with the
# default the program uses (both taken from the start-up code and the settings it shares).
check_example_settings() {
    local ini=$1 section key default found=0
    while read -r section key default; do
        found=$((found + 1))
        awk -v sec="[$section]" -v line="; $key=$default" '
            /^\[/ { in_sec = ($0 == sec) }
            in_sec && $0 == line { ok = 1 }
            END { exit !ok }' "$ini" || fail "example settings lack \"; $key=$default\" in [$section]"
    done < <(cat "$PKG_SRC/src/app/Startup.cpp" "$PKG_SRC/src/app/SettingsReading.cpp" |
        tr '\n' ' ' | tr -s ' ' |
        grep -oE 'Read(String|Integer)\(k(Bombas|Mysql), QStringLiteral\("[A-Za-z]+"\), (QStringLiteral\("[^"]*"\)|QString\(\)|-?[0-9]+)\)' |
        sed -E 's/Read[A-Za-z]+\(k([A-Za-z]+), QStringLiteral\("([A-Za-z]+)"\), (QStringLiteral\("([^"]*)"\)|QString\(\)|(-?[0-9]+))\)/\1 \2 \4\5/')
    [ "$found" -gt 0 ] || fail "no settings keys found in src/app/Startup.cpp"
    [ "$found" -ge 10 ] || fail "only $found settings keys found in the start-up code"
    # Nothing in the example is active: the installed file behaves as no file at all.
    if grep -vE '^(;.*|\[[A-Za-z]+\]|)$' "$ini"; then fail "example settings hold active lines"; fi
}

# The copyright file in the machine-readable format, and the changelog of this very version,
# compressed as Debian wants it (gzip -9, no file name or time stamp inside).
check_debian_documents() {
    local doc="$ROOT/usr/share/doc/tankwarden"
    head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    grep -q '^Files: \*$' "$doc/copyright" && grep -q '^License: ' "$doc/copyright" ||
        fail "copyright lacks a Files or License field"
    file "$doc/changelog.gz" | grep -q 'gzip compressed data, max compression' ||
        fail "changelog.gz: $(file "$doc/changelog.gz")"
    file "$doc/changelog.gz" | grep -qE 'was "|last modified' && fail "changelog.gz keeps a name or a time"
    local first
    first=$(gzip -dc "$doc/changelog.gz" | head -1)
    [ "$first" = "tankwarden ($(dpkg-deb -f "$DEB" Version)) unstable; urgency=medium" ] ||
        fail "changelog.gz starts: $first"
}

check_lintian() {
    DEB=$(the_deb)
    local out rc=0
    out=$(lintian --tag-display-limit 0 --fail-on error "$DEB" 2>&1) || rc=$?
    echo "$out"
    [ "$rc" -eq 0 ] || fail "lintian finds errors (status $rc)"
    grep -q '^E: ' <<<"$out" && fail "lintian reports errors"
    return 0
}

check_desktop() {
    extract
    local entry key target icon
    for entry in "$ROOT/usr/share/applications/tankwarden.desktop" "$OPT/tankwarden-autostart.desktop"; do
        desktop-file-validate "$entry" || fail "desktop-file-validate ${entry#"$ROOT"}"
        for key in Exec TryExec; do
            target=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
            [ -x "$ROOT$target" ] || fail "${entry#"$ROOT"}: $key=$target is not an installed program"
        done
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ "$icon" = tankwarden ] || fail "${entry#"$ROOT"}: Icon=$icon"
    done
    file "$ROOT/usr/share/icons/hicolor/64x64/apps/tankwarden.png" | grep -q 'PNG image data, 64 x 64' ||
        fail "the hicolor icon is not a 64x64 PNG"
    # Installed but not active: nothing in the system's autostart folder.
    [ ! -e "$ROOT/etc/xdg/autostart" ] || fail "the package enables autostart by itself"
}

check_cli() {
    extract
    # A settings file that blocks whoever opens it, no display, no database: --version and
    # --help must answer without any of them, and leave no lock and no error file behind.
    rm -f "$OPT/tankwarden.ini"
    mkfifo "$OPT/tankwarden.ini"
    mkdir -p "$WORK/bin" "$WORK/work"
    ln -s "$OPT/tankwarden" "$WORK/bin/tankwarden"
    local program out
    for program in "$OPT/tankwarden" "$WORK/bin/tankwarden"; do
        out=$(cd "$WORK/work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            timeout 10 "$program" --version)
        [ "$out" = "tankwarden 1.0.0.0" ] || fail "$program --version printed: $out"
        out=$(cd "$WORK/work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            timeout 10 "$program" --help)
        grep -q '^Usage: tankwarden \[--version | --help' <<<"$out" ||
            fail "$program --help printed: $out"
        grep -q 'tankwarden.ini beside the executable' <<<"$out" || fail "--help omits the settings file"
        # an unknown option ends at once, status 2, one line, without a display
        local rc=0
        out=$(cd "$WORK/work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            timeout 10 "$program" --ignored 2>&1) || rc=$?
        [ "$rc" -eq 2 ] || fail "$program --ignored ended with status $rc: $out"
        [ "$out" = "tankwarden: unknown option '--ignored' (see --help)" ] ||
            fail "$program --ignored printed: $out"
    done
    local left
    left=$(find "$WORK/xdg" "$WORK/work" -mindepth 1)
    [ -z "$left" ] || fail "--version/--help left files behind: $left"
}

# --- end to end ---------------------------------------------------------------------------

start_station_database() {
    "$PKG_SRC/tests/support/mariadb-fixture" start "$WORK/db" >/dev/null
    # shellcheck disable=SC1091
    . "$WORK/db/env"
    sql_root -e "CREATE DATABASE posto CHARACTER SET utf8mb4"
    sql_root posto <"$OPT/db/schema.sql"
    # The program logs in as a user holding exactly the privileges the installed grants give.
    sed "s/'reravozuv'@'localhost'/'pkg_station'@'127.0.0.1'/; s/k7254p39/pkg-Station-pw/" \
        "$OPT/db/grants.sql" | sql_root posto
    sql_root posto <<'SQL'
INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, ativa) VALUES
    (1, 1, '01', 1, 'S'), (2, 1, '02', 1, 'S'), (3, 2, '03', 1, 'S');
INSERT INTO caixa (origem, data, turno) VALUES (1, '2024-03-12', 1), (1, '2024-03-12', 2),
    (2, '2024-03-11', 4);
SQL
}

station_fills() {
    cat >"$WORK/fills.txt" <<'FILLS'
# nozzle|amount|volume|unit price|date|time|raw text|pulses|totaliser
01|45.67|8.123|5.622|12/03/2024|14:05|01 0008.123L 5.622 45.67|812|1234.5
02|100|17.79|5.621|12/03/2024|14:07|02 0017.790L 5.621 100.00|1779|5000.25
03|20.5|3.5|5.857|12/03/2024|14:09|03 0003.500L 5.857 20.50|350|777
FILLS
    echo "$WORK/fills.txt"
}

write_settings() {
    # the station's settings, logging in as the user the installed grants create; the
    # program reads them through the link beside it, pointed into this root
    local ini="$ROOT/etc/tankwarden/tankwarden.ini"
    { station_ini; printf 'User=pkg_station\nPassword=pkg-Station-pw\n'; } >"$ini"
    ln -sfn "$ini" "$OPT/tankwarden.ini"
}

# run_program DIR LOG COMMAND...: the installed program, headless, with DIR as its working
# directory (where its error file would go). APP is its process id.
run_program() {
    local dir=$1 log=$2
    shift 2
    # a Brazilian station: the module's dates are day/month/year
    (cd "$dir" && exec env -u TANKWARDEN_MODULE -u LD_LIBRARY_PATH -u XDG_STATE_HOME \
        LC_ALL=pt_BR.UTF-8 QT_QPA_PLATFORM=offscreen "$@") \
        >"$log" 2>&1 &
    APP=$!
    E2E_PIDS+=("$APP")
}

runs_installed_program() { [ "$(readlink "/proc/$APP/exe")" = "$OPT/tankwarden" ]; }
fills_recorded() { [ "$(sql 'SELECT count(*) FROM bicos')" -ge "$1" ]; }

check_e2e() {
    extract
    mkdir -p "$WORK/bin" "$WORK/app" "$WORK/home"
    start_station_database
    start_simulator --scenario "$(station_fills)"
    write_settings

    # Started the way /usr/bin/tankwarden starts it: through a link to the installed program,
    # which finds its settings and its module beside the link's target.
    ln -s "$OPT/tankwarden" "$WORK/bin/tankwarden"
    run_program "$WORK/app" "$WORK/app/tankwarden.log" "$WORK/bin/tankwarden"
    wait_for 60 "three fills in bicos" fills_recorded 3
    grep -qF "$OPT/libautomacao.so" "/proc/$APP/maps" || fail "the installed module is not the one loaded"

    local rows
    rows=$(sql "SELECT origem, bico, data, hora, valor_total, quantidade, valor_unitario, pulsos,
                       encerrante, data_caixa, turno_caixa FROM bicos ORDER BY id" | tr '\t' ' ')
    [ "$rows" = "1 1 2024-03-12 14:05:00 45.67 8.12 5.622 812 1234.50 2024-03-12 2
1 2 2024-03-12 14:07:00 100.00 17.79 5.621 1779 5000.25 2024-03-12 2
2 3 2024-03-12 14:09:00 20.50 3.50 5.857 350 777.00 2024-03-11 4" ] ||
        fail "recorded fills differ:
$rows"
    [ "$(sql "SELECT count(*) FROM log WHERE usuario='tankwarden' AND str_sql LIKE 'insert into bicos set%'")" = 3 ] ||
        fail "log does not hold the three inserts"
    [ ! -e "$WORK/app/bomba.txt" ] || fail "failures were filed"
    stop_process "$APP"

    # The menu and autostart entries run the program in the user's state folder.
    run_program "$WORK" "$WORK/app/tankwarden.log" env HOME="$WORK/home" "$OPT/tankwarden-session"
    wait_for 20 "the session starter to start the program" runs_installed_program
    local cwd
    cwd=$(readlink "/proc/$APP/cwd")
    [ "$cwd" = "$WORK/home/.local/state/tankwarden" ] || fail "the session starter ran it in $cwd"
    # and it waits for a station still booting
    tr '\0' ' ' <"/proc/$APP/cmdline" | grep -q -- '--wait 120' ||
        fail "the session starter does not wait: $(tr '\0' ' ' <"/proc/$APP/cmdline")"
    stop_process "$APP"
}

case "${1:-}" in
build) check_build ;;
contents) check_contents ;;
desktop) check_desktop ;;
cli) check_cli ;;
e2e) check_e2e ;;
lintian) check_lintian ;;
*) fail "usage: packaging_test.sh build|contents|lintian|desktop|cli|e2e" ;;
esac
echo "packaging $1: ok"
