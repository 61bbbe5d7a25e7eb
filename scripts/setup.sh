#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, and
# fetches the font files Debian lacks. Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6opengl6-dev
  libgl-dev libxkbcommon-dev libxcb1-dev qt6-qpa-plugins
  # WebP and the other picture formats beyond PNG, JPEG and GIF
  qt6-image-formats-plugins
  libmupdf-dev mupdf-tools libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libharfbuzz-dev libfreetype-dev libjpeg-dev zlib1g-dev
  libzip-dev nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-inter fonts-manrope fonts-lmodern fonts-dejavu-core fonts-noto-mono
  xvfb xauth x11-utils xdotool qpdf poppler-utils openssl xdg-utils
  # the third reader the packed note PDFs are checked in
  ghostscript
  clang-format python3
  # clang and its runtimes (libFuzzer among them) for scripts/fuzz.sh
  clang-16 libclang-rt-16-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm fetch the fonts Debian lacks; any install of them will do.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$here/scripts/fetch_fonts.sh"
bash "$here/scripts/fetch_katex.sh"
