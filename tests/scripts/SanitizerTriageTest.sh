#!/usr/bin/env bash
# scripts/sanitizer-triage on made-up runs: only the leak checker's tracer crash, in the failed
# test's own process, lets a test run again; a leak, an error or another failure fails the run.
set -uo pipefail
triage=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One run: reports as "name=text" pairs, the failed tests, and the outputs naming processes.
setup() {
  rm -rf "$work/run" && mkdir -p "$work/run/reports"
  cat >"$work/run/LastTest.log" <<'LOG'
1/3 Testing: ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
1/3 Test: ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
Output:
----------------------------------------------------------
kesta-test-process 4242
<end of output>
2/3 Testing: Link.Other
2/3 Test: Link.Other
Output:
----------------------------------------------------------
kesta-test-process 4343
<end of output>
LOG
  : >"$work/run/failed"
}
report() { printf '%s\n' "$2" >"$work/run/reports/$1"; }
failed() { printf '%s\n' "$@" >>"$work/run/failed"; }
expect() { # expect OUTCOME WHAT
  local out
  out=$("$triage" "$work/run/reports" "$work/run/LastTest.log" "$work/run/failed")
  local rc=$?
  if [[ $1 == rerun && ( $rc -ne 0 || $out != "ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons" ) ]] ||
     [[ $1 == fail && $rc -eq 0 ]]; then
    echo "FAILED: $2 (exit $rc, printed '$out')"
    failures=$((failures + 1))
  fi
}
tracer='Tracer caught signal 11: addr=0x0 pc=0x7f1c2b3d4e5f sp=0x7f1c2a000000'
fatal='==4242==LeakSanitizer has encountered a fatal error.
==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1
==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)'

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.4242 "$tracer
$fatal"
expect rerun "the crash in one report"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.4250 "$tracer"
report report.test_ui.4242 "$fatal"
expect rerun "the tracer's line in a report of its own"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.4242 "$fatal"
expect fail "a fatal error without the tracer's crash"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.4242 "$tracer
$fatal
==4242==ERROR: LeakSanitizer: detected memory leaks"
expect fail "a leak reported beside the crash"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.4242 "$tracer
$fatal"
report report.kesta-sim.5000 "src/x.cpp:3:5: runtime error: signed integer overflow"
expect fail "an error in a program the test started"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons 9:Link.Other
report report.test_ui.4242 "$tracer
$fatal"
expect fail "another test failing without a crash"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
report report.test_ui.9999 "$tracer
$fatal"
expect fail "a crash in a process no test names"

setup; failed 7:ViewerFiles.PrintingPutsTheViewerOnPaperAndKeepsItsButtons
expect fail "a failure with no report"

((failures == 0)) && echo "all cases as expected"
exit "$((failures > 0))"
