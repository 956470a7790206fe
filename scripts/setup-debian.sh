#!/usr/bin/env bash
# Installs what building and testing tome needs on Debian, skipping what is already there.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libncurses-dev libgtest-dev
          libbenchmark-dev libutf8proc-dev tmux python3 clang-format less
          libcmark-gfm-dev libcmark-gfm-extensions-dev libzstd-dev zlib1g-dev liblzma-dev libbz2-dev
          lld)
if [ "${TOME_SETUP_TESTS:-0}" = 1 ]; then
    packages+=(cups-daemon cups-client cups valgrind clang libclang-rt-14-dev
               xvfb xterm xdotool x11-apps xfonts-base groff-base man-db lowdown git)
fi
# On x86-64 the build also makes the aarch64 reader: a cross compiler, the target's terminfo,
# utf8proc, cmark-gfm, zstd, zlib, liblzma and libbz2 archives, and the emulator its tests run under. Installing an :arm64
# development package moves the host's package of the same source to the same version.
foreign=()
if [ "$(dpkg --print-architecture)" = amd64 ] && [ "${TOME_SETUP_ARM64:-1}" = 1 ]; then
    packages+=(g++-aarch64-linux-gnu qemu-user-static libncurses-dev:arm64 libutf8proc-dev:arm64
              libcmark-gfm-dev:arm64 libcmark-gfm-extensions-dev:arm64 libzstd-dev:arm64
              zlib1g-dev:arm64 liblzma-dev:arm64 libbz2-dev:arm64)
    dpkg --print-foreign-architectures | grep -qx arm64 || foreign=(arm64)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    for arch in "${foreign[@]}"; do
        $sudo dpkg --add-architecture "$arch"
    done
    # Wait for another install in progress rather than failing on its lock.
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
fi
