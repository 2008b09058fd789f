#!/usr/bin/env bash
# install-layout and z58scan-wine on a build folder that holds the bench's modules, with the bench's
# minimal source standing in for the data source file: the installed layout, --help and --list
# under Wine (the Source Manager finds the source in the Windows folder's twain_32 tree), and the
# missing links of the chain named before anything is scanned.
# Usage: layout-test.sh <build folder> <work folder>
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1 work=$2
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; else echo "ok: $1"; fi; }

rm -rf "$work/build" "$work/win" "$work/win-zh"
mkdir -p "$work/build/bin/en"
for f in z58scan.exe TWAIN_32.DLL sti.dll Vexmura.dll; do cp "$build/bin/$f" "$work/build/bin/"; done
cp "$build/bin/fakes/testsource/Z58TestSource.ds" "$work/build/bin/en/KOVALTE Z58.ds"
echo en-help > "$work/build/bin/en/Z58.chm"

out=$("$root/scripts/install-layout" --build "$work/build" --host "$work/win/host" "$work/win" 2>&1); rc=$?
check "install-layout names what is missing and fails" '[ $rc = 1 ] && grep -q "missing: the scanner-ASIC library" <<<"$out" && grep -q "missing: the low-level driver adapter" <<<"$out"'
check "data source folder" '[ -f "$work/win/twain_32/KOVALTE Z58/KOVALTE Z58.ds" ] && [ -f "$work/win/twain_32/KOVALTE Z58/Vexmura.dll" ] && [ -d "$work/win/twain_32/KOVALTE Z58/ColorICM" ] && [ -d "$work/win/twain_32/KOVALTE Z58/OriginalICM" ]'
check "product folder and host folder" '[ "$(cat "$work/win/twain_32/Q36M/Z58.chm")" = en-help ] && [ -f "$work/win/host/TWAIN_32.DLL" ] && [ -f "$work/win/host/sti.dll" ] && [ -f "$work/win/host/z58scan.exe" ]'
mkdir -p "$work/build/bin/zh-CN" && echo zh > "$work/build/bin/zh-CN/KOVALTE Z58.ds" && echo zh-help > "$work/build/bin/zh-CN/Z58.chm"
"$root/scripts/install-layout" --lang zh-CN --build "$work/build" "$work/win-zh" >/dev/null 2>&1
check "install-layout --lang zh-CN installs the Chinese build and help" '[ "$(cat "$work/win-zh/twain_32/KOVALTE Z58/KOVALTE Z58.ds")" = zh ] && [ "$(cat "$work/win-zh/twain_32/Q36M/Z58.chm")" = zh-help ]'
out=$("$root/scripts/install-layout" --lang fr "$work/win" 2>&1); rc=$?
check "install-layout refuses an unknown language" '[ $rc = 2 ]'

export Z58_BUILD=$work/build Z58_SCAN_PREFIX=$work/prefix
out=$("$root/scripts/z58scan-wine" --help 2>&1); rc=$?
check "z58scan --help under Wine" '[ $rc = 0 ] && grep -q -- "--xfer native|memory|file" <<<"$out"'
out=$("$root/scripts/z58scan-wine" --list 2>&1); rc=$?
check "z58scan --list finds the installed source" '[ $rc = 0 ] && grep -q "Z58 Test Source (Z58 Bench, Bench)" <<<"$out"'
check "no Wine data source in the prefix" '[ ! -e "$work/prefix/drive_c/windows/twain_32/sane.ds" ]'
out=$("$root/scripts/z58scan-wine" --out "$work/scan.bmp" 2>&1); rc=$?
check "a scan names the missing links and writes nothing" '[ $rc = 1 ] && grep -q "missing link: the low-level driver adapter TOLMDRV.dll" <<<"$out" && grep -q "missing link: the simulated scanner" <<<"$out" && [ ! -e "$work/scan.bmp" ]'
exit $fail
