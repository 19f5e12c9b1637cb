#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it installs them with apt-get; otherwise it names the command to run.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libncurses-dev libvterm-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libsndfile1-dev portaudio19-dev
          libhamlib-dev libhamlib-utils minimodem strace
          libtelnet-dev ser2net pulseaudio pulseaudio-utils libasound2-plugins)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  # Two builds started at once must not race for the package manager's lock.
  exec 9>/var/lock/stentor-deps.lock
  flock 9
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
