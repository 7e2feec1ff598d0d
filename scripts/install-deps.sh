#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
# Idempotent: installs only missing packages and stays quiet when all are there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libboost-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev libsodium-dev
  libbrotli-dev brotli libcups2-dev cups-client
  postgresql chromium xvfb xauth fonts-dejavu-core
  librsvg2-bin poppler-utils
  systemd dpkg-dev
  libssl-dev zlib1g-dev
  cups-daemon g++-mingw-w64-x86-64-posix
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Eksik paketler kuruluyor: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.velmor-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
