#!/usr/bin/env bash
# Installs what is needed, builds Tolvane with its tests, and runs every test: unit, gui
# (Qt's offscreen platform) and end-to-end (the real program under Xvfb), then the unit
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
# Tests talk to a lookup service and an apt repository on loopback instead of the maker's, and
# sign release notes and the repository with keys of their own.
bash scripts/test-keys.sh build-test/test-keys
keys=$(pwd)/build-test/test-keys
test_endpoints=(
  -DTOLVANE_VENDOR_SITE=http://127.0.0.1:18080
  -DTOLVANE_VENDOR_CATALOGUE_SITE=http://127.0.0.1:18081
  -DTOLVANE_VENDOR_DIRECTORY_SITE=http://127.0.0.1:18082
  -DTOLVANE_VENDOR_REPOSITORY=http://127.0.0.1:18083/apt/
  -DTOLVANE_RELEASE_KEY_FILE="$keys/release-public.pem"
  -DTOLVANE_REPOSITORY_KEYRING="$keys/archive-keyring.gpg")
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
  "${test_endpoints[@]}" >/dev/null
cmake --build build-test -j "$jobs"
# The next version of the same tree (the minor number one up), for the upgrade from the maker's
# repository: the program alone, its compiled sources mostly from the compiler cache.
next_version=$(sed -n 's/^project(Tolvane VERSION \([0-9]*\)\.\([0-9]*\)\..*/\1 \2/p' CMakeLists.txt |
  while read -r major minor; do echo "$major.$((minor + 1)).0"; done)
cmake -S . -B build-next -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
  -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_VERSION="$next_version" "${test_endpoints[@]}" >/dev/null

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_WERROR=ON \
  -DTOLVANE_UNIT_TESTS_ONLY=ON -DTOLVANE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"

# The parsers of outside input under libFuzzer (clang, with both sanitizers), each for a short
# fixed time.
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVANE_WERROR=ON -DTOLVANE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"

# The tests use fixed loopback ports (the systems' own), so they run one after the other.
status=0
ctest --test-dir build-test -LE slow --output-on-failure || status=1
# The slow check waits minutes in the notification area and takes almost no processor time, so it
# runs beside the sanitizer and fuzz runs, in network and process namespaces of its own: its
# ports, its program copies and its loopback are not the other tests'.
slow_log=$(mktemp)
unshare --net --pid --fork --kill-child --mount-proc \
  bash -c 'ip link set lo up && exec ctest --test-dir build-test -L slow --output-on-failure' \
  >"$slow_log" 2>&1 &
slow=$!
ctest --test-dir build-asan --output-on-failure || status=1
ctest --test-dir build-fuzz -L fuzz --output-on-failure || status=1
# The Debian package of the test build (ctest has checked its desktop entry and metainfo):
# installed, used by an ordinary user with the browser sandbox on, and removed again.
package=$(bash scripts/package.sh build-test | sed -n 's/^package: //p') || status=1
if [[ -n $package ]]; then
  (cd tests/e2e && python3 test_installed_package.py "../../$package") || status=1
  # Upgraded by apt from a repository of both versions, signed with the test's key.
  next=$(bash scripts/package.sh build-next | sed -n 's/^package: //p') || status=1
  if [[ -n $next ]]; then
    python3 tests/e2e/test_package_upgrade.py "$package" "$next" "$keys" || status=1
  fi
fi
wait "$slow" || status=1
cat "$slow_log"
rm -f "$slow_log"
exit $status
