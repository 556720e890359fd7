#!/usr/bin/env bash
# Installs the build tree into a temporary folder and checks what a user gets there: only
# the program, its manual page, its copyright and changelog, its bash completion and, when
# linked statically, its lintian override; the program runs a scripted design exactly as
# the built one does; the page is the one written, where man looks for it.
# Usage: install_test.sh prefix|destdir CMAKE BUILD_DIR BUILT_PROGRAM BINDIR MANDIR PAGE
# OVERRIDE (BINDIR and MANDIR relative to the prefix, as GNUInstallDirs gives them;
# OVERRIDE yes when the lintian override must be installed, no when it must not).
set -euo pipefail

layout=$1 cmake=$2 build=$3 built=$4 bindir=$5 mandir=$6 page=$7 with_override=$8

fail() {
    echo "FAIL ($layout): $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $layout in
    prefix)
        top=$work/prefix
        root=$top
        install=("$cmake" --install "$build" --prefix "$root")
        ;;
    destdir)
        top=$work/stage
        root=$top/usr
        install=(env DESTDIR="$top" "$cmake" --install "$build" --prefix /usr)
        ;;
    *) fail "unknown layout" ;;
esac
"${install[@]}" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "cmake --install failed"
}

program=$root/$bindir/attenuator
if [ -e "$root/$mandir/man1/attenuator.1.gz" ]; then
    installed_page=$root/$mandir/man1/attenuator.1.gz
else
    installed_page=$root/$mandir/man1/attenuator.1
fi

docdir=$root/share/doc/attenuator
changelog=$docdir/changelog.gz
[ -e "$changelog" ] || changelog=$docdir/changelog
completion=$root/share/bash-completion/completions/attenuator
expected=("$program" "$installed_page" "$docdir/copyright" "$changelog" "$completion")
# The statically linked program brings the explanation of the one lintian tag it draws.
if [ "$with_override" = yes ]; then
    expected+=("$root/share/lintian/overrides/attenuator")
fi

# Exactly these files, nothing from the test or benchmark folders.
diff <(printf '%s\n' "${expected[@]}" | sort) <(find "$top" -type f | sort) ||
    fail "the installed files are not exactly the program, its manual page, copyright, changelog and bash completion, with the lintian override exactly when linked statically (here: $with_override)"
grep -q '^License: Expat$' "$docdir/copyright" || fail "the copyright file names no Expat (MIT) licence"

# The completion offers the options and, after --format, the format names.
completions() {
    bash -c 'source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(($# - 2)); _attenuator
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" attenuator "$@"
}
[ "$(completions --fo)" = --format ] || fail "the completion does not complete --fo: $(completions --fo)"
[ "$(completions --format "" | sort | tr '\n' ' ')" = "csv json report svg " ] ||
    fail "the completion offers '$(completions --format "")' after --format"
# --format=j as bash splits it, at the equals sign.
[ "$(completions --format = j)" = json ] || fail "the completion does not complete --format=j"
[ "$(completions --format = | sort | tr '\n' ' ')" = "csv json report svg " ] ||
    fail "the completion offers '$(completions --format =)' after --format="
[ "$(completions --series E1 | tr '\n' ' ')" = "E12 E192 " ] || fail "the completion offers '$(completions --series E1)' after --series"
[ "$(completions --build "" | tr '\n' ' ')" = "ladder string relay " ] || fail "the completion offers '$(completions --build "")' after --build"
[ "$(completions --source 1 | wc -w)" = 0 ] || fail "the completion offers words for a resistance"
# After --stock, the files: those the word begins, one with a blank as one word.
mkdir -p "$work/files/stocks"
touch "$work/files/stock one.csv" "$work/files/stock2.csv" "$work/files/other.csv"
offered=$(cd "$work/files" && completions --stock st | sort | tr '\n' '|')
[ "$offered" = "stock one.csv|stock2.csv|stocks|" ] || fail "the completion offers '$offered' after --stock"
[ -x "$program" ] || fail "$program is not executable"

# The page as written, compressed or not.
if [[ $installed_page == *.gz ]]; then
    gzip -dc "$installed_page" | cmp - "$page" || fail "the installed page differs from $page"
else
    cmp "$installed_page" "$page" || fail "the installed page differs from $page"
fi

# The installed program, started from elsewhere, answers as the built one does.
cd /
[ "$("$program" --version)" = "$("$built" --version)" ] || fail "--version differs"
answers='10\n100\n3\n5\nn\nn\n'
status=0
printf %b "$answers" | "$program" >"$work/installed.out" 2>"$work/installed.err" || status=$?
[ "$status" -eq 0 ] || fail "the scripted session ended with status $status"
[ ! -s "$work/installed.err" ] || fail "the scripted session wrote on stderr: $(cat "$work/installed.err")"
grep -Fxq ' 2          3.0000          2.9205         7.6188         2.9205' "$work/installed.out" ||
    fail "the 3 dB row is missing from the report: $(cat "$work/installed.out")"
printf %b "$answers" | "$built" >"$work/built.out" 2>/dev/null || true
cmp "$work/installed.out" "$work/built.out" || fail "the installed program's report differs from the built one's"

# man finds the page under the installed manual folder and renders it.
if command -v man >/dev/null; then
    found=$(MANPATH=$root/$mandir man -w attenuator) || fail "man -w does not find the page"
    [ "$found" = "$installed_page" ] || fail "man -w found $found, not $installed_page"
    MANPAGER=cat PAGER=cat MANWIDTH=80 man -l "$installed_page" 2>"$work/man.err" |
        grep -q 'attenuator - design a constant source load' ||
        fail "man -l does not render the NAME line: $(cat "$work/man.err")"
else
    echo "man is not installed: the lookup was not checked"
fi
echo "install ($layout): $program and $installed_page"
