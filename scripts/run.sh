#!/usr/bin/env bash
# Installs what is needed, builds Tolvane and starts it.
#
#   scripts/run.sh          the program as shipped (the maker's endpoints)
#   scripts/run.sh --demo   also a local demo on 127.0.0.1: a lookup service, the maker's pages
#                           and the four systems, with address files that point at them
#
# Without a display the program runs on a virtual one (Xvfb) for a few seconds and leaves
# screenshots in demo-run/, so that a machine without a desktop shows something too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

demo=0
case "${1:-}" in
  --demo) demo=1 ;;
  "") ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

if ((demo)); then
  build=build-demo
  endpoints=(-DTOLVANE_VENDOR_SITE=http://127.0.0.1:18080
             -DTOLVANE_VENDOR_CATALOGUE_SITE=http://127.0.0.1:18081
             -DTOLVANE_VENDOR_DIRECTORY_SITE=http://127.0.0.1:18082)
else
  build=build
  endpoints=()
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_BUILD_TESTS=OFF "${endpoints[@]}" >/dev/null
cmake --build "$build" --target tolvane -j "$(nproc)"
program="$root/$build/bin/tolvane"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

if ((demo)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "run: the demo serves the systems on ports 88 and 99, which needs root (sudo $0 --demo)." >&2
    exit 1
  fi
  # The program reads its address files from its own folder: two addresses and a short code.
  printf '127.0.0.1\r\n' >"$build/bin/ip-W4.txt"
  printf '127.0.0.1\r\n' >"$build/bin/ip-lb.txt"
  printf 'demo\r\n' >"$build/bin/ip-cg.txt"
  python3 demo/demo_server.py &
  pids+=($!)
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null && break
    kill -0 "${pids[0]}" 2>/dev/null || { echo "run: the demo server did not start" >&2; exit 1; }
    sleep 0.1
  done
fi

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: starting $program"
  "$program"
  exit 0
fi

# No display: a virtual desktop with a window manager and a notification area.
shots="$root/demo-run"
mkdir -p "$shots"
rm -f "$shots"/*.png
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &>/dev/null & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo &>/dev/null && break; sleep 0.1; done
openbox &>/dev/null & pids+=($!)
trayer --edge bottom --align right --widthtype request --heighttype pixel --height 32 --SetDockType true &>/dev/null & pids+=($!)
sleep 1
echo "run: no display here, so Tolvane runs on the virtual display $display for a moment."
"$program" &>"$shots/tolvane.log" & pids+=($!)
# A search can fail when a window goes away while it looks (the browser engine's own windows
# come and go at start), so it is tried again until the window is there.
find_window() {
  local found=""
  for _ in $(seq 60); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [[ -n $found ]] && { echo "$found"; return 0; }
    sleep 0.5
  done
  echo "run: no window named $1 appeared" >&2
  return 1
}
launcher=$(find_window '^Kelvra软件Tolvane')
sleep 2
import -window root "$shots/launcher.png"
if ((demo)); then
  # Open the W4 system from its label, as a user would.
  xdotool mousemove --window "$launcher" 264 404 click 1
  find_window '^KelvraW4客户端$' >/dev/null
  sleep 4
  import -window root "$shots/w4.png"
fi
echo "run: screenshots are in $shots/. To use Tolvane itself, run this script from a desktop"
echo "run: session (or over 'ssh -X'), where it opens its window on your screen."
