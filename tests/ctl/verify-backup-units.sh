#!/bin/sh
# systemd's own checker on the scheduled backup's units as the package ships them. The service
# names the installed program, which need not exist here, so a copy names the built one.
#   verify-backup-units.sh UNIT_DIR KORDEXCTL
set -eu
units=$1 program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kordex-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$units/kordex-backup.timer" "$work/"
grep -q '^ExecStart=/[^ ]*/kordexctl ' "$units/kordex-backup.service"
sed "s|^ExecStart=[^ ]* |ExecStart=$program |" "$units/kordex-backup.service" \
    >"$work/kordex-backup.service"
grep -q "^ExecStart=$program " "$work/kordex-backup.service"
grep -q '^Persistent=true$' "$work/kordex-backup.timer"
grep -q '^RandomizedDelaySec=' "$work/kordex-backup.timer"
# Any complaint counts, not only those that change the exit status.
out=$(systemd-analyze verify --man=no "$work/kordex-backup.service" "$work/kordex-backup.timer" 2>&1) || {
    echo "$out"
    exit 1
}
if [ -n "$out" ]; then
    echo "$out"
    exit 1
fi
echo "systemd-analyze verify: kordex-backup.service and kordex-backup.timer accepted"
