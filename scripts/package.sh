#!/usr/bin/env bash
# Builds the Debian package dist/tolvane_<version>_amd64.deb.
#
#   scripts/package.sh              a release build (the maker's endpoints) in build-release
#   scripts/package.sh BUILD_DIR    the package of a build folder configured already, built
#                                   where needed (the tests package their own build this way)
#
# Install it with: sudo apt-get install ./dist/tolvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if (($# > 1)); then
  echo "usage: $0 [BUILD_DIR]" >&2
  exit 2
fi
if (($#)); then
  build=$(cd "$1" && pwd)
  [[ -f $build/CPackConfig.cmake ]] || { echo "package: $1 is not a configured build folder" >&2; exit 1; }
else
  bash scripts/setup.sh
  build=$root/build-release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

mkdir -p dist
rm -rf dist/_CPack_Packages
(cd "$build" && cpack --config CPackConfig.cmake -B "$root/dist" >/dev/null)
rm -rf dist/_CPack_Packages
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
package=dist/tolvane_${version}_$(dpkg --print-architecture).deb
[[ -f $package ]] || { echo "package: cpack left no $package" >&2; exit 1; }
echo "package: $package"
