#!/bin/sh
# systemd's own checker on the scheduled backup's units as the package ships them. The service
# names the installed program, which need not exist here, so a copy names the built one.
# The account it runs as is made by systemd-sysusers, here inside an empty root.
#   verify-backup-units.sh UNIT_DIR KORDEXCTL SYSUSERS_FILE
set -eu
units=$1 program=$2 sysusers=$3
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
mkdir -p "$work/root/etc"
for f in passwd group shadow gshadow; do : >"$work/root/etc/$f"; done
systemd-sysusers --root="$work/root" "$sysusers" >/dev/null 2>&1
user=$(sed -n 's/^User=//p' "$work/kordex-backup.service")
grep -q "^$user:x:[0-9]*:[0-9]*:.*:/usr/sbin/nologin\$" "$work/root/etc/passwd" || {
    echo "systemd-sysusers made no account $user:"
    cat "$work/root/etc/passwd"
    exit 1
}
echo "systemd-analyze verify: kordex-backup.service and kordex-backup.timer accepted;" \
    "systemd-sysusers makes $user"
