#!/usr/bin/env bash
# Makes the key pairs that a test build of Tolvane is built with, in place of the maker's:
#
#   scripts/test-keys.sh DIR
#
#   DIR/release.pem              Ed25519 private key that signs the tests' release notes
#   DIR/release-public.pem       its public key, built into the program (TOLVANE_RELEASE_KEY_FILE)
#   DIR/archive-signing-key.gpg  an OpenPGP secret key (no passphrase) that signs the tests' apt
#                                repository; whoever signs imports it into a gpg home of its own
#   DIR/archive-keyring.gpg      its public key, shipped by the package (TOLVANE_REPOSITORY_KEYRING)
#
# Keys already in DIR are kept, so that a build folder keeps its keys. None of them belongs in
# the source tree. DIR may be anywhere, however long its path: gpg works in a home of its own
# under /tmp, since gpg-agent's socket lies in its home and the path of a Unix socket holds at
# most 107 bytes.
set -euo pipefail
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
if [[ ! -f $dir/release-public.pem ]]; then
  openssl genpkey -algorithm ed25519 -out "$dir/release.pem"
  openssl pkey -in "$dir/release.pem" -pubout -out "$dir/release-public.pem"
fi
if [[ ! -f $dir/archive-signing-key.gpg || ! -f $dir/archive-keyring.gpg ]]; then
  rm -rf "$dir/gnupg" # where earlier versions of this script kept the key
  home=$(mktemp -d /tmp/tolvane-gpg.XXXXXX)
  trap 'gpgconf --homedir "$home" --kill all 2>/dev/null; rm -rf "$home"' EXIT
  if ! gpg --homedir "$home" --batch --quiet --passphrase '' \
    --quick-gen-key "Tolvane test archive <test@tolvane.invalid>" ed25519 sign never \
    >"$home/gpg.log" 2>&1; then
    echo "test-keys: gpg could not make the archive key:" >&2
    cat "$home/gpg.log" >&2
    exit 1
  fi
  gpg --homedir "$home" --batch --export-secret-keys >"$dir/archive-signing-key.gpg"
  gpg --homedir "$home" --batch --export >"$dir/archive-keyring.gpg"
  [[ -s $dir/archive-signing-key.gpg && -s $dir/archive-keyring.gpg ]] ||
    { echo "test-keys: gpg exported no archive key into $dir" >&2; exit 1; }
fi
