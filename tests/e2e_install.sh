#!/bin/sh
# make install and make uninstall, as an observer would use them, in temporary
# prefixes: the files land where they should, the menu entry validates and names the
# installed program, the manual pages format cleanly, the icon shows the reticle and
# the star at 16 pixels, the installed program runs under Xvfb and keeps its settings
# beside its real executable in PREFIX/lib/quorvel/, and uninstalling leaves nothing
# of ours but that file (nothing at all with purge).
#
# usage: e2e_install.sh <build folder> <source folder> [emulator and its arguments]
# In a cross build the installed programs start through the emulator
# (qemu-aarch64 -L <root>), and the waits allow for their slower start.
set -eu

BUILD="$(cd "$1" && pwd)"
SOURCE="$(cd "$2" && pwd)"
shift 2
. "$SOURCE/scripts/xvfb-session.sh"
begin_end_to_end "$@"
APP=""
trap clean_up_end_to_end EXIT

# The observer's home is a folder of ours: nothing reaches the real one.
export HOME="$WORK/home"
mkdir -p "$HOME"
BASE_PATH="/usr/local/bin:/usr/bin:/bin"
export PATH="$BASE_PATH"

install_into() { # <prefix> <log>
    "$SOURCE/scripts/install-prefix" "$BUILD" "$1" >"$WORK/$2" 2>&1 || { cat "$WORK/$2" >&2; fail "install into $1 failed"; }
}

# Every file and link under a prefix, relative to it, sorted.
contents() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# ------------------------------------------------------------ install
PREFIX="$WORK/prefix"
install_into "$PREFIX" install.log

expected="bin/quorvel
bin/quorvel-tick
bin/quorvel-web
lib/quorvel/install_manifest.txt
lib/quorvel/quorvel
lib/quorvel/quorvel-tick
lib/quorvel/quorvel-web
share/applications/quorvel.desktop
share/icons/hicolor/scalable/apps/quorvel.svg
share/man/man1/quorvel-tick.1
share/man/man1/quorvel-web.1
share/man/man1/quorvel.1
share/systemd/user/quorvel-web.service"
[ "$(contents "$PREFIX")" = "$expected" ] || fail "installed files:
$(contents "$PREFIX")
want:
$expected"

for program in quorvel quorvel-tick quorvel-web; do
    [ -x "$PREFIX/lib/quorvel/$program" ] && [ ! -L "$PREFIX/lib/quorvel/$program" ] ||
        fail "$program is not a program in lib/quorvel"
    [ -L "$PREFIX/bin/$program" ] || fail "bin/$program is not a link"
    [ "$(readlink -f "$PREFIX/bin/$program")" = "$(readlink -f "$PREFIX/lib/quorvel/$program")" ] ||
        fail "bin/$program does not lead to lib/quorvel/$program"
done

# ------------------------------------------------------------ menu entry
ENTRY="$PREFIX/share/applications/quorvel.desktop"
desktop-file-validate "$ENTRY" >"$WORK/validate.log" 2>&1 || { cat "$WORK/validate.log" >&2; fail "desktop-file-validate"; }
grep -q 'error' "$WORK/validate.log" && { cat "$WORK/validate.log" >&2; fail "desktop-file-validate reports an error"; }

# key=value of a group of the entry
entry_value() { # <group> <key>
    awk -v group="[$1]" -v key="$2" '
        /^\[/ { inside = ($0 == group) }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$ENTRY"
}
check_entry() { # <group> <key> <value>
    actual="$(entry_value "$1" "$2")"
    [ "$actual" = "$3" ] || fail "menu entry [$1] $2: got [$actual], want [$3]"
}
check_entry "Desktop Entry" Type Application
check_entry "Desktop Entry" Name "Heure sidérale"
check_entry "Desktop Entry" Exec "$PREFIX/bin/quorvel"
check_entry "Desktop Entry" Icon quorvel
check_entry "Desktop Entry" Categories "Education;Science;Astronomy;"
check_entry "Desktop Entry" Actions "nuit;viseur;"
check_entry "Desktop Action nuit" Name "Vision de nuit"
check_entry "Desktop Action nuit" Exec "$PREFIX/bin/quorvel --nuit"
check_entry "Desktop Action viseur" Name "Viseur polaire"
check_entry "Desktop Action viseur" Exec "$PREFIX/bin/quorvel --viseur"
[ -n "$(entry_value "Desktop Entry" Comment)" ] || fail "menu entry has no comment"
[ -x "$(entry_value "Desktop Entry" Exec)" ] || fail "menu entry's Exec is not the installed program"

# A prefix with characters the entry's Exec must quote still validates.
ODD="$WORK/odd prefix \$x"
DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix "$ODD" >/dev/null
desktop-file-validate "$WORK/stage$ODD/share/applications/quorvel.desktop" >"$WORK/validate-odd.log" 2>&1 ||
    fail "the entry of a prefix with a space and a dollar does not validate"
grep -qxF 'Exec="'"$WORK"'/odd prefix \\$x/bin/quorvel"' "$WORK/stage$ODD/share/applications/quorvel.desktop" ||
    fail "the quoted Exec: $(grep '^Exec' "$WORK/stage$ODD/share/applications/quorvel.desktop" | head -n1)"
# Staged (DESTDIR), the record names the final paths.
grep -qxF "$ODD/bin/quorvel" "$WORK/stage$ODD/lib/quorvel/install_manifest.txt" ||
    fail "a staged install's record does not name the final paths"

# ------------------------------------------------------------ manual pages
for page in quorvel quorvel-tick quorvel-web; do
    file="$PREFIX/share/man/man1/$page.1"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$file" >"$WORK/$page.txt" 2>"$WORK/$page.err" ||
        fail "man $page failed"
    [ -s "$WORK/$page.err" ] && { cat "$WORK/$page.err" >&2; fail "man $page: formatting warnings"; }
    grep -q "^NOM" "$WORK/$page.txt" && grep -q "^ *$page - " "$WORK/$page.txt" ||
        fail "man $page: no French NOM section naming $page"
done

# The window's page names every option its --help names, every key of its two
# windows (which --help names too), and each exit status.
$EMULATOR "$PREFIX/bin/quorvel" --help >"$WORK/help.txt" || fail "quorvel --help"
for option in $(grep -o -- '--[a-z][a-z-]*' "$WORK/help.txt" | sort -u); do
    grep -q -- "$option" "$WORK/quorvel.txt" || fail "man quorvel does not name $option"
done
for key in Ctrl+N Ctrl+moins Ctrl+plus Ctrl+R Ctrl+G Ctrl+M F11 Échap; do
    grep -q -- "$key" "$WORK/quorvel.txt" || fail "man quorvel does not name the key $key"
    grep -q -- "$key" "$WORK/help.txt" || fail "quorvel --help does not name the key $key"
done
sed -n '/^ÉTAT DE SORTIE/,/^[A-Z]/p' "$WORK/quorvel.txt" >"$WORK/statuses.txt"
for status in 0 1 2 3; do
    grep -qE "^ +$status +[A-Z]" "$WORK/statuses.txt" || fail "man quorvel does not give exit status $status"
done

# ------------------------------------------------------------ the page's service
# A systemd user unit that starts the installed page server, off until the observer
# enables it (nothing under a .wants folder), with the options left to the observer.
UNIT="$PREFIX/share/systemd/user/quorvel-web.service"
grep -qxF "ExecStart=$PREFIX/lib/quorvel/quorvel-web \$QUORVEL_WEB_OPTIONS" "$UNIT" ||
    fail "the unit's ExecStart: $(grep '^ExecStart' "$UNIT")"
grep -qx 'WantedBy=default.target' "$UNIT" || fail "the unit is not wanted by the session's default target"
[ -z "$(find "$PREFIX" -name '*.wants')" ] || fail "the install enabled the unit"
grep -qxF 'ExecStart="'"$WORK"'/odd prefix $$x/lib/quorvel/quorvel-web" $QUORVEL_WEB_OPTIONS' \
    "$WORK/stage$ODD/share/systemd/user/quorvel-web.service" ||
    fail "the quoted ExecStart: $(grep '^ExecStart' "$WORK/stage$ODD/share/systemd/user/quorvel-web.service")"
$EMULATOR "$PREFIX/bin/quorvel-web" --version | grep -q '^quorvel-web ' || fail "quorvel-web --version through its link"

# ------------------------------------------------------------ icon
# At 16 pixels: the red reticle shows, and the star is the brightest spot, up and right.
rsvg-convert -w 16 -h 16 -b '#808080' "$PREFIX/share/icons/hicolor/scalable/apps/quorvel.svg" |
    pngtopnm | pnmnoraw >"$WORK/icon16.pnm" || fail "the icon does not render at 16 pixels"
tail -n +4 "$WORK/icon16.pnm" | tr -s ' \n' '\n' | grep -v '^$' | paste - - - | awk '
    { x = (NR - 1) % 16; y = int((NR - 1) / 16) }
    $1 >= 200 && $2 <= 120 && $3 <= 120 { red++ }
    $1 >= 220 && $2 >= 220 && $3 >= 200 { white++; if (x < 8 || y >= 8) astray++ }
    END {
        if (red < 12) { print "only " red + 0 " red pixels"; exit 1 }
        if (white < 1 || astray > 0) { print white + 0 " white pixels, " astray + 0 " away from the star"; exit 1 }
    }' >"$WORK/icon.err" || fail "icon at 16 pixels: $(cat "$WORK/icon.err")"

# ------------------------------------------------------------ what install says
# /tmp is outside the installer's home and the program folder is only its owner's:
# the choices are kept for that user alone. bin/ is not on PATH.
grep -q "only $(id -un) can write" "$WORK/install.log" || { cat "$WORK/install.log" >&2; fail "no note on a folder others cannot write"; }
grep -q "$PREFIX/bin is not on your PATH" "$WORK/install.log" || fail "no note on PATH"
# A prefix in the installer's home with bin/ on PATH (given with a trailing slash)
# needs neither note; installing again over it is fine.
HOME_PREFIX="$HOME/.local"
PATH="$HOME_PREFIX/bin:$BASE_PATH" install_into "$HOME_PREFIX/" home.log
PATH="$HOME_PREFIX/bin/:$BASE_PATH" install_into "$HOME_PREFIX" home-again.log
grep -q 'Note:' "$WORK/home.log" "$WORK/home-again.log" && { cat "$WORK/home.log" >&2; fail "a note for a prefix in the home on PATH"; }
[ "$(entry_value "Desktop Entry" Exec)" = "$PREFIX/bin/quorvel" ] || fail "another prefix's install changed this one"
grep -qxF "Exec=$HOME_PREFIX/bin/quorvel" "$HOME_PREFIX/share/applications/quorvel.desktop" ||
    fail "a prefix given with a trailing slash: $(grep '^Exec' "$HOME_PREFIX/share/applications/quorvel.desktop" | head -n1)"

# ------------------------------------------------------------ the installed programs
# The companion tool, started through its link, reads the settings beside its real
# executable: zone +1 with summer time puts universal time two hours back.
SETTINGS="$PREFIX/lib/quorvel/config_quorvel.txt"
printf '13\r\n1\r\n2\r\n20\r\n0\r\n' >"$SETTINGS"
# shellcheck disable=SC2086 # the emulator's words, split
ut="$($EMULATOR "$PREFIX/bin/quorvel-tick" --at=2021-02-15T21:30:15 --locale=fr_FR | sed -n 2p)"
[ "$ut" = "heure TU : 19:30:15" ] || fail "quorvel-tick through its link: got [$ut], settings not read from lib/quorvel"
rm -f "$SETTINGS"

# The window, started as the menu would start it, under Xvfb and openbox.
start_xvfb_session "$WORK" || fail "no X server"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
CAPTION="Heure Sidérale / Brannoc"
# shellcheck disable=SC2086 # the emulator's words, split
# Under UTC: a first start opens on the computer's zone, here "+0" (item 12).
(cd "$WORK" && exec env LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 TZ=UTC $EMULATOR "$(entry_value "Desktop Entry" Exec)" --gpsd=aucun) >"$WORK/quorvel.log" 2>&1 &
APP=$!
wait_for_window "$CAPTION" >/dev/null || { cat "$WORK/quorvel.log" >&2; fail "the installed program's window did not appear"; }
sleep 0.5
wmctrl -c "$CAPTION"
wait_for_end "$APP" || fail "the installed program did not end when closed"
wait "$APP" || true
APP=""
[ -f "$SETTINGS" ] || fail "closing did not write $SETTINGS"
[ "$(od -An -c "$SETTINGS" | tr -s ' ')" = "$(printf '12\r\n0\r\n\r\n\r\n0\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "settings file: $(od -An -c "$SETTINGS")"
[ ! -e "$PREFIX/bin/config_quorvel.txt" ] && [ ! -e "$WORK/config_quorvel.txt" ] ||
    fail "settings written beside the link or in the current folder"

# ------------------------------------------------------------ uninstall
# The polar-scope view's options, beside the settings, are the observer's too.
OPTIONS="$PREFIX/lib/quorvel/options_quorvel.txt"
printf 'reticule=octant\nrotation=5\n' >"$OPTIONS"
"$SOURCE/scripts/uninstall-prefix" "$PREFIX" 0 >"$WORK/uninstall.log" 2>&1 || { cat "$WORK/uninstall.log" >&2; fail "uninstall failed"; }
[ "$(contents "$PREFIX")" = "lib/quorvel/config_quorvel.txt
lib/quorvel/options_quorvel.txt" ] || fail "left after uninstall:
$(contents "$PREFIX")"
[ "$(cat "$OPTIONS")" = "$(printf 'reticule=octant\nrotation=5')" ] || fail "uninstall changed $OPTIONS"
# The other prefix is untouched.
[ -x "$HOME_PREFIX/lib/quorvel/quorvel" ] && [ -f "$HOME_PREFIX/lib/quorvel/install_manifest.txt" ] ||
    fail "uninstalling one prefix touched another"

# Nothing recorded any more: uninstalling again says so, unless there is a settings
# file to purge.
"$SOURCE/scripts/uninstall-prefix" "$PREFIX" 0 >/dev/null 2>&1 && fail "a second uninstall claimed success"
"$SOURCE/scripts/uninstall-prefix" "$PREFIX" 1 >/dev/null 2>&1 || fail "purging the settings file failed"
[ -z "$(contents "$PREFIX")" ] || fail "left after purge: $(contents "$PREFIX")"
[ ! -e "$PREFIX/lib/quorvel" ] || fail "the program folder is left after purge"

# Purge straight away, with both of the observer's files there.
printf '13\r\n1\r\n2\r\n20\r\n0\r\n' >"$HOME_PREFIX/lib/quorvel/config_quorvel.txt"
printf 'vue=miroir\n' >"$HOME_PREFIX/lib/quorvel/options_quorvel.txt"
"$SOURCE/scripts/uninstall-prefix" "$HOME_PREFIX" 1 >/dev/null 2>&1 || fail "uninstall with purge failed"
[ -z "$(contents "$HOME_PREFIX")" ] || fail "left after uninstall with purge: $(contents "$HOME_PREFIX")"

echo "install end to end: all checks passed"
