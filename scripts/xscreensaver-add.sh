#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists an album in xscreensaver's programs, in ~/.xscreensaver, so that
# xscreensaver can show it, or with --remove takes it off the list again.
# Idempotent: an album already listed (or, for --remove, not listed) is left
# as it is. The file as it was is kept as ~/.xscreensaver.bak before any
# change. Installed as lumenfold-xscreensaver-add.
set -euo pipefail

me=$(basename "$0")
usage() {
    cat <<EOF
Usage: $me [--name NAME] [--player PLAYER] [--file FILE] [--select] ALBUM
       $me --remove ALBUM [--player PLAYER] [--file FILE]

Adds the album ALBUM (a program file made by lumenfold-pack) to the
"programs:" list of xscreensaver's settings file, as the line

    "NAME"  /absolute/path/ALBUM --root  \\n\\

or, with --player, played by the installed player PLAYER (for an album
made for another machine, or any file that carries one):

    "NAME"  /usr/bin/lumenfold --album /absolute/path/ALBUM --root  \\n\\

A path with characters other than letters, digits and _./+,:@%=- is put
in single quotes.

The file as it was is kept as FILE.bak. An album already in the list is
left as it is. Choose it in xscreensaver-settings afterwards (Mode: "Only
One Screen Saver"); a running xscreensaver reads the file again by itself.

--select also makes it xscreensaver's one screen saver: "mode: one" and
"selected:" its number in the list (a disabled line is enabled); the rest
of the file stays as it is.

--remove takes the album's line (enabled or disabled) off the list again;
the album file itself may be gone already. The other lines stay as they
are; a list left empty is removed, so xscreensaver takes its defaults.

Options:
  --name NAME     the name xscreensaver-settings shows
                  (default: "Lumenfold: " and the album's name without .scr)
  --select        show only this album: mode "one", with it selected
  --remove ALBUM  unlist ALBUM instead of adding one
  --player PLAYER list ALBUM as played by PLAYER --album ALBUM; PLAYER
                  must run here and accept the album (checked)
  --file FILE     the settings file (default: ~/.xscreensaver); when it does
                  not exist, a file holding just this list is made
  -h, --help      this text

Exit codes: 0 added or already there, removed or not listed; 2 bad arguments
or an album or name that cannot be listed; 1 the settings file could not be
read or written.
EOF
}

fail() { echo "$me: $1" >&2; exit "${2:-2}"; }

name= file= album= remove= player= select= backed=
while (($#)); do
    case $1 in
    -h | --help) usage; exit 0 ;;
    --select) select=1; shift ;;
    --name) (($# >= 2)) || fail "--name needs a value"; name=$2; shift 2 ;;
    --remove)
        (($# >= 2)) || fail "--remove needs the album"
        [ -z "$album" ] || fail "one album at a time (see --help)"
        remove=1 album=$2; shift 2 ;;
    --file) (($# >= 2)) || fail "--file needs a value"; file=$2; shift 2 ;;
    --player) (($# >= 2)) || fail "--player needs a value"; player=$2; shift 2 ;;
    --) shift; break ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *) [ -z "$album" ] || fail "one album at a time (see --help)"; album=$1; shift ;;
    esac
done
if (($#)); then
    [ -z "$album" ] && (($# == 1)) || fail "one album at a time (see --help)"
    album=$1
fi
[ -n "$album" ] || { usage >&2; exit 2; }
if [ -n "$remove" ]; then
    [ -z "$name" ] || fail "--name has no meaning with --remove: the album's path picks its line"
    [ -z "$select" ] || fail "--select has no meaning with --remove"
    # An album already deleted is unlisted all the same.
    album=$(realpath -m -- "$album")
    [ -z "$player" ] || player=$(realpath -m -- "$player")
elif [ -n "$player" ]; then
    [ -f "$player" ] && [ -x "$player" ] || fail "$player: not an executable file"
    [ -f "$album" ] || fail "$album: no such file"
    # The player says why it cannot play the album, on stderr.
    "$player" --album "$album" --version >/dev/null || fail "$album: $player cannot play it"
    player=$(realpath -- "$player")
    album=$(realpath -- "$album")
else
    [ -f "$album" ] || fail "$album: no such file"
    [ -x "$album" ] || fail "$album: not executable (albums made by lumenfold-pack are; see --player)"
    # xscreensaver starts hacks from its own folder with its own PATH: the
    # album goes in by its absolute path.
    album=$(realpath -- "$album")
fi
[ -n "$name" ] || { name=$(basename -- "$album"); name="Lumenfold: ${name%.scr}"; }

# The line lands inside an X resource value and is run by sh: refuse what
# would change its meaning rather than escape it in two languages at once.
case $name in *[\"\\]* | *[[:cntrl:]]*) fail "the name may not hold a quote, a backslash or a control character" ;; esac
for path in "$album" ${player:+"$player"}; do
    case $path in *[\'\\]* | *[[:cntrl:]]*) fail "$path: a path with a quote, a backslash or a control character cannot be listed; move or rename it" ;; esac
done
# A path as sh reads it: bare when every character is safe, else in single
# quotes (which no path here holds).
word() {
    case $1 in
    *[!A-Za-z0-9_./+,:@%=-]*) printf "'%s'" "$1" ;;
    *) printf '%s' "$1" ;;
    esac
}
if [ -n "$player" ]; then
    command="$(word "$player") --album $(word "$album") --root"
else
    command="$(word "$album") --root"
fi
entry="\"$name\"  $command"

: "${file:=${HOME:?HOME is not set}/.xscreensaver}"
# A settings file kept elsewhere through a link (a dotfiles folder) is
# changed where it lives; the link stays.
if [ -L "$file" ]; then
    file=$(realpath -- "$file") || fail "$file: a link to nowhere" 1
fi

# The programs resource is one logical line: "programs:" and every following
# line that the one before ends with a backslash. One entry per line:
# optional "-" (disabled), visual, "name", then the command. entry() gives
# a line's command with blanks squeezed, so lines are compared by what runs.
lists='
    function trim(s) { sub(/[ \t]+$/, "", s); return s }
    function entry(line, first) {
        if (first) sub(/^[ \t]*programs[ \t]*:/, "", line)
        e = trim(line); sub(/^[ \t]+/, "", e); sub(/\\$/, "", e); e = trim(e); sub(/\\n$/, "", e); e = trim(e)
        disabled = sub(/^-[ \t]*/, "", e); sub(/^[A-Za-z0-9-]+:[ \t]*/, "", e); sub(/^"[^"]*"[ \t]*/, "", e)
        gsub(/[ \t]+/, " ", e)
        return e
    }
    # Sets inlist, first and last (line numbers) as the lines go by.
    function scan() {
        if (!inlist && !done && /^[ \t]*programs[ \t]*:/) { inlist = 1; first = FNR }
        if (!inlist) return 0
        if (trim($0) !~ /\\$/) { inlist = 0; done = 1; last = FNR }
        return 1
    }
'

# With --select: the album's entry (counted from 0 among the list's
# entries, disabled ones too, as xscreensaver numbers them) becomes the one
# xscreensaver shows. Its line loses a leading "-"; "mode:" and "selected:"
# are set where they stand, or added after the list.
finish() {
    [ -n "$select" ] || exit 0
    local tmp
    tmp=$(mktemp "$file.XXXXXX") || fail "cannot write in $(dirname -- "$file")" 1
    trap 'rm -f "$tmp"' EXIT
    awk -v cmd="$command" -v out="$tmp" "$lists"'
        FNR == NR {
            lines = FNR
            if (scan()) {
                e = entry($0, FNR == first)
                if (e != "") {
                    if (e == cmd && !found) { found = 1; index_ = count + 0; at = FNR }
                    count++
                }
            } else if (/^[ \t]*mode[ \t]*:/) modeat = FNR
            else if (/^[ \t]*selected[ \t]*:/) selectedat = FNR
            next
        }
        FNR == 1 {
            if (!found) exit 1
            listend = inlist ? lines : last
        }
        FNR == at { line = $0; if (FNR != first) sub(/^[ \t]*-[ \t]*/, "  ", line); print line > out }
        FNR == modeat { print "mode:\t\tone" > out }
        FNR == selectedat { print "selected:\t" index_ > out }
        FNR != at && FNR != modeat && FNR != selectedat { print > out }
        FNR == listend {
            if (!modeat) print "mode:\t\tone" > out
            if (!selectedat) print "selected:\t" index_ > out
        }' "$file" "$file" || fail "$file: the album is not in the list after all" 1
    if cmp -s -- "$tmp" "$file"; then
        echo "$me: xscreensaver shows only \"$name\" already; nothing changed"
        exit 0
    fi
    chmod --reference="$file" "$tmp"
    [ -n "$backed" ] || cp -p -- "$file" "$file.bak"
    mv -f -- "$tmp" "$file"
    trap - EXIT
    echo "$me: xscreensaver now shows only \"$name\" (mode \"one\")"
    exit 0
}

if [ -n "$remove" ] && [ ! -e "$file" ]; then
    echo "$me: $album is not listed: there is no $file; nothing changed"
    exit 0
fi
if [ ! -e "$file" ]; then
    # xscreensaver-settings writes the whole file on its first run; until
    # then xscreensaver takes its defaults, and a file with only this list
    # adds the album to them.
    tmp=$(mktemp "$file.XXXXXX") || fail "cannot write in $(dirname -- "$file")" 1
    trap 'rm -f "$tmp"' EXIT
    printf '# XScreenSaver settings; lumenfold-xscreensaver-add listed an album.\n# xscreensaver-settings fills in the rest when it saves.\n\nprograms:\t\t\\\n  %s  \\n\n' "$entry" > "$tmp"
    chmod 0644 "$tmp"
    mv -f -- "$tmp" "$file"
    trap - EXIT
    echo "$me: made $file, listing \"$name\""
    backed=1
    finish
fi
[ -f "$file" ] && [ -r "$file" ] || fail "$file: not a readable file" 1



if [ -n "$remove" ]; then
    [ -f "$file" ] && [ -r "$file" ] || fail "$file: not a readable file" 1
    tmp=$(mktemp "$file.XXXXXX") || fail "cannot write in $(dirname -- "$file")" 1
    trap 'rm -f "$tmp"' EXIT
    # Two passes: the first finds the list and the album's lines, the second
    # writes the file without them. The list's new last line loses its
    # continuation; a list left with no entry goes, with the blank line
    # before it when it ended the file (as an added list does).
    removed=$(awk -v cmd="$command" -v out="$tmp" "$lists"'
        FNR == NR {
            blank[FNR] = $0 ~ /^[ \t]*$/
            lines = FNR
            if (!scan()) next
            command = entry($0, FNR == first)
            if (command == cmd) {
                drop[FNR] = 1
                count++
            } else {
                keptlast = FNR
                if (command != "") kept++
            }
            next
        }
        FNR == 1 {
            if (inlist) last = lines
            whole = !kept
            if (whole && last == lines && first > 1 && blank[first - 1]) drop[first - 1] = 1
        }
        !count { exit }
        whole && FNR >= first && FNR <= last { next }
        drop[FNR] && FNR == first { print "programs:\t\t\\" > out; next }
        drop[FNR] { next }
        FNR == keptlast && keptlast != last { line = $0; sub(/[ \t]*\\[ \t]*$/, "", line); print line > out; next }
        { print > out }
        END { print count + 0 }' "$file" "$file") || fail "$file: cannot be read" 1
    if ((removed == 0)); then
        echo "$me: $album is not listed in $file; nothing changed"
        exit 0
    fi
    chmod --reference="$file" "$tmp"
    cp -p -- "$file" "$file.bak"
    mv -f -- "$tmp" "$file"
    trap - EXIT
    echo "$me: removed $album from the list in $file (the file as it was is $file.bak)"
    exit 0
fi

# Whether the album is in the list, and where the list is. Prints:
# "listed", "disabled", or "add FIRST LAST" (line numbers of the list, or
# 0 0 when the file has none).
state=$(awk -v cmd="$command" "$lists"'
    scan() && entry($0, FNR == first) == cmd { found = 1; off = disabled }
    END {
        if (inlist) last = FNR
        if (found) print (off ? "disabled" : "listed"); else print "add", first + 0, last + 0
    }' "$file")

case $state in
listed) [ -n "$select" ] || echo "$me: $album is listed in $file already; nothing changed"; finish ;;
disabled)
    [ -n "$select" ] || echo "$me: $album is listed in $file already, but disabled (its line begins with \"-\"); nothing changed"
    finish ;;
esac
read -r _ first last <<<"$state"

tmp=$(mktemp "$file.XXXXXX") || fail "cannot write in $(dirname -- "$file")" 1
trap 'rm -f "$tmp"' EXIT
if ((first == 0)); then
    # No list yet: a new one at the end, which xscreensaver merges with its
    # own defaults.
    { cat -- "$file"; [ -z "$(tail -c 1 -- "$file")" ] || echo; printf '\nprograms:\t\t\\\n  %s  \\n\n' "$entry"; } > "$tmp"
else
    # The album goes last, so that the numbers of the entries already there
    # (xscreensaver's "selected:") stay as they are; the list's last line
    # only gains the continuation it needs.
    awk -v last="$last" -v first="$first" -v entry="$entry" '
        NR == last {
            line = $0; sub(/[ \t]+$/, "", line)
            body = line
            if (NR == first) sub(/^[ \t]*programs[ \t]*:/, "", body)
            if (body ~ /^[ \t]*$/) print line "\t\t\\"
            else if (line ~ /\\n$/) print line "\\"
            else print line " \\n\\"
            print "  " entry "  \\n"
            next
        }
        { print }' "$file" > "$tmp"
fi
chmod --reference="$file" "$tmp"
cp -p -- "$file" "$file.bak"
mv -f -- "$tmp" "$file"
trap - EXIT
echo "$me: listed \"$name\" in $file (the file as it was is $file.bak)"
backed=1
finish
