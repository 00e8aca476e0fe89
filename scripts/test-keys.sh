#!/usr/bin/env bash
# Makes the key pairs that a test build of Tolvane is built with, in place of the maker's:
#
#   scripts/test-keys.sh DIR
#
#   DIR/release.pem            Ed25519 private key that signs the tests' release notes
#   DIR/release-public.pem     its public key, built into the program (TOLVANE_RELEASE_KEY_FILE)
#   DIR/gnupg/                 an OpenPGP key that signs the tests' apt repository
#   DIR/archive-keyring.gpg    its public key, shipped by the package (TOLVANE_REPOSITORY_KEYRING)
#
# Keys already in DIR are kept, so that a build folder keeps its keys. None of them belongs in
# the source tree.
set -euo pipefail
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
if [[ ! -f $dir/release-public.pem ]]; then
  openssl genpkey -algorithm ed25519 -out "$dir/release.pem"
  openssl pkey -in "$dir/release.pem" -pubout -out "$dir/release-public.pem"
fi
if [[ ! -f $dir/archive-keyring.gpg ]]; then
  rm -rf "$dir/gnupg"
  mkdir -m 700 "$dir/gnupg"
  gpg --homedir "$dir/gnupg" --batch --quiet --passphrase '' \
    --quick-gen-key "Tolvane test archive <test@tolvane.invalid>" ed25519 sign never 2>/dev/null
  gpg --homedir "$dir/gnupg" --batch --export >"$dir/archive-keyring.gpg"
fi
