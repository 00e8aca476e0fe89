#!/usr/bin/env bash
# Installs what is needed, builds Tolvane with its tests, and runs every test: unit, gui
# (Qt's offscreen platform) and end-to-end (the real program under Xvfb), then the unit
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets for a few seconds each.
#
# Every step that fails says so: a step the others need (the setup, the keys, a build) ends the
# run at once, naming it; a failed test run is named when it fails and again at the end, after
# the others have run.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=()
# Says that WHAT failed with STATUS, and what comes of it when that is said.
say_failed() { echo "test.sh: FAILED: $1 (status $2)${3:-}" >&2; }
# A step the rest needs: when it fails, the run ends here and says which step it was.
step() {
  local what=$1
  shift
  "$@" || {
    local status=$?
    say_failed "$what" "$status" "; the run ends here"
    exit "$status"
  }
}
# A check among others: when it fails, it is named now and at the end, and the run goes on.
check() {
  local what=$1
  shift
  "$@" || { say_failed "$what" $? && failures+=("$what"); }
}
# Anything else that fails ends the run too (set -e); it is named as well.
trap 'echo "test.sh: FAILED: \"$BASH_COMMAND\" (line $LINENO, status $?); the run ends here" >&2' ERR

step "the setup (scripts/setup.sh)" bash scripts/setup.sh

# The machine's apt lists as they are now: no test may take them away or leave its own behind.
apt_lists() {
  find /var/lib/apt/lists -maxdepth 1 -type f ! -name lock -printf '%f\n' | sort
}
lists_before=$(apt_lists)

jobs=$(nproc)
# Tests talk to a lookup service and an apt repository on loopback instead of the maker's, and
# sign release notes and the repository with keys of their own.
step "the test keys (scripts/test-keys.sh build-test/test-keys)" \
  bash scripts/test-keys.sh build-test/test-keys
keys=$(pwd)/build-test/test-keys

# A clone may lie in a folder whose path is long and has spaces: the keys come out there too.
keys_in_a_long_path() {
  local base folder status=0
  base=$(mktemp -d)
  folder="$base/a clone in a folder with spaces"
  while ((${#folder} < 200)); do folder+="/and one more folder"; done
  bash scripts/test-keys.sh "$folder/test-keys" &&
    [[ -s $folder/test-keys/archive-signing-key.gpg && -s $folder/test-keys/release-public.pem ]] ||
    status=1
  rm -rf "$base"
  return $status
}
check "the test keys in a folder whose path is 200 characters long and has spaces" keys_in_a_long_path

test_endpoints=(
  -DTOLVANE_VENDOR_SITE=http://127.0.0.1:18080
  -DTOLVANE_VENDOR_CATALOGUE_SITE=http://127.0.0.1:18081
  -DTOLVANE_VENDOR_DIRECTORY_SITE=http://127.0.0.1:18082
  -DTOLVANE_VENDOR_REPOSITORY=http://127.0.0.1:18083/apt/
  -DTOLVANE_RELEASE_KEY_FILE="$keys/release-public.pem"
  -DTOLVANE_REPOSITORY_KEYRING="$keys/archive-keyring.gpg")
step "configuring build-test" \
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
  "${test_endpoints[@]}" >/dev/null
step "building build-test" cmake --build build-test -j "$jobs"
# The next version of the same tree (the minor number one up), for the upgrade from the maker's
# repository: the program alone, its compiled sources mostly from the compiler cache.
next_version=$(sed -n 's/^project(Tolvane VERSION \([0-9]*\)\.\([0-9]*\)\..*/\1 \2/p' CMakeLists.txt |
  while read -r major minor; do echo "$major.$((minor + 1)).0"; done)
step "reading the project's version from CMakeLists.txt" test -n "$next_version"
step "configuring build-next" \
  cmake -S . -B build-next -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
  -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_VERSION="$next_version" "${test_endpoints[@]}" >/dev/null

step "configuring build-asan" \
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_WERROR=ON \
  -DTOLVANE_UNIT_TESTS_ONLY=ON -DTOLVANE_SANITIZE=ON >/dev/null
step "building build-asan" cmake --build build-asan -j "$jobs"

# The parsers of outside input under libFuzzer (clang, with both sanitizers), each for a short
# fixed time.
step "configuring build-fuzz" env CXX=clang++-14 \
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVANE_WERROR=ON -DTOLVANE_FUZZ=ON >/dev/null
step "building build-fuzz" cmake --build build-fuzz -j "$jobs"

# The tests use fixed loopback ports (the systems' own), so they run one after the other.
check "the unit, gui and end-to-end tests (ctest in build-test)" \
  ctest --test-dir build-test -LE slow --output-on-failure
# The slow check waits minutes in the notification area and takes almost no processor time, so it
# runs beside the sanitizer and fuzz runs, in network and process namespaces of its own: its
# ports, its program copies and its loopback are not the other tests'.
slow_log=$(mktemp)
unshare --net --pid --fork --kill-child --mount-proc \
  bash -c 'ip link set lo up && exec ctest --test-dir build-test -L slow --output-on-failure' \
  >"$slow_log" 2>&1 &
slow=$!
check "the unit tests with the sanitizers (ctest in build-asan)" \
  ctest --test-dir build-asan --output-on-failure
check "the fuzz targets (ctest in build-fuzz)" ctest --test-dir build-fuzz -L fuzz --output-on-failure

# The package of a build folder, as scripts/package.sh names it.
package_of() {
  local named
  named=$(bash scripts/package.sh "$1" | sed -n 's/^package: //p') && [[ -n $named ]] &&
    echo "$named"
}
installed_package() { (cd tests/e2e && python3 test_installed_package.py "../../$1"); }
# The Debian package of the test build (ctest has checked its desktop entry and metainfo):
# installed, used by an ordinary user with the browser sandbox on, and removed again.
if package=$(package_of build-test); then
  check "the installed package (tests/e2e/test_installed_package.py)" installed_package "$package"
  # Upgraded by apt from a repository of both versions, signed with the test's key.
  if next=$(package_of build-next); then
    check "the upgrade from the maker's repository (tests/e2e/test_package_upgrade.py)" \
      python3 tests/e2e/test_package_upgrade.py "$package" "$next" "$keys"
  else
    check "the package of build-next (scripts/package.sh build-next)" false
  fi
else
  check "the package of build-test (scripts/package.sh build-test)" false
fi
wait_slow() { wait "$slow"; }
check "the slow check (ctest -L slow in build-test)" wait_slow
cat "$slow_log"
rm -f "$slow_log"

# The machine's apt lists are still those it had: every test that uses apt puts them back.
lists_after=$(apt_lists)
if [[ $lists_after != "$lists_before" ]]; then
  echo "test.sh: the machine's apt lists changed during the run (- before, + after):" >&2
  diff <(echo "$lists_before") <(echo "$lists_after") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2 || true
  check "the machine's apt lists, the same after the tests as before" false
fi

if ((${#failures[@]})); then
  echo "test.sh: ${#failures[@]} failed:" >&2
  printf '  - %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "test.sh: every test passed"
