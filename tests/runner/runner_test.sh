#!/usr/bin/env bash
# The test runner's own test: runner_test.sh CASE WINE_RUN BUILD_DIR
# Runs a probe program through the runner and checks what the runner did:
# how often the program ran, its exit code and the runner's own lines.
set -uo pipefail
case_name=$1 runner=$2 build=$3
bin="$build/bin"
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
count="$work/count"
winpath() { echo "Z:${1//\//\\}"; }

fail() { echo "FAILED: $*"; echo "--- the runner's output:"; cat "$work/out"; exit 1; }
runs() { [ -f "$count" ] && wc -l <"$count" || echo 0; }
run() {  # run [VAR=value...] program exit_code [args...]: sets rc, output in $work/out
    local envs=()
    while [[ "$1" == *=* ]]; do envs+=("$1"); shift; done
    local program=$1; shift
    rc=0
    env "${envs[@]}" "$runner" "$build" "$bin/$program" "$(winpath "$count")" "$@" >"$work/out" 2>&1 || rc=$?
}
expect_rc() { [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"; }
expect_runs() { [ "$(runs)" = "$1" ] || fail "the program ran $(runs) times, expected $1"; }
runner_lines() { grep -c '^wine-run:' "$work/out"; }
expect_runner_lines() { [ "$(runner_lines)" = "$1" ] || fail "$(runner_lines) lines of the runner, expected $1"; }
expect_line() { grep -q -- "$1" "$work/out" || fail "no line matching: $1"; }

case $case_name in
passing)
    run ZENTRI_MARKS_START=1 runner_probe.exe 0
    expect_rc 0; expect_runs 1; expect_runner_lines 0 ;;
failing)
    # A test that ran and failed is its own failure: never run again, its
    # exit code kept, nothing said by the runner.
    run ZENTRI_MARKS_START=1 runner_probe.exe 3
    expect_rc 3; expect_runs 1; expect_runner_lines 0 ;;
listing)
    # Test discovery: plain lines, from a program that is known to have run.
    run runner_probe.exe 0 --gtest_list_tests
    expect_rc 0; expect_runs 1; expect_runner_lines 0
    [ "$(cat "$work/out")" = "$(printf 'Probe.\n  Runs')" ] || fail "the list is not the program's in plain lines" ;;
late_start)
    # Wine ended before the program began, once: the runner says so and
    # starts it again.
    run ZENTRI_MARKS_START=1 runner_probe_late_start.exe 0
    expect_rc 0; expect_runs 2; expect_runner_lines 1
    expect_line '^wine-run: runner_probe_late_start.exe did not start (attempt 1 of 3): Wine ended with exit code 1 .*; starting it again$' ;;
unmarked)
    # A program that does not mark its start is run once, whatever it ends with.
    run runner_probe_late_start.exe 0
    expect_rc 1; expect_runs 1; expect_runner_lines 0 ;;
missing_dll)
    # Wine cannot start it at all: three attempts, each said, and why.
    run ZENTRI_MARKS_START=1 runner_probe_missing_dll.exe 0
    expect_rc 53; expect_runs 0; expect_runner_lines 3
    expect_line '^wine-run: runner_probe_missing_dll.exe did not start in 3 attempts: Wine ended with exit code 53 (c0000135: the program or a DLL it imports was not found)$' ;;
environments)
    # Each environment ctest hands out (cmake/test-resources.json) is a
    # test's alone: none is the one of the programs that take none, and no
    # two are the same.
    resources="$(dirname "$runner")/test-resources.json"
    ids=$(python3 -c 'import json, sys
for e in json.load(open(sys.argv[1]))["local"][0]["wineenv"]: print(e["id"])' "$resources") ||
        fail "cannot read $resources"
    [ -n "$ids" ] || fail "no environment in $resources"
    run ZENTRI_MARKS_START=1 runner_probe.exe 0
    expect_rc 0
    shared=$(tail -n 1 "$count")
    prefixes=("$shared")
    for id in $ids; do
        run ZENTRI_MARKS_START=1 CTEST_RESOURCE_GROUP_COUNT=1 CTEST_RESOURCE_GROUP_0=wineenv \
            CTEST_RESOURCE_GROUP_0_WINEENV="id:$id,slots:1" runner_probe.exe 0
        expect_rc 0
        prefix=$(tail -n 1 "$count")
        for other in "${prefixes[@]}"; do
            [ "$prefix" != "$other" ] || fail "environment $id runs in $prefix, as another does"
        done
        prefixes+=("$prefix")
    done
    expect_runs $((${#prefixes[@]})) ;;
no_display)
    # An environment of its own whose X server cannot start.
    mkdir -p "$work/fake" "$work/build"
    printf '#!/bin/sh\nexit 1\n' >"$work/fake/Xvfb"
    chmod +x "$work/fake/Xvfb"
    rc=0
    PATH="$work/fake:$PATH" ZENTRI_MARKS_START=1 "$runner" "$work/build" "$bin/runner_probe.exe" \
        "$(winpath "$count")" 0 >"$work/out" 2>&1 || rc=$?
    expect_rc 125; expect_runs 0; expect_runner_lines 1
    expect_line '^wine-run: cannot run runner_probe.exe: the Wine environment is not up: the X display did not come up' ;;
*)
    echo "unknown case $case_name"; exit 2 ;;
esac
echo "passed: $case_name"
