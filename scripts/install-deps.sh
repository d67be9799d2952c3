#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config make
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libplist-dev libicu-dev libssl-dev libsqlite3-dev libxml2-dev
    libcurl4-openssl-dev libcairo2-dev libcpp-httplib-dev
    libjavascriptcoregtk-4.1-dev
    nlohmann-json3-dev libfmt-dev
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

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
