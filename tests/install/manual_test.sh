#!/usr/bin/env bash
# The manual page: lint-clean for groff and mandoc, and in agreement with the program it
# describes (version, options, the resistance range and abbreviations, exit statuses, and the
# example's report as the program prints it). Exits 77 (skipped) when mandoc, which is
# optional, is not installed.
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
        # ... and the page describes no design option that the program does not take.
        while read -r option; do
            grep -Fxq -- "$option" < <(grep -o -- '-[-a-z]*' <<<"$usage") ||
                fail "the page describes $option, which the usage does not name"
        done <<<"$designs"

        # The range of the source and the wiper load: the usage's ("in ohms, 1 to 10M"), the
        # page's and the program's are one. The program takes both ends and names the range
        # when it refuses a value beyond.
        designs_text=$(section 'DESIGNS FROM THE COMMAND LINE' | tr -s ' ')
        for option in --source --load; do
            range=$(sed -n "s/^  $option R  *.* in ohms, \([^ ;,:]* to [^ ;,:]*\).*/\1/p" \
                <<<"$help")
            [ -n "$range" ] || fail "the usage states no range for $option"
            described=$(awk -v head="$option R" '$0 == head { getline; print; exit }' \
                <<<"$designs_text")
            grep -Fq -- "in ohms, $range" <<<"$described" ||
                fail "the usage gives $option $range, the page: $described"
            low=${range% to *} high=${range#* to }
            for value in "$low" "$high"; do
                design=(--source 10k --load 100k --db 3 --steps 1 "$option" "$value")
                "$program" "${design[@]}" >"$work/range.out" 2>&1 ||
                    fail "$option $value, an end of the range stated, is refused: $(cat "$work/range.out")"
            done
            status=0
            "$program" --source 10k --load 100k --db 3 --steps 1 "$option" 0 \
                >"$work/range.out" 2>&1 || status=$?
            [ "$status" -eq 2 ] && grep -Fq -- "out of range ($range)" "$work/range.out" ||
                fail "$option 0 is not refused for the range $range: $(cat "$work/range.out")"
        done

        # The abbreviation the usage shows as an example is the page's, and the program
        # takes it for that option.
        abbreviation=$(grep -o -- '(--[a-z]* for --[a-z]*)' <<<"$help" | head -n 1 | tr -d '()')
        [ -n "$abbreviation" ] || fail "the usage shows no abbreviation"
        short=${abbreviation%% for *} long=${abbreviation##* for }
        options_text=$(section OPTIONS | tr -s ' ' | tr '\n' ' ')
        grep -Fq -- "$short for $long" <<<"$options_text" ||
            fail "the page does not show the abbreviation $short for $long"
        status=0
        "$program" --source 10k --load 100k --db 3 --steps 5 "$short" 0 \
            >"$work/abbreviation.out" 2>&1 || status=$?
        [ "$status" -eq 2 ] && grep -Fq -- "$long '0': out of range" "$work/abbreviation.out" ||
            fail "$short is not taken as $long: $(cat "$work/abbreviation.out")"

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
