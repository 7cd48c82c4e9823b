#!/usr/bin/env bash
# Installs what Quarnel needs on Debian 12 (apt packages, npm packages from the lock file) and
# builds it into build/. Safe to run again: it installs only what is missing.
# Usage: scripts/setup.sh [--with-tests]
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=0
[[ "${1:-}" == "--with-tests" ]] && with_tests=1

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-image-formats-plugins
  libgl-dev libvulkan-dev libsecret-1-dev libssl-dev fonts-dejavu-core
  # The PDF fonts are built from these (scripts/build-pdf-fonts.py).
  fonts-noto-core fonts-noto-cjk python3-fonttools
)
if (( with_tests )); then
  # Secret Service and D-Bus session for the sign-in tests, openssl for the test CA.
  packages+=(libgtest-dev gnome-keyring dbus-daemon openssl)
  # The C++ style check: this exact clang-format version, since others lay out some lines differently.
  packages+=(clang-format-14)
  # xmllint checks the GPX files the page writes against the GPX 1.1 schema.
  packages+=(libxml2-utils)
  # pdfinfo, pdffonts and pdftotext check the PDFs the page writes.
  packages+=(poppler-utils)
  # img2pdf is the floor the PDF export's page assembly is measured against (bench/share-pdf.sh).
  packages+=(img2pdf)
  # zip, unzip and zipinfo check the ZIP archives the page writes and make ones it reads.
  packages+=(zip unzip)
  # pyproj is the reference for the Gauss–Krüger coordinates of find reports; openpyxl and
  # LibreOffice read the report workbooks as other programs will (openpyxl sees pictures only with
  # Pillow).
  packages+=(python3-pyproj python3-openpyxl python3-pil libreoffice-calc-nogui)
fi

sudo_cmd=()
if [[ "$(id -u)" -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# Node may come from elsewhere (a newer release); Debian's is used only when there is none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm packages exactly as locked; skipped when the lock file has not changed since the last run.
stamp=node_modules/.quarnel-lock-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=$(( with_tests ? 1 : 0 ))
cmake --build build
