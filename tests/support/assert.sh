# Sourced by the shell tests: one way to record a failed check, to compare a
# value, to require a tool, to skip and to end.
#
#   fail MESSAGE...              records a failure and goes on
#   fatal MESSAGE...             records a failure and ends the test at once
#   check WHAT EXPECTED ACTUAL   fails when the two differ, showing both
#   require_tool TOOL...         ends the test failed when a tool is missing
#   skip MESSAGE...              ends the test as skipped (exit 77)
#   finish                       ends the test: PASS, or the count of failures
#
# A missing tool fails, never skips: scripts/install-deps.sh installs every
# tool the tests use, and a judge that did not run must not pass for a clean
# result. Only what the machine itself cannot do (a kernel that cannot run
# 32-bit programs) is a skip.

failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

fatal()
{
    fail "$@"
    finish
}

# The values are shown through od -c, so that a CR or a trailing blank shows.
check()
{
    if [ "$2" != "$3" ]; then
        fail "$1"
        echo "  expected: $(printf '%s' "$2" | od -c | head -5)"
        echo "  actual:   $(printf '%s' "$3" | od -c | head -5)"
    fi
}

require_tool()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            fatal "$tool is not installed; the tests need it (bash scripts/install-deps.sh installs it)"
    done
}

skip()
{
    echo "SKIPPED: $*"
    exit 77
}

finish()
{
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "PASS"
    exit 0
}
