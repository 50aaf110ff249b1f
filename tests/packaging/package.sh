#!/usr/bin/env bash
# The Debian package: built from this build, its file list what an installed show needs,
# lintian finding no error, and, unpacked into a root of its own, the installed command plays
# headless and in a window (on an X server: tests/support/with_xvfb.sh), writes its screenshot
# into the pictures folder under a HOME of the test's own, and writes nothing under the root.
# usage: package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
source "$src/tests/support/wait_for.sh"
tmp=$(mktemp -d)
show=
trap '[ -z "$show" ] || kill $show 2>/dev/null || true; rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.txt" 2>&1 ||
    { cat "$tmp/cpack.txt"; exit 1; }
deb=$(ls "$tmp"/out/zorven_*_*.deb)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
echo "$(dpkg-deb -f "$deb" Depends | sed 's/^/Depends: /')"

# The files (directories left out): the command, the show, the tools, their pages, the desktop
# entry and icons, the metainfo, the completion, the copyright and the changelog.
expected='usr/bin/zorven-list
usr/bin/zorven-pack
usr/games/zorven
usr/lib/games/zorven/ZORVEN.EXE
usr/share/applications/zorven.desktop
usr/share/bash-completion/completions/zorven
usr/share/doc/zorven/changelog.gz
usr/share/doc/zorven/copyright'
for size in 16 22 24 32 48 64 128 256; do
    expected+=$'\n'"usr/share/icons/hicolor/${size}x${size}/apps/zorven.png"
done
expected+='
usr/share/man/man1/zorven-list.1.gz
usr/share/man/man1/zorven-pack.1.gz
usr/share/man/man6/zorven.6.gz
usr/share/metainfo/org.zorven.Zorven.metainfo.xml'
listing=$(dpkg-deb -c "$deb")
files=$(echo "$listing" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
if [ "$files" != "$(echo "$expected" | sort)" ]; then
    echo "the package's files differ from what an installed show needs:"
    diff <(echo "$expected" | sort) <(echo "$files") || true
    exit 1
fi
grep -qF './usr/games/zorven -> ../lib/games/zorven/ZORVEN.EXE' <<<"$listing" ||
    { echo "usr/games/zorven is not a link to the show"; exit 1; }
[ "$(dpkg-deb -f "$deb" Section)" = games ] || { echo "section $(dpkg-deb -f "$deb" Section)"; exit 1; }
[ "$(dpkg-deb -f "$deb" Priority)" = optional ] || { echo "priority $(dpkg-deb -f "$deb" Priority)"; exit 1; }
# Run-time libraries only: no -dev package, no compiler.
if grep -qE -- '-dev\b|\bg\+\+|\bcmake\b' <<<"$(dpkg-deb -f "$deb" Depends)"; then
    echo "a build dependency in Depends: $(dpkg-deb -f "$deb" Depends)"
    exit 1
fi
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$tmp/lintian.txt" | sed 's/^/lintian: /' || true
if grep -q '^E:' "$tmp/lintian.txt"; then echo "lintian found errors"; exit 1; fi

# Unpacked into a root of its own, run from a folder of the user's with a HOME of its own.
root=$tmp/root home=$tmp/home work=$tmp/work
dpkg-deb -x "$deb" "$root"
mkdir -p "$home/.config" "$work"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' >"$home/.config/user-dirs.dirs"
touch "$tmp/unpacked"
sleep 0.01  # a file written from now on is newer than the mark, on any file system's clock
cd "$work"
# A ZORVEN.EXE in the user's folder does not stand in for the installed show.
echo 'not a container' >ZORVEN.EXE
run() { env -u XDG_CONFIG_HOME -u XDG_PICTURES_DIR HOME="$home" "$root/usr/games/zorven" "$@"; }
version=$(run --version)
[[ $version == "Zorven $(dpkg-deb -f "$deb" Version)"* ]] || { echo "--version said '$version'"; exit 1; }
run --headless --only FIRE7.EXE --duration r70 </dev/null >out.txt 2>err.txt ||
    { echo "the installed show failed headless: $(cat err.txt)"; exit 1; }
# The container named on the command line, as the desktop entry's %f hands it over.
run --headless --only FIRE7.EXE --duration r5 "$root/usr/lib/games/zorven/ZORVEN.EXE" </dev/null \
    >out.txt 2>err.txt || { echo "the show named as FILE failed: $(cat err.txt)"; exit 1; }

# A FILE of another name is refused before anything runs, naming the file as given.
cp "$root/usr/lib/games/zorven/ZORVEN.EXE" SHOW.EXE
if run --headless SHOW.EXE </dev/null >out.txt 2>err.txt; then code=0; else code=$?; fi
[ "$code" -eq 2 ] && grep -q '^ZORVEN: SHOW.EXE: the show opens its container by the name ZORVEN.EXE' err.txt ||
    { echo "a FILE of another name: exit $code, $(cat err.txt)"; exit 1; }
rm SHOW.EXE

# In a window: F12 saves into the pictures folder, named as the person would type it.
run --window --only FAHNE.EXE >out.txt 2>err.txt &
show=$!
wait_for_window >/dev/null || { echo "no window appeared: $(cat err.txt)"; exit 1; }
wait_for "xdotool key F12; grep -q '^ZORVEN: screenshot ' err.txt" 60 ||
    { echo "F12 saved no screenshot: $(cat err.txt)"; exit 1; }
line=$(grep -m1 '^ZORVEN: screenshot ' err.txt)
shot=$(echo "$line" | sed -n 's/^ZORVEN: screenshot ~\/\(Pictures\/Zorven\/[0-9]*\.png\)$/\1/p')
[ -n "$shot" ] && [ -f "$home/$shot" ] || { echo "F12: $line"; exit 1; }
xdotool key ctrl+q
wait_for "! kill -0 $show 2>/dev/null" || { echo "the show did not end on Ctrl+Q"; exit 1; }
wait $show || { echo "the windowed show ended with $?: $(cat err.txt)"; exit 1; }
show=

written=$(find "$root" -newer "$tmp/unpacked")
[ -z "$written" ] || { echo "the installed show wrote under its root: $written"; exit 1; }
PATH="$root/usr/bin:$PATH" "$src/tests/packaging/completion.sh" \
    "$root/usr/share/bash-completion/completions/zorven" "$root/usr/games/zorven" \
    $(env -u XDG_CONFIG_HOME HOME="$home" "$root/usr/bin/zorven-list" "$root/usr/lib/games/zorven/ZORVEN.EXE" |
      awk '/^\| [0-9]+ \| `/ { n[$2] = $4; gsub(/`/, "", n[$2]) } /^playlist:/ { for (i = 2; i <= NF; ++i) if ($i != 0) print n[$i] }')
for page in "$root"/usr/share/man/man*/*.gz; do
    said=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null || true)
    [ -z "$said" ] || { echo "man -l $(basename "$page"): $said"; exit 1; }
done
echo "ok: the package installs a show that plays, writes only under HOME, and completes"
