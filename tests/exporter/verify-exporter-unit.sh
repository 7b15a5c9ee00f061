#!/bin/sh
# The exporter's service as an installation with another prefix lays it out: staged with
# DESTDIR and --prefix /usr/local, it lies under that prefix, names the program installed there,
# has a memory limit, and systemd's own checker accepts it. The checker looks for the program on
# this machine, so a copy of the unit names the staged one.
#   verify-exporter-unit.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kordex-exporter-unit.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr/local --component kordex-exporter >/dev/null
unit=$root/usr/local/lib/systemd/system/kordex-exporter.service
test -f "$unit" || { echo "no unit at $unit:"; find "$root" -name '*.service'; exit 1; }
program=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")
[ "$program" = /usr/local/bin/kordex-exporter ] || { echo "ExecStart names $program"; exit 1; }
test -x "$root$program" || { echo "$program was not installed"; exit 1; }
grep -q '^MemoryMax=[0-9]' "$unit" || { echo "the unit sets no MemoryMax"; exit 1; }
sed "s|^ExecStart=$program |ExecStart=$root$program |" "$unit" >"$work/kordex-exporter.service"
out=$(systemd-analyze verify --man=no "$work/kordex-exporter.service" 2>&1) || {
    echo "$out"
    exit 1
}
if [ -n "$out" ]; then
    echo "$out"
    exit 1
fi
echo "systemd-analyze verify: kordex-exporter.service accepted, installed under /usr/local"
