#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
#   install-deps.sh                 the program's build (./run.sh)
#   install-deps.sh --tests         the build and the test framework (./test.sh)
# Packages named as further arguments (a script's own tools) come with them.
set -euo pipefail
build_packages=(qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev libsqlite3-dev zlib1g-dev
                libjpeg62-turbo-dev libcurl4-openssl-dev libicu-dev fonts-ipafont fonts-ipaexfont
                qt6-translations-l10n qt6-l10n-tools cmake ninja-build g++)
test_packages=(libgtest-dev libgmock-dev)
packages=("${build_packages[@]}")
if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
  shift
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$0: these Debian packages are missing: ${missing[*]}" >&2
    echo "Installing them takes root: run this script as root, or install sudo, or have root run" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
