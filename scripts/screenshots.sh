#!/usr/bin/env bash
# Takes the screenshots of the README (docs/*.png): the program on a copy of
# the demo database, under Xvfb with openbox, driven by xdotool and grabbed by
# import. Run it by hand after a window changes; no test or CI calls it. A
# window that cannot be reached is reported and its picture left as it was.
#   scripts/screenshots.sh [DISPLAY]        (default :77)
set -euo pipefail
cd "$(dirname "$0")/.."
display=${1:-:77}
for tool in Xvfb openbox xdotool import xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh needs $tool" >&2; exit 1; }
done
cmake --build build --target nerrik nerrik-tool nerrik_documents >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display XDG_RUNTIME_DIR=$work
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
program="$PWD/build/nerrik"
samples="$PWD/build/Примеры программ"
build/nerrik-tool db pack "$work/data" resources/demo >/dev/null
mkdir "$work/editor"
build/nerrik-tool db pack "$work/editor" resources/demo >/dev/null

# The visible window whose title matches the pattern, waiting for it a while.
window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; return 1; }
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 0.5
  echo "$id"
}

shot() {
  sleep 0.8
  import -frame -window "$1" "docs/$2"
  echo "docs/$2"
}

keys() {
  xdotool key --delay 150 "$@"
}

# Starts the program in the folder given first, with the rest as its arguments.
start() {
  local folder=$1
  shift
  (cd "$folder" && exec "$program" "$@") >/dev/null 2>&1 &
  pids+=($!)
}

# In an open file dialog, the first or last file of its folder ("Home" or "End").
pick_file() {
  sleep 1
  keys shift+Tab "$1" space Return
  sleep 1
}

# Main window: a student of the demo has chosen group, name and test.
start "$work" --data "$work/data"
main=$(window '^Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов$')
keys Tab Down Tab Down Down Tab Down
shot "$main" main.png

# Testing window: the attempt has begun, the tasks are in their strip.
keys Tab Tab space
testing=$(window '^Nerrik - тестирование$') && shot "$testing" testing.png

# URM interpreter alone: multiplication of 3 by 4 run to its end. The registers
# R1 and R2 are set by a double click on their rows (client coordinates).
start "$work" /mnr
urm=$(window '^Интерпретатор МНР$')
keys ctrl+o
pick_file End
for row in "70 3" "87 4"; do
  set -- $row
  xdotool mousemove --window "$urm" 520 "$1" click --repeat 2 --delay 80 1
  sleep 0.8
  keys ctrl+a
  xdotool type "$2"
  keys Return
  sleep 0.5
done
keys F9
shot "$urm" urm.png

# Turing machine interpreter alone: binary increment of 1011 traced six steps.
# Its open dialog starts in the current folder, the samples.
start "$samples" /mt
mt=$(window '^Интерпретатор машины Тьюринга$')
keys ctrl+o
pick_file Home
xdotool mousemove --window "$mt" 265 76 click 1
sleep 0.3
xdotool type --delay 100 1011
keys F7 F7 F7 F7 F7 F7 F7
shot "$mt" turing.png

# Test editor: the teacher's window, opened from "Сервис" (the demo asks no password).
start "$work" --data "$work/editor"
teacher=$(window '^Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов$')
keys alt Right Down Down Down Down Return
if editor=$(window '^Редактор тестов$'); then
  shot "$editor" editor.png
else
  echo "the test editor did not open: docs/editor.png left as it was" >&2
fi
