# Sourced by the scripts that run windows under Wine: start_display gives the script an Xvfb
# display of its own when none is set (Wine's desktop process keeps the display it was started
# with, so this comes before Wine starts) and ends it when the script exits.
start_display() {
  xvfb=""
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 150 199); do
      if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then export DISPLAY=:$n; break; fi
    done
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
  fi
  trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
}
