#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need, and downloads
# (without installing) the BLAS and LAPACK builds the memory-limit test runs calmor on.
# Idempotent: when everything is present it prints nothing and touches nothing.
# libopenblas0-serial is installed for the build and the tests; whether it becomes the
# system's BLAS is for Debian's alternatives, which choose libblas.so.3 and liblapack.so.3
# apart by priority: the pthread OpenBLAS 100, the OpenMP one 95, the serial one 90, the
# reference builds 10.  On a machine without the threaded builds the serial one is chosen
# (one thread, and ten times the reference's speed in the dense kernels of the sparse
# factorisations behind MATRIX_SOLVER 2 and in the dense LU of nearly full systems).  calmor
# runs right on each of them: it holds every OpenBLAS to one thread before the library
# starts (kgl_blas_headroom.h); README.md ("Under a limit ...") and docs/threads.md say
# what each build costs.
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

# The builds a system may choose, as .deb files in build/debs of this checkout (ignored by
# git; fetched once, the versions the archive holds).  tests/CMakeLists.txt unpacks them
# into the build tree: they are never installed, so the system's choice stays as it is.
BLAS_BUILDS=(libopenblas0-serial libopenblas0-pthread libopenblas0-openmp libblas3 liblapack3)
DEBS_DIR="$(cd "$(dirname "$0")/.." && pwd)/build/debs"

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
absent=()
for p in "${BLAS_BUILDS[@]}"; do
  if ! compgen -G "$DEBS_DIR/${p}_*.deb" >/dev/null; then
    absent+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ ${#absent[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ${#absent[@]} -ne 0 ]; then
  echo "downloading into $DEBS_DIR: ${absent[*]}"
  mkdir -p "$DEBS_DIR"
  # As the calling user, into a directory apt's own download user may not enter.
  (cd "$DEBS_DIR" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "${absent[@]}" >/dev/null)
fi
