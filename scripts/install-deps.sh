#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it prints nothing and touches nothing.
# libopenblas0-serial becomes the system's BLAS (Debian's alternatives rank it above the
# reference BLAS): one thread, and ten times the reference's speed in the dense kernels
# of the sparse factorisations behind MATRIX_SOLVER 2, and the LAPACK of liblapack-dev
# (the dense LU of nearly full systems) resolves to its serial build too.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libgts-dev
  libgtk2.0-dev libgtkglext1-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
  libsuitesparse-dev liblapack-dev libopenblas0-serial
  xvfb xauth
  x11-apps x11-utils python3
  strace
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
