#!/usr/bin/env bash
# apt_lock_test.sh CASE SETUP
# Another process holds the package manager's lock (as a new machine's own
# updates do) while the set-up installs a package:
#   waits     the lock is freed after a few seconds: the set-up says that it
#             waits and for whom, then installs once the lock is free;
#   gives_up  the lock stays held past the set-up's bound: it says so, with
#             the package manager's own words, and fails.
# The package is one every Debian machine has: installing it again takes
# the lock as any install does, and changes nothing.
set -uo pipefail
case_name=$1 setup=$2
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root to hold the package manager's lock"; exit 77; }
command -v apt-get >/dev/null || { echo "SKIPPED: no apt-get"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/setup-test.XXXXXX")
holder=
cleanup() { [ -z "$holder" ] || kill "$holder" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAILED: $*"; echo "--- the set-up said:"; cat "$work/out"; exit 1; }

# Holds the lock as apt and dpkg take it (a write lock of fcntl) for the
# seconds given, in a process of its own; returns once it is held.
hold_lock() {
    python3 -c '
import fcntl, os, sys, time
fd = os.open("/var/lib/dpkg/lock-frontend", os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[1]))
' "$1" >"$work/held" &
    holder=$!
    for _ in $(seq 100); do grep -q held "$work/held" && return 0; sleep 0.1; done
    fail "the lock could not be held"
}

# The set-up's own install, as it installs a missing package, with the
# bound given: sets rc and took (seconds).
install_again() {
    local start=$SECONDS
    rc=0
    ( ZENTRI_APT_LOCK_WAIT=$1 && source "$setup" && apt_get_quiet install -y -q --no-install-recommends hostname ) \
        >"$work/out" 2>&1 || rc=$?
    took=$((SECONDS - start))
}

case $case_name in
waits)
    hold_lock 8
    install_again 120
    [ $rc -eq 0 ] || fail "the install failed ($rc)"
    grep -q "the package manager is busy (its lock is held by process $holder (python3)): waiting for it" "$work/out" ||
        fail "it did not say that it waits, and for whom"
    [ $took -ge 6 ] || fail "it ended after ${took}s, before the lock was free"
    [ $took -le 40 ] || fail "it went on ${took}s, long after the lock was free"
    grep -q "Could not get lock" "$work/out" && fail "the package manager's refusal was shown as a failure"
    ;;
gives_up)
    hold_lock 60
    install_again 5
    [ $rc -ne 0 ] || fail "the install succeeded with the lock held"
    grep -q "waiting for it" "$work/out" || fail "it did not say that it waits"
    grep -q "the package manager stayed busy for 5s (ZENTRI_APT_LOCK_WAIT): giving up" "$work/out" ||
        fail "it did not say that it gave up"
    grep -q "Could not get lock /var/lib/dpkg/lock-frontend" "$work/out" || fail "the package manager's words are not shown"
    [ $took -le 30 ] || fail "it waited ${took}s, past its bound"
    ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
cat "$work/out"; echo "passed: $case_name"
