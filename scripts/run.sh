#!/usr/bin/env bash
# What `make run` does after the build: database, demo business on the first run,
# a few trial platform orders, two weeks of trial sales, the server on 127.0.0.1:3001,
# the virtual receipt printer on 127.0.0.1:9100 (papers in var/virtual-printer/), and
# the desktop program when a display is available. Ctrl-C stops everything this script started.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
server=$BUILD_DIR/server/velmor-server
host=$BUILD_DIR/host/velmor_pos
[ -x "$server" ] || { echo "$server bulunamadı: önce 'make build'" >&2; exit 1; }

export VELMOR_LISTEN=${VELMOR_LISTEN:-127.0.0.1:3001}
export VELMOR_DATABASE_URL=${VELMOR_DATABASE_URL:-sqlite:var/velmor.db}
export VELMOR_STATIC_DIR=${VELMOR_STATIC_DIR:-ui/dist}
# Orders as if Getir, Trendyol, Yemeksepeti and Migros had sent them (never set this
# for a real restaurant's database).
export VELMOR_PLATFORM_STAND_IN=${VELMOR_PLATFORM_STAND_IN:-true}
# Two weeks of trial sales for the reports, the same ones at every start (same seed).
export VELMOR_DEMO_SALES=${VELMOR_DEMO_SALES:-true}
printer_port=${VELMOR_PRINTER_PORT:-9100}
printer_dir=${VELMOR_PRINTER_DIR:-var/virtual-printer}
mkdir -p var

"$server" migrate >/dev/null
"$server" seed-demo
if [ "$VELMOR_PLATFORM_STAND_IN" = true ]; then
  "$server" platform-orders --count 4 || echo "Deneme platform siparişleri eklenemedi." >&2
fi
if [ "$VELMOR_DEMO_SALES" = true ]; then
  "$server" demo-sales --generate 1400 --days 14 --seed 1 || echo "Deneme satışları eklenemedi." >&2
fi

pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'stop; exit 130' INT TERM

"$server" serve &
server_pid=$!
pids+=($server_pid)

# The virtual receipt printer: add it in the program as a network printer
# 127.0.0.1, port $printer_port; every paper lands in $printer_dir as .bin and .png.
node ui/printing/tools/virtualPrinter.mjs --port "$printer_port" --out "$printer_dir" &
pids+=($!)

# Wait until the server accepts connections (or has died).
listen_host=${VELMOR_LISTEN%:*}
listen_port=${VELMOR_LISTEN##*:}
[ "$listen_host" = "0.0.0.0" ] && listen_host=127.0.0.1
scheme=http
[ -n "${VELMOR_TLS_CERT:-}" ] && scheme=https
address="$scheme://$listen_host:$listen_port/"
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/$listen_host/$listen_port") 2>/dev/null; then break; fi
  kill -0 "$server_pid" 2>/dev/null || { echo "Sunucu başlatılamadı." >&2; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  echo "Masaüstü programı açılıyor…"
  # The stand-in caller-ID library next to the host rings when a line such as
  # "call 1 05321234567" is appended to this file.
  export VELMOR_FAKE_CID_CONTROL=${VELMOR_FAKE_CID_CONTROL:-$PWD/var/callerid-control}
  touch "$VELMOR_FAKE_CID_CONTROL"
  echo "Arayan numara denemesi: echo \"call 1 05321234567\" >> $VELMOR_FAKE_CID_CONTROL"
  "$host" &
  host_pid=$!
  pids+=($host_pid)
  # Closing the window ends the session as Ctrl-C does. A window that could not open
  # (or died) leaves the server and the printer running for a browser.
  host_status=0
  wait "$host_pid" || host_status=$?
  if [ "$host_status" -ne 0 ]; then
    echo "Masaüstü programı açılamadı ya da hatayla kapandı (çıkış kodu $host_status)." >&2
    echo "İpucu: yukarıdaki iletilere bakın; ekrana erişimi (DISPLAY=${DISPLAY:-}${WAYLAND_DISPLAY:+ WAYLAND_DISPLAY=$WAYLAND_DISPLAY}) ve Qt WebEngine kurulumunu denetleyin." >&2
    echo "Sunucu ve sanal yazıcı çalışmaya devam ediyor. Tarayıcıda açın: $address   (durdurmak için Ctrl-C)"
    wait "$server_pid"
  fi
else
  echo "Tarayıcıda açın: $address   (durdurmak için Ctrl-C)"
  wait "$server_pid"
fi
