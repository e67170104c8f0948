# Sourced by the show benchmarks: the demo album on a private 1920x1080 Xvfb
# with settings of the benchmark's own, cleaned up on exit.
#   demo_show_setup BUILD_DIR      sets album, work, xvfb (the server's pid), display
#   demo_show_start PD ED SOUND    starts the show; sets show (its pid)
# show_mode picks how: "/s" (the default), or "--root" as a screen-saver
# daemon starts a hack (into the root window here, at nice 10).
demo_show_setup() {
  album=$1/demo/Lumenfold-Demo.scr
  [ -x "$album" ] || { echo "no demo album at $album (build the release preset first)"; exit 2; }
  work=$(mktemp -d)
  xvfb='' show=''
  trap demo_show_cleanup EXIT
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  xvfb=$! # the X server itself: the substitution's shell became it
  read -r -u 3 display
  [ -r "/proc/$xvfb/stat" ] || { echo "Xvfb did not start"; exit 2; }
}

demo_show_cleanup() {
  [ -n "$show" ] && kill "$show" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

demo_show_start() {
  printf '[ScreenSaver]\nPhotoDelay=%s\nEffectDelay=%s\nPlay Sound=%s\n' "$1" "$2" "$3" \
    > "$work/Lumenfold ScreenSaver.INI"
  DISPLAY=:$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work SDL_AUDIODRIVER=dummy \
    ${show_nice:+nice -n "$show_nice"} "$album" "${show_mode:-/s}" 2>"$work/stderr" & show=$!
}
