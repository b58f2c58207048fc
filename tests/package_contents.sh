#!/usr/bin/env bash
# What the packages hold, and that every place that names the version names
# the same one: the Windows zip (its 32-bit programs with their version
# resource, the page, README.txt, the licence and notices, the sample
# disks), the Debian package (lintian finds no error in it; unpacked with
# dpkg -x, its programs run) and the source archive (no build folder; it
# builds and runs the demo from a fresh unpack).
#
# Usage: tests/package_contents.sh VERSION ZIP DEB SOURCE_ARCHIVE
set -euo pipefail
version=$1 zip=$2 deb=$3 source=$4
for tool in strings lintian dpkg-deb; do
  command -v "$tool" >/dev/null ||
    { echo "package_contents: $tool is missing: apt-get install binutils lintian dpkg" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "package_contents: $*" >&2
  failed=1
}

# The zip.
top=d88cut-$version-Windows
[[ $(basename "$zip") == "$top.zip" ]] || fail "the zip is $(basename "$zip"), not $top.zip"
(cd "$work" && cmake -E tar xf "$zip")
for file in orvencut.exe telpcut.exe d88info.exe tod88.exe d88cut.html README.txt LICENSE \
  THIRD-PARTY-NOTICES.txt orvencut-sample.d88 telpcut-sample.d88 disk1.d88 disk2.d88 disk3.d88 \
  disk4.d88; do
  [[ -s $work/$top/$file ]] || fail "the zip holds no $file"
done
# Text for Windows' Notepad: every line of the licence and the notices ends
# in CR LF.
for file in LICENSE THIRD-PARTY-NOTICES.txt; do
  if LC_ALL=C grep -q $'[^\r]$' "$work/$top/$file" || LC_ALL=C grep -q '^$' "$work/$top/$file"; then
    fail "$file in the zip has a line without CR LF"
  fi
done
for program in orvencut telpcut d88info tod88; do
  exe=$work/$top/$program.exe
  [[ -f $exe ]] || continue
  # The PE header's machine: 0x014C, i386.
  pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j $((pe + 4)) -N 2 "$exe" | tr -d ' ')
  [[ $machine == 014c ]] || fail "$program.exe is not a 32-bit program (machine 0x$machine)"
  # The version resource, its strings in UTF-16.
  resource=$(strings -el "$exe")
  for key in FileVersion ProductVersion; do
    grep -A1 -x "$key" <<<"$resource" | tail -n 1 | grep -qx "$version" ||
      fail "$program.exe's $key is not $version"
  done
  # Its description in Japanese too, the catalog's words, in UTF-16.
  context="msgctxt \"FileDescription${program^}\""
  japanese=$(awk -v context="$context" '$0 == context { getline; getline; print; exit }' \
    messages/ja.po | sed 's/^msgstr "//; s/"$//')
  [[ -n $japanese ]] || fail "messages/ja.po has no FileDescription${program^}"
  wanted=$(printf '%s' "$japanese" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
  od -An -v -tx1 "$exe" | tr -d ' \n' | grep -q "$wanted" ||
    fail "$program.exe's version resource has no Japanese description"
done
grep -qF "d88cut $version" "$work/$top/d88cut.html" 2>/dev/null || fail "the zip's page does not say $version"

# The Debian package.
[[ $(basename "$deb") == "d88cut_${version}_amd64.deb" ]] || fail "the package is $(basename "$deb")"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/orvencut usr/bin/telpcut usr/bin/d88info usr/bin/tod88 \
  usr/share/man/man1/orvencut.1.gz usr/share/man/man1/telpcut.1.gz usr/share/man/man1/d88info.1.gz \
  usr/share/man/man1/tod88.1.gz usr/share/d88cut/d88cut.html usr/share/doc/d88cut/README.md \
  usr/share/doc/d88cut/copyright usr/share/doc/d88cut/changelog.gz \
  usr/share/doc/d88cut/THIRD-PARTY-NOTICES.txt usr/share/bash-completion/completions/orvencut \
  usr/share/bash-completion/completions/tod88; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package holds no /$file"
done
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
dpkg-deb -x "$deb" "$work/root"
for program in orvencut telpcut d88info tod88; do
  said=$("$work/root/usr/bin/$program" --version | head -n 1)
  [[ $said == "$program $version" ]] || fail "the package's $program --version says $said"
  zcat "$work/root/usr/share/man/man1/$program.1.gz" | head -n 1 | grep -qF "\"d88cut $version\"" ||
    fail "the package's $program.1 does not carry $version"
done
zcat "$work/root/usr/share/doc/d88cut/changelog.gz" | head -n 1 | grep -qF "d88cut ($version)" ||
  fail "the package's changelog.gz is not of $version"

# The source archive: the sources, no build folder.
listing=$(tar tzf "$source")
grep -qx "d88cut-$version/CMakeLists.txt" <<<"$listing" || fail "the source archive holds no CMakeLists.txt"
grep -q "^d88cut-$version/build/" <<<"$listing" && fail "the source archive holds a build folder"
grep -q "/\.git/" <<<"$listing" && fail "the source archive holds .git"
# ... and it builds, from a fresh unpack, with the README's first command.
tar xzf "$source" -C "$work"
if ! (cd "$work/d88cut-$version" && cmake --workflow --preset demo >"$work/demo.log" 2>&1); then
  fail "the source archive does not build: $(tail -n 20 "$work/demo.log")"
fi
[[ -s $work/d88cut-$version/build/default/demo/MDAT10 ]] ||
  fail "the source archive's demo wrote no MDAT10"

if ((failed)); then
  exit 1
fi
echo "package_contents: the zip, the Debian package and the source archive of $version hold what they should"
