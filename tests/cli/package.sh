#!/usr/bin/env bash
# The Debian package: made by cpack from the build tree, it holds the program and everything
# a desktop wants of it, depends on the libraries its binaries use (as dpkg-shlibdeps found
# them), passes lintian without an error or a warning it does not override, the desktop's and
# the software centre's validators, and its manual pages render cleanly. Then it is installed
# with apt on this machine, runs from /usr/bin, and is removed again without a trace.
# usage: package.sh BUILD_TREE
set -euo pipefail
tree=$1
work=$(mktemp -d /tmp/tabrovo-package.XXXXXX)
fail() { echo "package: $*" >&2; exit 1; }

# Installed for real: as root, or through sudo.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo -n)
fi
# Whatever ends the test, a package it installed leaves this machine with it.
installed=false
cleanup() {
    if "$installed"; then
        "${sudo[@]}" apt-get remove -y -q --purge tabrovo >>"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; echo "package: tabrovo could not be removed" >&2; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$tree/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work" -maxdepth 1 -name 'tabrovo_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no tabrovo_*.deb made"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/tabrovo usr/bin/tabrovo-strategy usr/share/tabrovo/help/index.html \
    usr/share/tabrovo/Kessaly.ini usr/share/applications/tabrovo.desktop \
    usr/share/metainfo/example.tabrovo.Tabrovo.metainfo.xml \
    usr/share/man/man1/tabrovo.1.gz usr/share/man/man1/tabrovo-strategy.1.gz; do
    grep -qx "./$file" <<<"$files" || fail "the package holds no /$file"
done
for size in 16 32 48 64 128 256; do
    grep -qx "./usr/share/icons/hicolor/${size}x${size}/apps/tabrovo.png" <<<"$files" ||
        fail "no ${size}x${size} icon"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libxcb1 libpipewire-0.3-0 libportal1 \
    libwayland-client0 libcurl4 libpng16-16; do
    grep -q "\b$library\b" <<<"$depends" || fail "no dependency on $library found: $depends"
done
echo "package: $(basename "$deb"), $(wc -l <<<"$files") entries; depends on: $depends"

# Lintian at its default level: an error or a warning fails the test; a warning that is
# meant is overridden in /usr/share/lintian/overrides/tabrovo, with its reason.
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
if grep -E '^[EW]: ' "$work/lintian.log" >&2; then
    fail "lintian finds errors or warnings"
fi

dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/tabrovo/changelog.gz" >"$work/changelog"
newest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$newest" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's newest entry is $newest, the package $(dpkg-deb -f "$deb" Version)"
desktop-file-validate "$work/root/usr/share/applications/tabrovo.desktop" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/example.tabrovo.Tabrovo.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream data invalid"; }
for page in tabrovo tabrovo-strategy; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
done

export DEBIAN_FRONTEND=noninteractive
# From here the package may be on the machine, even half installed: the cleanup removes it.
installed=true
"${sudo[@]}" apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt could not install the package"; }
version=$(/usr/bin/tabrovo --version | head -n 1) || fail "/usr/bin/tabrovo --version failed"
"${sudo[@]}" apt-get remove -y -q --purge tabrovo >>"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt could not remove the package"; }
installed=false
[ "$version" = "tabrovo $(dpkg-deb -f "$deb" Version)" ] || fail "installed program says: $version"
[ ! -e /usr/bin/tabrovo ] || fail "/usr/bin/tabrovo is left after removal"
[ ! -e /usr/share/tabrovo ] || fail "/usr/share/tabrovo is left after removal"
if dpkg-query -W -f='${Status}' tabrovo 2>/dev/null | grep -q installed; then
    fail "dpkg still lists tabrovo as installed"
fi
echo "package: installed ($version from /usr/bin), removed cleanly"
