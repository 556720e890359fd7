#!/usr/bin/env bash
# The manual page: lint-clean for groff and mandoc, and in agreement with the program it
# describes (version, options, exit statuses, and the example's report as the program
# prints it). Exits 77 (skipped) when mandoc, which is optional, is not installed.
# Usage: manual_test.sh groff_lint|mandoc_lint|agrees_with_program PAGE PROGRAM EXIT_STATUS_H
set -euo pipefail

check=$1 page=$2 program=$3 exit_status_header=$4

fail() {
    echo "FAIL ($check): $*" >&2
    exit 1
}

# Plain text as a terminal shows it, without overstriking.
render() {
    groff -man -Tascii -P-cbou "$page"
}

# The body lines of one section of the rendered page, without their indentation.
section() {
    render | awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' |
        sed 's/^       //'
}

command -v groff >/dev/null || fail "groff is not installed"
case $check in
    groff_lint)
        out=$(groff -ww -z -man "$page" 2>&1) || fail "groff exited non-zero: $out"
        [ -z "$out" ] || fail "groff reports: $out"
        ;;
    mandoc_lint)
        command -v mandoc >/dev/null || {
            echo "mandoc is not installed"
            exit 77
        }
        out=$(mandoc -T lint "$page" 2>&1) || fail "mandoc exited non-zero: $out"
        [ -z "$out" ] || fail "mandoc reports: $out"
        ;;
    agrees_with_program)
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT

        title_version=$(sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "attenuator \([^"]*\)".*/\1/p' "$page")
        [ "$("$program" --version)" = "attenuator $title_version" ] ||
            fail "the page is of version '$title_version', the program says '$("$program" --version)'"

        # Every option the page lists is one the program takes.
        options=$(section OPTIONS | { grep '^-' || true; } | tr ',' '\n' | tr -d ' ')
        [ -n "$options" ] || fail "no options found in the page"
        for option in $options; do
            "$program" "$option" >"$work/option.out" || fail "$option ends with status $?"
            [ -s "$work/option.out" ] || fail "$option prints nothing"
        done
        # ... and every option the program's usage names, up to its first empty line, is
        # in the page: there, or among the design options (which need each other, so are
        # not run alone). The whole text first: a filter that stops early would close the
        # pipe while the program writes.
        designs=$(section 'DESIGNS FROM THE COMMAND LINE' | { grep -o '^-[-a-z]*' || true; })
        [ -n "$designs" ] || fail "no design options found in the page"
        help=$("$program" --help)
        usage=$(sed '/^$/,$d' <<<"$help")
        while read -r option; do
            grep -Fxq -- "$option" <<<"$options"$'\n'"$designs" ||
                fail "the page does not describe $option"
        done < <(grep -o -- '-[-a-z]*' <<<"$usage")

        # The page lists exactly the exit statuses the program defines.
        page_statuses=$(section 'EXIT STATUS' | sed -n 's/^\([0-9][0-9]*\)  .*/\1/p' | sort -n)
        program_statuses=$(sed -n 's/.*constexpr int [A-Z_]* = \([0-9]*\);.*/\1/p' \
            "$exit_status_header" | sort -n)
        [ -n "$program_statuses" ] || fail "no exit statuses found in $exit_status_header"
        [ "$page_statuses" = "$program_statuses" ] ||
            fail "the page lists statuses $(tr "\n" " " <<<"$page_statuses")and the program defines $(tr "\n" " " <<<"$program_statuses")"

        # The example's answers give the report lines the page shows, byte for byte.
        examples=$(section EXAMPLES)
        answers=$(sed -n "s/^ *printf '\(.*\)' | attenuator > report.txt$/\1/p" <<<"$examples")
        [ -n "$answers" ] || fail "no scripted run found in EXAMPLES"
        status=0
        printf %b "$answers" | "$program" >"$work/report.txt" || status=$?
        [ "$status" -eq 0 ] || fail "the example ends with status $status"
        sed -n '/^Step  /,/^Delta/p' <<<"$examples" >"$work/page-report"
        [ "$(grep -c 'kOhm$' "$work/page-report")" -ge 3 ] || fail "the example shows no report"
        sed -n '/^Step  /,/^Delta/p' "$work/report.txt" | diff "$work/page-report" - ||
            fail "the example's report differs from the program's (above: < page, > program)"
        ;;
    *) fail "unknown check" ;;
esac
echo "manual ($check): passed"
