#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, so that the
# program under test finds a working Secret Service. The keyring lives in a temporary folder.
set -e
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home"
dbus-run-session -- sh -c 'printf quarnel | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
