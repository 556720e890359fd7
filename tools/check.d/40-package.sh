#!/usr/bin/env bash
# Builds the Debian package from a Release build without tests and checks its control
# fields and contents against the program it ships. In CI (CI=true) it also installs the
# package with dpkg, runs the installed program and removes the package again, also when a
# check fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="build-package"
packages=$build/packages

fail() {
    echo "package stage: $*" >&2
    exit 1
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DATTENUATOR_WERROR=ON \
    >"$build.configure.log" || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
rm -rf "$packages"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$packages" >"$build.cpack.log" 2>&1 ||
    { cat "$build.cpack.log"; fail "cpack failed"; }

version=$("$build/attenuator" --version)
version=${version#attenuator }
deb=$packages/attenuator_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$packages")"
echo "-- $deb"
dpkg-deb --info "$deb"

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        dpkg -r attenuator >/dev/null || echo "package stage: dpkg -r attenuator failed" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# field NAME: the control field NAME of the package, empty when it has none.
field() {
    dpkg-deb --field "$deb" "$1"
}
# lists WORD LIST: whether the comma-separated package list LIST names package WORD.
lists() {
    [[ ", $2," =~ ,\ "$1"[\ ,] ]]
}

[ "$(field Package)" = attenuator ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = electronics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
lists cups-client "$(field Suggests)" || fail "Suggests is '$(field Suggests)', without cups-client"
! [[ $(field Depends) =~ cups ]] || fail "Depends names the print system: $(field Depends)"
# The description as package tools show it: its lines within 80 columns.
dpkg-deb --field "$deb" Description |
    awk 'length > 80 { bad = 1; print "too long: " $0 } END { exit bad }' ||
    fail "description lines over 80 columns"

# Exactly the program, its page, completion, copyright, changelog and lintian override; the program
# executable by all and stripped.
dpkg-deb --contents "$deb" >"$work/contents"
diff <(printf '%s\n' ./usr/bin/attenuator ./usr/share/bash-completion/completions/attenuator \
    ./usr/share/doc/attenuator/changelog.gz \
    ./usr/share/doc/attenuator/copyright ./usr/share/lintian/overrides/attenuator \
    ./usr/share/man/man1/attenuator.1.gz) \
    <(awk '$1 ~ /^-/ { print $NF }' "$work/contents" | sort) ||
    fail "the package does not hold exactly the program, page, completion, copyright, changelog, override"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/attenuator$' "$work/contents" ||
    fail "usr/bin/attenuator is not an executable owned by root"
dpkg-deb -x "$deb" "$work/root"
shipped=$work/root/usr/bin/attenuator
[[ $(readelf -S "$shipped") != *' .symtab '* ]] || fail "the shipped program is not stripped"
gzip -dc "$work/root/usr/share/man/man1/attenuator.1.gz" | cmp - doc/attenuator.1 ||
    fail "the shipped manual page is not doc/attenuator.1"
cmp "$work/root/usr/share/doc/attenuator/copyright" packaging/copyright ||
    fail "the shipped copyright file is not packaging/copyright"
changelog_version=$(gzip -dc "$work/root/usr/share/doc/attenuator/changelog.gz" |
    sed -n '1s/^attenuator (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's last entry is for '$changelog_version', the program is $version"

# What a distribution's archive checks: lintian with no error and no warning. The tags left
# on purpose are overridden in packaging/lintian-overrides, each with its reason.
lintian --fail-on error,warning "$deb" ||
    fail "lintian found errors or warnings (above)"
echo "-- lintian: no error, no warning"

# Depends as dpkg-shlibdeps worked it out: every library the shipped program loads comes
# from a package that Depends names; a statically linked program needs none.
depends=$(field Depends)
needed=$(readelf -d "$shipped" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    [[ $(readelf -l "$shipped") != *'program interpreter'* ]] ||
        fail "the program loads no library but names an interpreter"
    [ -z "$depends" ] || fail "a statically linked program depends on $depends"
    echo "-- statically linked: no library dependencies"
else
    for library in $needed; do
        path=$(ldconfig -p | awk -v name="$library" '$1 == name { print $NF; exit }')
        [ -n "$path" ] || fail "$library is not known to ldconfig"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null) || fail "no package owns $path"
        owner=${owner%%$'\n'*}
        owner=${owner%%:*}  # the first owner, without its architecture
        lists "$owner" "$depends" || fail "$library comes from $owner, which Depends ($depends) does not name"
    done
    echo "-- Depends: $depends"
fi

answers='10\n100\n3\n5\nn\nn\n'
row=' 2          3.0000          2.9205         7.6188         2.9205'
csv_row=$'2,3,2920.5421561586213,7618.829679172469,2920.5421561586213,10000,2067.5855075686563\r'
# run PROGRAM: a scripted design; it must end with status 0, say nothing on standard error
# and print the 3 dB row; then the same design from the command line as CSV.
run() {
    local status=0
    printf %b "$answers" | "$1" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$1 ended with status $status"
    [ ! -s "$work/err" ] || fail "$1 wrote on stderr: $(cat "$work/err")"
    grep -Fxq "$row" "$work/out" || fail "$1 did not print the 3 dB row: $(cat "$work/out")"
    "$1" --source 10k --load 100k --db 3 --steps 5 --format csv </dev/null >"$work/csv" ||
        fail "$1 refused the command-line design"
    grep -Fxq "$csv_row" "$work/csv" || fail "$1 did not write the 3 dB CSV row: $(cat "$work/csv")"
}
run "$shipped"

if [ "${CI:-}" = true ]; then
    if [[ $(dpkg-query -W -f='${Status}' attenuator 2>/dev/null) == *' ok installed' ]]; then
        echo "-- attenuator was installed before this stage; it is replaced and then removed"
    fi
    installed=true
    # The page is included explicitly, should the machine's dpkg exclude manual pages.
    dpkg --path-include=/usr/share/man/man1/attenuator.1.gz -i "$deb"
    [ "$(dpkg-query -W -f='${Status} ${Version}' attenuator)" = "install ok installed $version" ] ||
        fail "dpkg does not show attenuator $version installed"
    run /usr/bin/attenuator
    [ "$(/usr/bin/attenuator --version)" = "attenuator $version" ] || fail "the installed --version differs"
    if command -v man >/dev/null; then
        # Every page man finds, so that a copy installed elsewhere (such as /usr/local by
        # cmake --install), which man prefers, does not hide the one this package brought.
        found=$(man -aw attenuator) || fail "man -aw attenuator finds no page"
        grep -Fxq /usr/share/man/man1/attenuator.1.gz <<<"$found" ||
            fail "man -aw attenuator does not find the package's page: $found"
        echo "-- man -aw attenuator:" $found
    fi
    dpkg -r attenuator
    installed=false
    for file in /usr/bin/attenuator /usr/share/man/man1/attenuator.1.gz \
        /usr/share/bash-completion/completions/attenuator; do
        [ ! -e "$file" ] || fail "dpkg -r left $file behind"
    done
    [[ $(dpkg-query -W -f='${Status}' attenuator 2>/dev/null) != *' ok installed' ]] ||
        fail "attenuator is still installed"
    echo "-- installed, run and removed again"
fi
echo "package stage: $deb passed"
