#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (missing packages only), then configures
# and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

DEB_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libfmt-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libssl-dev libarchive-dev libcpp-httplib-dev
  # The food table import reads CSV with libcsv.
  libcsv-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth webkit2gtk-driver xdotool
  python3 iso-codes
  # The fuzz targets: clang 16 (the first of Debian 12's that builds our std::expected code) and its
  # libFuzzer and sanitizer runtimes.
  clang-16 libclang-rt-16-dev
  # Fonts for every script the food names and the interface use (Latin, Cyrillic, Arabic,
  # Devanagari, Chinese and Japanese) and the flags of the language prompt.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # Building and checking the Debian package (tests/package/check_package.sh): dpkg-shlibdeps and
  # file for CPack, the validators, man for the manual page and xprop for the window class.
  dpkg-dev file lintian desktop-file-utils appstream man-db x11-utils
  # The print test reads the printed PDF back (pdftotext) and turns it into pictures (pdftoppm).
  poppler-utils
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Node.js may come from another source than Debian (its own npm included): only ask apt for it when
# there is no node or npm at all, since Debian's npm conflicts with such builds.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  DEB_PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages (Bootstrap for the page, the WebDriver client for the end-to-end tests), from the lock file.
if [ ! -d "$root/node_modules" ] || [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
fi

# Where ccache is installed the compilers run through it, so another clone or a rebuilt folder reuses
# what was compiled before (it is optional: without it the build is the same, only slower).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$root/build"
