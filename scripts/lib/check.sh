# The one way a test script fails. Sourced, not run.
#
# fail MESSAGE reports a failed check on standard error and counts it; the script goes on with
# its other checks. fatal MESSAGE reports it the same way and ends the script at once, for a
# check the later steps cannot do without; stop_on_failures ends it where the failures so far
# leave nothing more to check. A script that counted a failure ends with status 1
# however it ends; cleanups registered with at_exit run first, the last registered first.

test_name=${test_name:-$(basename "$0" .sh)}
failures=0
exit_commands=()

fail() {
  echo "FAIL: $test_name: $*" >&2
  failures=$((failures + 1))
}

fatal() {
  fail "$@"
  exit 1
}

stop_on_failures() {
  [ "$failures" -eq 0 ] || exit 1
}

at_exit() {
  exit_commands=("$1" "${exit_commands[@]}")
}

run_exit_commands() {
  local status=$? command
  set +e
  for command in "${exit_commands[@]}"; do
    eval "$command"
  done
  if [ "$failures" -gt 0 ]; then
    echo "$test_name: $failures of its checks failed" >&2
    exit 1
  fi
  exit "$status"
}
trap run_exit_commands EXIT
