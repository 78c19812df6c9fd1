#!/usr/bin/env bash
# Runs a private virtual X display (Xvfb) for the tests that open windows.
#
#   scripts/xvfb-display.sh start DIR   starts it, returns once it answers
#   scripts/xvfb-display.sh stop DIR    stops it and waits until it is gone
#
# Xvfb picks a free display number itself (-displayfd), so several builds
# can test at once; the number is written to DIR/display (":N"), where the
# GUI tests read it, and the server's process id to DIR/xvfb.pid.  The
# screen is 1280x1024 at 24 bits.  The server runs detached (setsid), so
# ctest, which waits for this script's output to close, does not wait for it.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
(($# == 2)) || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
pidfile=$dir/xvfb.pid

ours() {
  local pid=$1
  [[ -n $pid && -r /proc/$pid/cmdline ]] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "^Xvfb .*-displayfd"
}

stop_server() {
  [[ -f $pidfile ]] || return 0
  local pid
  pid=$(<"$pidfile")
  if ours "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; ++i)); do
      ours "$pid" || break
      sleep 0.05
    done
    ours "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile" "$dir/display"
}

case $action in
  start)
    command -v Xvfb >/dev/null || { echo "xvfb-display: Xvfb is missing (run scripts/setup.sh)" >&2; exit 1; }
    stop_server
    rm -f "$dir/display.fd"
    # Xvfb writes the display number it chose to the file behind fd 3.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      3>"$dir/display.fd" </dev/null >"$dir/xvfb.log" 2>&1 &
    pid=$!
    echo "$pid" >"$pidfile"
    for ((i = 0; i < 200; ++i)); do
      if [[ -s $dir/display.fd ]]; then
        number=$(tr -dc '0-9' <"$dir/display.fd")
        if [[ -n $number ]] && DISPLAY=:$number xdpyinfo >/dev/null 2>&1; then
          echo ":$number" >"$dir/display"
          echo "xvfb-display: server $pid on :$number"
          exit 0
        fi
      fi
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "xvfb-display: Xvfb exited; its log:" >&2
        cat "$dir/xvfb.log" >&2 || true
        rm -f "$pidfile"
        exit 1
      fi
      sleep 0.05
    done
    echo "xvfb-display: no display after 10 s" >&2
    stop_server
    exit 1
    ;;
  stop) stop_server ;;
  *) usage ;;
esac
