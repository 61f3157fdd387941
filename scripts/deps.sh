#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; does nothing
# when they are all present already.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libgtest-dev googletest
  libfltk1.3-dev libfontconfig-dev libpng-dev zlib1g-dev libsodium-dev
  fonts-dejavu-core tzdata
  curl openssl python3
  openssh-client openssh-server sudo postgresql passwd util-linux
  libdbus-1-dev libxtst-dev libsecret-1-dev gnome-keyring
  xvfb xauth x11-utils xdotool xdg-utils libglib2.0-bin openbox trayer dbus-daemon
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
# Debian's images forbid starting services at install time; the tests start their own.
# DEBIAN_FRONTEND goes through env, which sudo does not reset: nothing may ask.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
