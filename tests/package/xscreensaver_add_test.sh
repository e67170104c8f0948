#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lumenfold-xscreensaver-add on ~/.xscreensaver files in a private HOME: run
# twice, the album is listed once, last in the list, with the rest of the
# file as it was and the old file kept as ~/.xscreensaver.bak; a file
# without a list, no file at all, a link, and what it refuses. --remove
# takes exactly the album's lines off the list again.
#   tests/package/xscreensaver_add_test.sh scripts/xscreensaver-add.sh
set -euo pipefail
add=$(realpath "${1:?usage: xscreensaver_add_test.sh XSCREENSAVER_ADD}")
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
cd "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }
file=$HOME/.xscreensaver
printf '#!/bin/sh\n' > Holiday.scr
chmod +x Holiday.scr
line="  \"Lumenfold: Holiday\"  $HOME/Holiday.scr --root  \\n"

# As xscreensaver-settings writes it: the list is one resource continued
# over lines, the last without a continuation; settings follow it.
cat > settings <<'END'
# XScreenSaver Preferences File
timeout:	0:10:00
mode:		one
selected:	1

programs:								      \
				maze --root				    \n\
  GL: 				superquadrics --root			    \n\
-				attraction --root			    \n

pointerHysteresis:	10
END
# The expected result: the old last entry gains a continuation, the album
# comes after it, and nothing else changes.
{ sed -n 1,8p settings; printf '%s\\\n%s\n' "$(sed -n 9p settings)" "$line"; sed -n '10,$p' settings; } > expected.full
grep -v '^programs:\|^ *"Lumenfold\|^  GL\|^-\|^	' settings > settings.nolist
{ cat settings.nolist; printf '\nprograms:\t\t\\\n%s\n' "$line"; } > expected.nolist

check_case() { # NAME ORIGINAL EXPECTED
    local name=$1 original=$2 expected=$3
    rm -f "$file" "$file.bak"
    cp "$original" "$file"
    for run in 1 2; do
        "$add" Holiday.scr >out.txt 2>&1 || fail "$name: run $run failed: $(cat out.txt)"
    done
    grep -q 'already' out.txt || fail "$name: the second run did not say the album is listed already: $(cat out.txt)"
    cmp -s "$file" "$expected" || fail "$name: the file is not as expected:"$'\n'"$(diff "$expected" "$file")"
    [ "$(grep -c 'Holiday.scr --root' "$file")" -eq 1 ] || fail "$name: the album is not listed exactly once"
    cmp -s "$file.bak" "$original" || fail "$name: ~/.xscreensaver.bak is not the file as it was"
}
check_case "a settings file with a list" settings expected.full
check_case "a settings file without a list" settings.nolist expected.nolist

# No file yet: one holding just the list is made; no backup of nothing.
rm -f "$file" "$file.bak"
"$add" Holiday.scr >/dev/null
"$add" Holiday.scr >/dev/null
[ "$(grep -c '^programs:' "$file")" -eq 1 ] && [ "$(grep -cF "$line" "$file")" -eq 1 ] ||
    fail "no file: the made file does not hold the list:"$'\n'"$(cat "$file")"
[ ! -e "$file.bak" ] || fail "no file: a backup of nothing was made"

# A settings file kept elsewhere through a link: changed where it lives.
rm -f "$file" "$file.bak"
mkdir dotfiles
cp settings dotfiles/xscreensaver
ln -s dotfiles/xscreensaver "$file"
"$add" Holiday.scr >/dev/null
[ -L "$file" ] || fail "the link was replaced by a file"
cmp -s dotfiles/xscreensaver expected.full || fail "the linked file is not as expected"

# A disabled entry is the user's choice: left as it is.
sed 's/^  "Lumenfold/- "Lumenfold/' expected.full > disabled
cp disabled "$file" && rm -f "$file.bak"
"$add" Holiday.scr >out.txt
grep -q disabled out.txt && cmp -s "$file" disabled && [ ! -e "$file.bak" ] ||
    fail "a disabled entry was not left alone: $(cat out.txt)"

# Refused, with exit code 2 and the file untouched: what would change the
# meaning of the line, and albums that cannot run.
cp settings "$file" && rm -f "$file.bak"
cp Holiday.scr "Bob's.scr"
printf 'not a program\n' > plain.scr
refused=(
    "Bob's.scr"
    "--name Say\"Hi Holiday.scr"
    "--name Back\\slash Holiday.scr"
    "missing.scr"
    "plain.scr"
    "Holiday.scr Holiday.scr"
    ""
)
for args in "${refused[@]}"; do
    set +e
    case $args in
    --name*) n=${args#--name }; n=${n% Holiday.scr}; "$add" --name "$n" Holiday.scr >out.txt 2>&1 ;;
    "Holiday.scr Holiday.scr") "$add" Holiday.scr Holiday.scr >out.txt 2>&1 ;;
    "") "$add" >out.txt 2>&1 ;;
    *) "$add" "$args" >out.txt 2>&1 ;;
    esac
    code=$?
    set -e
    [ "$code" -eq 2 ] || fail "'$args': exit code $code, not 2: $(cat out.txt)"
    [ -s out.txt ] || fail "'$args': refused without a word"
    cmp -s "$file" settings && [ ! -e "$file.bak" ] || fail "'$args': the file was changed"
done
# --remove: the album's lines go, enabled or disabled, wherever they are in
# the list; lines that run the album differently stay; the list's new last
# line loses its continuation; a list left empty goes with the blank line an
# added list brings. Each case: the file before, the file expected after.
album=$HOME/Holiday.scr
{
    printf 'mode:\tone\nprograms: "Lumenfold: Holiday" %s --root \\n\\\n' "$album"
    printf '  maze --root \\n\\\n'
    printf -- '- "Lumenfold: Holiday"   %s   --root  \\n\\\n' "$album"
    printf '  "Mine" %s --root --fps \\n\\\n  "Copy" %s2 --root \\n\\\n' "$album" "$album"
    printf '  "Lumenfold: Holiday" %s --root \\n\nfade:\tTrue\n' "$album"
} > everywhere
{
    printf 'mode:\tone\nprograms:\t\t\\\n  maze --root \\n\\\n'
    printf '  "Mine" %s --root --fps \\n\\\n  "Copy" %s2 --root \\n\nfade:\tTrue\n' "$album" "$album"
} > everywhere.after
remove_cases=(
    "expected.full settings"
    "expected.nolist settings.nolist"
    "everywhere everywhere.after"
)
for case in "${remove_cases[@]}"; do
    read -r before after <<<"$case"
    rm -f "$file" "$file.bak"
    cp "$before" "$file"
    chmod 0640 "$file"
    "$add" --remove Holiday.scr >out.txt 2>&1 || fail "remove from $before: $(cat out.txt)"
    cmp -s "$file" "$after" || fail "remove from $before: the file is not as expected:"$'\n'"$(diff "$after" "$file")"
    cmp -s "$file.bak" "$before" || fail "remove from $before: ~/.xscreensaver.bak is not the file as it was"
    [ "$(stat -c %a "$file")" = 640 ] || fail "remove from $before: the file's mode changed"
    # A second run finds nothing and touches nothing.
    cp "$file" again
    "$add" --remove Holiday.scr >out.txt 2>&1 || fail "second remove from $before failed: $(cat out.txt)"
    grep -q 'not listed' out.txt && cmp -s "$file" again ||
        fail "second remove from $before: $(cat out.txt)"
    ! compgen -G "$file.??????" >/dev/null || fail "remove from $before left a temporary file"
done

# The album file may be gone already; the path still picks its line.
cp expected.full "$file" && rm -f "$file.bak"
mv Holiday.scr Moved.scr
"$add" --remove Holiday.scr >out.txt 2>&1 && cmp -s "$file" settings ||
    fail "a deleted album was not unlisted: $(cat out.txt)"
mv Moved.scr Holiday.scr

# Through a link: changed where it lives, the link kept.
rm -f "$file" "$file.bak"
cp expected.full dotfiles/xscreensaver
ln -s dotfiles/xscreensaver "$file"
"$add" --remove Holiday.scr >/dev/null
[ -L "$file" ] && cmp -s dotfiles/xscreensaver settings || fail "remove through a link"

# No settings file: nothing to remove, and no file made.
rm -f "$file" "$file.bak"
"$add" --remove Holiday.scr >out.txt 2>&1 && grep -q 'not listed' out.txt && [ ! -e "$file" ] ||
    fail "remove without a settings file: $(cat out.txt)"

# A name has no meaning for --remove, nor does a second album.
cp expected.full "$file"
for args in "--name X --remove Holiday.scr" "--remove Holiday.scr Holiday.scr" "--remove"; do
    set +e
    # shellcheck disable=SC2086 # the words are the arguments
    "$add" $args >out.txt 2>&1
    code=$?
    set -e
    [ "$code" -eq 2 ] && [ -s out.txt ] && cmp -s "$file" expected.full ||
        fail "'$args': exit code $code, or the file changed: $(cat out.txt)"
done
# --player: an album that is no program (another machine's, or a data file)
# listed as played by the installed player, quoted where its path needs it;
# a player that refuses the album lists nothing. A stand-in player accepts
# what begins with "album".
mkdir -p bin "my albums"
printf '#!/bin/sh\n[ "$1" = --album ] && head -c 5 "$2" | grep -q album && exit 0\necho "lumenfold: $2: carries no album" >&2\nexit 1\n' > bin/lumenfold
chmod +x bin/lumenfold
printf 'album bytes' > "my albums/Other.scr"
printf 'photos' > "my albums/Plain.scr"
cp settings "$file" && rm -f "$file.bak"
playerline="  \"Lumenfold: Other\"  $HOME/bin/lumenfold --album '$HOME/my albums/Other.scr' --root  \\n"
for run in 1 2; do
    "$add" --player bin/lumenfold "my albums/Other.scr" >out.txt 2>&1 || fail "--player run $run: $(cat out.txt)"
done
grep -q 'already' out.txt || fail "--player: the second run did not find the album: $(cat out.txt)"
[ "$(grep -cF -- "$playerline" "$file")" -eq 1 ] || fail "--player: the line is not as expected:"$'\n'"$(cat "$file")"
cp "$file" listed
set +e
"$add" --player bin/lumenfold "my albums/Plain.scr" >out.txt 2>&1
code=$?
set -e
[ "$code" -eq 2 ] && grep -q 'carries no album' out.txt && cmp -s "$file" listed ||
    fail "--player with a file it cannot play: exit code $code: $(cat out.txt)"
"$add" --remove "my albums/Other.scr" --player bin/lumenfold >out.txt 2>&1 && cmp -s "$file" settings ||
    fail "--player: --remove did not take the line off: $(cat out.txt)"

# --select: the album becomes the one screen saver, counted among the list's
# entries (the disabled one too, as xscreensaver counts them); "mode:" and
# "selected:" change where they stand, or come after the list; a disabled
# line of the album is enabled; a second run changes nothing.
select_case() { # NAME ORIGINAL EXPECTED
    rm -f "$file" "$file.bak"
    cp "$2" "$file"
    for run in 1 2; do
        "$add" --select Holiday.scr >out.txt 2>&1 || fail "--select, $1: run $run failed: $(cat out.txt)"
    done
    grep -q 'already' out.txt || fail "--select, $1: the second run changed something: $(cat out.txt)"
    cmp -s "$file" "$3" || fail "--select, $1:"$'\n'"$(diff "$3" "$file")"
    cmp -s "$file.bak" "$2" || fail "--select, $1: ~/.xscreensaver.bak is not the file as it was"
}
sed 's/^selected:\t1$/selected:\t3/' expected.full > expected.select
select_case "a full settings file" settings expected.select
sed 's/^selected:\t1$/selected:\t0/' expected.nolist > expected.select
select_case "a file without a list" settings.nolist expected.select
grep -v '^mode:\|^selected:' settings > settings.nomode
{ sed -n 1,2p settings.nomode; printf '%s\\\n%s\n' "$(sed -n 3,7p settings.nomode)" "$line"
  printf 'mode:\t\tone\nselected:\t3\n'; sed -n '8,$p' settings.nomode; } > expected.select
select_case "a file without a mode" settings.nomode expected.select
sed "s|^-\t*attraction --root|-  \"Lumenfold: Holiday\"  $HOME/Holiday.scr --root|" settings > settings.disabled
sed "s|^-\t*attraction --root|  \"Lumenfold: Holiday\"  $HOME/Holiday.scr --root|; s/^selected:\t1$/selected:\t2/" settings > expected.select
select_case "the album listed but disabled" settings.disabled expected.select
echo "ok"
