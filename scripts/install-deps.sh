#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or runs with.
# Idempotent: does nothing when all of them are already present.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git ccache python3 clang-format
    libbullet-dev
    libsdl2-dev libepoxy-dev libimgui-dev libstb-dev
    libopenal-dev
    libsqlite3-dev
    libsystemd-dev
    libcurl4-openssl-dev libpugixml-dev libpng-dev libjpeg62-turbo-dev
    nlohmann-json3-dev libcpp-httplib-dev zlib1g-dev
    fonts-dejavu-core
    xvfb xauth libgl1-mesa-dri mesa-utils xdotool xclip
    dbus-daemon python3-dbus python3-gi
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    ca-certificates
    parallel python3-matplotlib
)
# fuzz/run.sh also needs clang, its libFuzzer runtime and the symbolizer for crash stacks.
if [ "${WF_FUZZ:-0}" = "1" ]; then
    PACKAGES+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
