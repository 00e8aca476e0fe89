#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tolvane needs.
# Quiet and quick when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-pdf-dev qt6-webchannel-dev qt6-5compat-dev
  qt6-translations-l10n
  libqt6webenginecore6-bin qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  libboost-dev libssl-dev openssl libgtest-dev python3
  # an office address in a network namespace of a test's own
  iproute2 util-linux
  xvfb xauth openbox trayer xdotool wmctrl x11-utils xclip imagemagick dbus dbus-x11 dunst
  # a panel whose status tray hosts StatusNotifierItems, with its settings store
  xfce4-panel xfconf
  # KDE Plasma's shell with its default panel and system tray, and kded5 for its
  # StatusNotifierItem watcher
  plasma-workspace plasma-desktop kded5
  # Wayland: Qt's platform, xdg-activation's client code (wayland-client, the protocol's XML,
  # Qt's native interface), a compositor with a bar that runs headless, its pictures and keys,
  # and a notification service the test drives (Python's D-Bus and GLib)
  qt6-wayland libwayland-dev wayland-protocols qt6-base-private-dev sway grim wtype
  python3-dbus python3-gi
  # a printed PDF read back as text; a button on the screen found by its Chinese label
  poppler-utils tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng
  # the accessibility bus, read as a screen reader reads it
  at-spi2-core python3-pyatspi
  fonts-noto-cjk fonts-arphic-uming fonts-crosextra-carlito
  # the faces the PDF viewer opens for fonts a document does not embed (the package depends on them)
  fonts-liberation2 fonts-droid-fallback fonts-cwtex-ming
  # the Windows layer: cross compiled, and tested under Wine with a Chinese locale
  g++-mingw-w64-x86-64-posix wine64 locales
  # packaging: the Debian package and the checks of its desktop entry and metainfo
  dpkg-dev file desktop-file-utils appstream
  # the package's upgrade from the maker's apt repository: a repository the test signs itself
  apt-utils gnupg gpgv
  # the update handed to PackageKit, with polkit, on a system bus of the test's own
  packagekit polkitd libglib2.0-bin
  # and a stand-in for PackageKit with its D-Bus interface
  python3-dbus python3-gi
  # the fuzz targets: clang with libFuzzer and the sanitizers' runtimes
  clang-14 libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: run this script as root (or with sudo) to install them." >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
