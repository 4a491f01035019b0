#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play.
# Safe to run again: packages already present are not fetched a second time.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libmbedtls-dev rapidjson-dev libcurl4-openssl-dev libtinyxml2-dev
  libpng-dev libjpeg-dev libfreetype-dev libsdl2-dev libmimalloc-dev libtcmalloc-minimal4
  python3 python3-matplotlib openssl gzip zbar-tools libqrencode-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei
  default-jdk-headless
  xvfb xdotool libgl1-mesa-dri libglx-mesa0 libgles-dev libegl-dev libegl-mesa0
  libboost-dev libssl-dev libsqlite3-dev libpq-dev postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
