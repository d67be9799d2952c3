#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config make
    # make fuzz: clang and its libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libplist-dev libicu-dev libssl-dev libsqlite3-dev libxml2-dev
    libcurl4-openssl-dev libcairo2-dev libfontconfig-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libcpp-httplib-dev
    # The faces snapshots draw text with: DejaVu first, Noto for every
    # character DejaVu lacks (other scripts, symbols, CJK, colour emoji)
    fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
    libjavascriptcoregtk-4.1-dev
    nlohmann-json3-dev libfmt-dev
    locales
    # make bench: its goal checks and the launch's instruction count
    python3 valgrind
    # make test: the demo runs twice under different wall clocks
    faketime
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# Tests check that numbers never follow the process locale; they need one
# locale with a decimal comma to prove it.
need_locale=0
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    need_locale=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ]; then
    exit 0
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-deps: installing ${missing[*]:-the de_DE.UTF-8 locale} needs root" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: could not make the de_DE.UTF-8 locale; its tests will be skipped" >&2
fi
