#!/usr/bin/env bash
# Runs the desktop program as a user would meet it.
#   window_test.sh window APP WM_DELETE ARTIFACT_DIR
#     in a real window on a private X server: one window titled "ZAVRELO POS",
#     1366 by 840, centred, no smaller than 1024 by 640, with its icon,
#     showing the styled start screen (saved as a screenshot); asked to close
#     as a window manager would, it ends with status 0.
#   window_test.sh no-display APP
#     with no display it says why it cannot run and ends non-zero.
#   window_test.sh probe WINDOW_PROBE
#     runs the window probe (the real window over a page of its own) on a
#     private X server and a private session bus.
# Every wait is bounded; the X server and the program are always stopped.
set -euo pipefail

mode=$1
app=$2
wait_limit=90  # seconds; generous for sanitizer builds

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill -TERM "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/app.log" ]; then
    echo "--- program output ---" >&2
    tail -n 40 "$work/app.log" >&2
  fi
  exit 1
}

if [ "$mode" = no-display ]; then
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u GDK_BACKEND XDG_DATA_HOME="$work/data" \
    timeout "$wait_limit" "$app" >"$work/app.log" 2>&1
  status=$?
  set -e
  [ "$status" -ne 124 ] || fail "the program did not end without a display"
  [ "$status" -ne 0 ] || fail "the program ended with status 0 without a display"
  grep -q '^error while running ZAVRELO POS: ..*' "$work/app.log" ||
    fail "no 'error while running ZAVRELO POS: <reason>' line"
  echo "no display: status $status, $(grep '^error while running' "$work/app.log")"
  exit 0
fi

case "$mode" in
  window | probe) ;;
  *) echo "usage: $0 window|no-display|probe PROGRAM [WM_DELETE ARTIFACT_DIR]" >&2; exit 2 ;;
esac

# The server picks a free display number itself and writes it to fd 3, so
# tests running side by side never race for one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 $((wait_limit * 10))); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"
# No session bus here: settings stay in memory and no accessibility bus is sought.
export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/data" "$work/cache" "$work/config" "$work/scratch"

if [ "$mode" = probe ]; then
  set +e
  # A private session bus, on which the probe plays the desktop portal.
  timeout "$wait_limit" dbus-run-session -- "$app" "$work/scratch" >"$work/app.log" 2>&1
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "the window probe ended with status $status"
  tail -n 1 "$work/app.log"
  exit 0
fi

wm_delete=$3
artifacts=$4
mkdir -p "$artifacts"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

timeout "$wait_limit" xdotool search --sync --onlyvisible --name '^ZAVRELO POS$' >"$work/windows" 2>/dev/null ||
  fail "no window titled 'ZAVRELO POS' appeared"
# --sync stops at the first; count again for a second window.
xdotool search --onlyvisible --name '^ZAVRELO POS$' >"$work/windows"
[ "$(wc -l <"$work/windows")" -eq 1 ] || fail "expected one window, found $(wc -l <"$work/windows")"
wid=$(head -n 1 "$work/windows")

xwininfo -id "$wid" >"$work/geometry"
field() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2 }' "$work/geometry"; }
[ "$(field Width)x$(field Height)" = 1366x840 ] || fail "window is $(field Width)x$(field Height), not 1366x840"
# Centred on the 1920 by 1080 screen.
[ "$(field 'Absolute upper-left X')" = 277 ] && [ "$(field 'Absolute upper-left Y')" = 120 ] ||
  fail "window is at $(field 'Absolute upper-left X'),$(field 'Absolute upper-left Y'), not centred at 277,120"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'minimum size: 1024 by 640' || fail "no minimum size of 1024 by 640"
xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 by 32 window icon"

# The start screen is drawn by the page's script once the bridge answers; a
# blank view or an error page has few colours and none of the style's page
# background (--bg, #f7faf8).
shot="$work/shot.png"
shown=no
for _ in $(seq 1 $((wait_limit * 2))); do
  if import -window "$wid" "png:$shot" 2>/dev/null; then
    colours=$(convert "$shot" -format %k info:)
    total=$(($(convert "$shot" -format '%w*%h' info:)))
    background=$(convert "$shot" -format %c histogram:info:- | awk '/#F7FAF8/ { gsub(/:/, "", $1); print $1 }')
    background=${background:-0}
    if [ "$colours" -ge 40 ] && [ $((background * 100)) -ge $((total * 15)) ]; then
      shown=yes
      break
    fi
  fi
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its start screen"
  sleep 0.5
done
cp "$shot" "$artifacts/desktop-start-screen.png" 2>/dev/null || true
[ "$shown" = yes ] ||
  fail "the window does not show the styled start screen ($colours colours, $background of $total pixels #f7faf8)"

"$wm_delete" "$wid" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 1 $((wait_limit * 10))); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after its window was closed"
set +e
wait "$app_pid"
status=$?
set -e
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status after its window was closed"
echo "window: 1366x840 at 277,120, start screen shown ($colours colours), closed with status 0"
