#!/usr/bin/env bash
# Installs every Debian 12 package the client, its tests, the test server and
# the benchmarks need. Safe to run again; does nothing when all is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  mariadb-server mariadb-client libmariadb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  lua5.4 clang libclang-rt-14-dev
  fonts-font-awesome fonts-dejavu-core
  xvfb xauth
  libxlsxwriter-dev libqscintilla2-qt6-dev libfreexl-dev
  qt6-translations-l10n zlib1g-dev
  poppler-utils python3-openpyxl python3-xlrd unrtf python3-pyftpdlib
  openbox xdotool imagemagick curl
  libzint-dev qt6-charts-dev zbar-tools
  libqpdf-dev qpdf
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the suite also runs under (a Slovak desktop) and the ones the
# number-reading tests try; generated once, kept by later runs.
LOCALES=(sk_SK.UTF-8 en_US.UTF-8 de_DE.UTF-8)
absent=()
for l in "${LOCALES[@]}"; do
  # `locale -a` names them in lower case without the dash: sk_SK.utf8.
  locale -a 2>/dev/null | grep -qix "${l%%.*}.utf8" || absent+=("$l")
done
if ((${#absent[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  for l in "${absent[@]}"; do
    $SUDO sed -i "s/^# *\(${l//./\\.} UTF-8\)$/\1/" /etc/locale.gen
    grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi
