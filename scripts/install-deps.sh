#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is
# missing; packages named as arguments (a script's own tools) come with them.
set -euo pipefail
packages=(qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev libsqlite3-dev zlib1g-dev
          libjpeg62-turbo-dev libcurl4-openssl-dev libicu-dev libgtest-dev libgmock-dev
          fonts-ipafont fonts-ipaexfont qt6-translations-l10n qt6-l10n-tools cmake ninja-build g++ "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
