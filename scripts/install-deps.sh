#!/usr/bin/env bash
# Installs the Debian packages that building and running calmor and ostrel need; with
# --tests also those of the test build (GoogleTest, Google Benchmark, Xvfb, the locale
# data) and the BLAS and LAPACK builds that the memory-limit test runs calmor on, downloaded
# (never installed) into build/debs; with --bench those of the benchmarks and
# scripts/check-races.sh (Google Benchmark, strace); with --viewer-check those of
# scripts/check-viewer.sh (Xvfb, xwd, xwininfo, python3); --all takes every group.
# Idempotent: when everything is present it prints nothing, touches nothing and does not
# run apt-get update.  While another apt or dpkg holds the package manager's lock (on a
# fresh machine often the automatic updates) it prints one line and waits, at most
# KLS_APT_LOCK_WAIT seconds (default 900), then ends with a line that says what to do.
#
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

usage()
{
  echo "usage: $0 [--tests] [--bench] [--viewer-check] [--all]" >&2
  exit 2
}

# What the release build's configure finds (compilers, CMake, pkg-config modules glib-2.0,
# gts, gtk+-2.0, gtkglext-1.0, gl, glu, pangocairo, gdk-pixbuf-2.0; SuiteSparse and LAPACK
# by name) and what the programs load when they run (Mesa's drivers, the serial OpenBLAS).
PACKAGES=(
  build-essential cmake pkg-config
  libglib2.0-dev libgts-dev
  libgtk2.0-dev libgtkglext1-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
  libsuitesparse-dev liblapack-dev libopenblas0-serial
)
# The test build (-DKLS_TESTS=ON -DKLS_BENCH=ON): GoogleTest, Google Benchmark, Xvfb for
# the GUI tests (xvfb-run needs xauth), the locale sources localedef reads.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth locales)
BENCH_PACKAGES=(libbenchmark-dev strace)
VIEWER_CHECK_PACKAGES=(xvfb xauth x11-apps x11-utils python3)

# The builds a system may choose, as .deb files in build/debs of this checkout (ignored by
# git; fetched once, the versions the archive holds).  tests/CMakeLists.txt unpacks them
# into the build tree: they are never installed, so the system's choice stays as it is.
BLAS_BUILDS=(libopenblas0-serial libopenblas0-pthread libopenblas0-openmp libblas3 liblapack3)
DEBS_DIR="$(cd "$(dirname "$0")/.." && pwd)/build/debs"

wanted=("${PACKAGES[@]}")
want_debs=0
for arg in "$@"; do
  case $arg in
    --tests) wanted+=("${TEST_PACKAGES[@]}"); want_debs=1 ;;
    --bench) wanted+=("${BENCH_PACKAGES[@]}") ;;
    --viewer-check) wanted+=("${VIEWER_CHECK_PACKAGES[@]}") ;;
    --all)
      wanted+=("${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${VIEWER_CHECK_PACKAGES[@]}")
      want_debs=1
      ;;
    *) usage ;;
  esac
done

# One query for all: a package is present when dpkg has it "install ok installed" (under
# its own name or with its architecture, libgtest-dev:amd64).
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[${name%%:*}]=1; fi
done < <(dpkg-query -W -f='${binary:Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
declare -A seen=()
for p in "${wanted[@]}"; do
  [ -n "${seen[$p]:-}" ] && continue
  seen[$p]=1
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
absent=()
if [ "$want_debs" -eq 1 ]; then
  for p in "${BLAS_BUILDS[@]}"; do
    if ! compgen -G "$DEBS_DIR/${p}_*.deb" >/dev/null; then
      absent+=("$p")
    fi
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#absent[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
lock_wait=${KLS_APT_LOCK_WAIT:-900}
case $lock_wait in
  '' | *[!0-9]*) echo "KLS_APT_LOCK_WAIT must be a number of seconds, not '$lock_wait'" >&2; exit 2 ;;
esac
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The bound is for all waits together, from the first lock found held; one line tells.
wait_start=""
wait_told=0

# Runs the given apt-get command.  apt-get ends at once with 100 when another apt or dpkg
# holds one of its locks (lock-frontend and lock of /var/lib/dpkg, lists/lock,
# archives/lock; DPkg::Lock::Timeout would cover the first two only, not the update's),
# having changed nothing: then it is run again every 3 s until the locks are free or the
# wait is over.  Its messages are shown only when it fails otherwise ("Could not open lock
# file", as one not root gets, is such a failure).
retry_apt()
{
  local status lock waited
  while :; do
    status=0
    LC_ALL=C "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then return 0; fi
    if ! grep -q "Could not get lock" "$log"; then
      cat "$log" >&2
      echo "$* failed (exit $status): see its messages above" >&2
      exit "$status"
    fi
    # "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (apt-get)"
    lock=$(sed -nE 's/.*Could not get lock ([^ ]+)\. It is (held by process .*)$/\1 is \2/p' "$log" |
      head -n 1)
    lock=${lock:-"a lock of apt or dpkg is held"}
    wait_start=${wait_start:-$SECONDS}
    waited=$((SECONDS - wait_start))
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "the package manager is still busy after $waited s ($lock): let that apt or dpkg" \
        "finish, then run this command again (KLS_APT_LOCK_WAIT=<seconds> waits longer)" >&2
      exit 1
    fi
    if [ "$wait_told" -eq 0 ]; then
      wait_told=1
      echo "waiting for another apt or dpkg to finish ($lock; on a fresh machine often" \
        "the automatic updates): up to $lock_wait s, KLS_APT_LOCK_WAIT sets the bound"
    fi
    sleep 3
  done
}

retry_apt $SUDO apt-get update -qq
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  retry_apt $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#absent[@]} -ne 0 ]; then
  echo "downloading into $DEBS_DIR: ${absent[*]}"
  mkdir -p "$DEBS_DIR"
  # As the calling user, into a directory apt's own download user may not enter.
  (cd "$DEBS_DIR" && retry_apt apt-get download -qq -o APT::Sandbox::User="$(id -un)" "${absent[@]}")
fi
