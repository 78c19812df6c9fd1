#!/usr/bin/env bash
# Runs a private PulseAudio server with one null sink, for the audio tests.
#
#   scripts/pulse-null-sink.sh start DIR   starts it, returns once it answers
#   scripts/pulse-null-sink.sh stop DIR    stops it and waits until it is gone
#   scripts/pulse-null-sink.sh env DIR     prints the variables that reach it
#
# Everything lives in DIR: the socket (DIR/run/native), the state, the log
# (DIR/pulse.log) and the server's process id (DIR/pulse.pid).  The sink is
# called "nullsink" (44100 Hz, stereo); its monitor, "nullsink.monitor",
# records what was played to it.  Clients reach the server with
#   PULSE_SERVER=unix:DIR/run/native PULSE_RUNTIME_PATH=DIR/run
#   PULSE_STATE_PATH=DIR/state
# and ALSA's "pulse" and "default" devices lead there when the server answers
# before a program reads ALSA's configuration.
#
# The server runs in the foreground of a background job (not daemonised), so
# the recorded id is the server itself; stop sends it SIGTERM, and SIGKILL if
# it is still there after five seconds.  A start finding a live server of its
# own in DIR restarts it.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
}
(($# == 2)) || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
pidfile=$dir/pulse.pid

export PULSE_RUNTIME_PATH=$dir/run
export PULSE_STATE_PATH=$dir/state
export PULSE_SERVER=unix:$dir/run/native

# True when PID is a PulseAudio server started from DIR.
ours() {
  local pid=$1
  [[ -n $pid && -r /proc/$pid/cmdline ]] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "socket=$dir/run/native"
}

stop_server() {
  [[ -f $pidfile ]] || return 0
  local pid
  pid=$(<"$pidfile")
  if ours "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    local i
    for ((i = 0; i < 100; ++i)); do
      ours "$pid" || break
      sleep 0.05
    done
    if ours "$pid"; then
      echo "pulse-null-sink: server $pid ignored SIGTERM; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$pidfile"
}

case $action in
  env)
    printf 'PULSE_SERVER=%s\nPULSE_RUNTIME_PATH=%s\nPULSE_STATE_PATH=%s\n' \
      "$PULSE_SERVER" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
    ;;
  start)
    for tool in pulseaudio pactl; do
      command -v "$tool" >/dev/null || { echo "pulse-null-sink: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
    done
    stop_server
    mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
    rm -f "$PULSE_RUNTIME_PATH/native"
    # setsid: the server outlives this script (ctest waits for our own
    # output to close, so the server must not hold it either).
    setsid env -u DISPLAY pulseaudio --daemonize=no --use-pid-file=false --exit-idle-time=-1 \
      --disallow-exit --disable-shm=yes -n \
      --load="module-null-sink sink_name=nullsink rate=44100 channels=2" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native" \
      --log-target="file:$dir/pulse.log" </dev/null >/dev/null 2>&1 &
    pid=$!
    echo "$pid" >"$pidfile"
    for ((i = 0; i < 200; ++i)); do
      if pactl info >/dev/null 2>&1; then
        echo "pulse-null-sink: server $pid answers at $PULSE_SERVER"
        exit 0
      fi
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "pulse-null-sink: the server exited; its log:" >&2
        cat "$dir/pulse.log" >&2 || true
        rm -f "$pidfile"
        exit 1
      fi
      sleep 0.05
    done
    echo "pulse-null-sink: no answer after 10 s; its log:" >&2
    cat "$dir/pulse.log" >&2 || true
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *) usage ;;
esac
