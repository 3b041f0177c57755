#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Zarquel needs.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev llvm ccache
  # libraries of the program
  libicu-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev
  # compound files (older documents, the compact save form)
  libgsf-1-dev
  # HTTP and FTP of the online services
  libcurl4-openssl-dev
  # drawing and text layout
  libcairo2-dev libpango1.0-dev
  # windows: wxWidgets 3.2 over GTK 3
  libwxgtk3.2-dev
  # the report scripts' engine: its amalgamation (duktape.c) is compiled
  # into the program with a configuration of our own
  duktape-dev
  # tests, benchmarks and the peers they measure against
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libpugixml-dev
  # the layout peer of the AutoArrange benchmark (never used by the program)
  graphviz
  # the script engine nobody here wrote that the report scripts' tests and
  # benchmark compare with (never used by the program)
  nodejs
  # independent tools the tests check our formats with
  python3 python3-pil libgsf-bin zip unzip gzip libxml2-utils coreutils poppler-utils
  # the desktop's MIME cache, and window titles for the test of the program
  shared-mime-info x11-utils
  # keys typed into the running program by its tests
  xdotool
  # an X server for the window tests when none is running
  xvfb xauth
  # stable text metrics in drawing tests
  fonts-dejavu-core
  # TEST ONLY: a genealogy program nobody here wrote, whose command-line
  # import reads our GEDCOM export back in the tests; the program itself
  # never calls it
  gramps
  # TEST ONLY: the FTP server the online tests run on 127.0.0.1
  python3-pyftpdlib
  # BENCHMARKS ONLY: the line diff the XML delta benchmark runs beside ours
  git
  # TEST ONLY: the installer's tests check its desktop entries and ask the
  # desktop which type a .zql file is
  desktop-file-utils xdg-utils libglib2.0-bin
  # TEST ONLY: throw-away certificates for the online tests' TLS server, and
  # the peer the online benchmarks measure against
  openssl curl
  # BENCHMARKS ONLY: the FTP mirror client the report publishing benchmark
  # runs beside ours
  lftp
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
