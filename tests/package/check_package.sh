#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user meets it: lintian and the desktop-entry and
# AppStream validators on its files, then installs it on this machine, runs the installed command
# as an ordinary user with a fresh home (prepare-data, then the window under Xvfb up to its page),
# and removes it again, leaving no file of it behind.
#
#   tests/package/check_package.sh [build-folder]      (default: build/)
#
# Installing needs root: as another user the steps go through sudo. When the package is already
# installed here, the install, run and remove steps are skipped so that installation stays as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
package=corvane-meal-planner
command_path=/usr/bin/$package
private_dir=/usr/lib/$package

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

work="$(mktemp -d -t corvane-package-XXXXXX)"
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then "${sudo_cmd[@]}" dpkg --purge "$package" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

step "building the package"
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls -t "$build/${package}"_*.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || fail "no ${package}_*.deb in $build"
echo "$deb"

step "package fields and contents"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Installed-Size
depends="$(dpkg-deb --field "$deb" Depends)"
for dep in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libarchive13 libcsv3; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb --field "$deb" Recommends)" = "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji" ] ||
  fail "Recommends: $(dpkg-deb --field "$deb" Recommends)"
dpkg-deb -x "$deb" "$work/tree"
expected=(
  "usr/lib/$package/CorvaneMealPlanner"
  "usr/lib/$package/libcorvanewebview.so"
  "usr/lib/$package/FoodTemplates.7z"
  "usr/lib/$package/MenuTemplates.7z"
  "usr/lib/$package/CorvaneMealPlanner.deploy.json"
  "usr/share/applications/example.corvane.MealPlanner.desktop"
  "usr/share/metainfo/example.corvane.MealPlanner.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/example.corvane.MealPlanner.svg"
  "usr/share/bash-completion/completions/$package"
  "usr/share/zsh/vendor-completions/_$package"
  "usr/share/fish/vendor_completions.d/$package.fish"
  "usr/share/man/man1/$package.1.gz"
  "usr/share/doc/$package/copyright"
  "usr/share/doc/$package/changelog.gz"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/example.corvane.MealPlanner.png")
  file -b "$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/example.corvane.MealPlanner.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not a $size-pixel PNG"
done
for f in "${expected[@]}"; do [ -f "$work/tree/$f" ] || fail "missing from the package: /$f"; done
[ "$(readlink "$work/tree/usr/bin/$package")" = "../lib/$package/CorvaneMealPlanner" ] ||
  fail "/usr/bin/$package is not a relative link to the program: $(readlink "$work/tree/usr/bin/$package")"
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["deployment"] == "installed"' \
  "$work/tree/usr/lib/$package/CorvaneMealPlanner.deploy.json" || fail "the deployment file does not say installed"
grep -q "^complete -F .* $package$" "$work/tree/usr/share/bash-completion/completions/$package" ||
  fail "the bash completion is not for $package"
grep -q "^#compdef $package$" "$work/tree/usr/share/zsh/vendor-completions/_$package" ||
  fail "the zsh completion is not for $package"
grep -q "^complete -c $package " "$work/tree/usr/share/fish/vendor_completions.d/$package.fish" ||
  fail "the fish completion is not for $package"

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

step "desktop entry and AppStream metainfo"
desktop="$work/tree/usr/share/applications/example.corvane.MealPlanner.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# Without the network the screenshot and home page addresses are not fetched. The id's top-level
# domain (example) is one AppStream does not know, which it reports as information only.
appstreamcli validate --no-net --explain "$work/tree/usr/share/metainfo/example.corvane.MealPlanner.metainfo.xml" ||
  fail "appstreamcli validate"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"

step "manual page"
MANWIDTH=100 man --warnings -l "$work/tree/usr/share/man/man1/$package.1.gz" >"$work/man.txt" 2>"$work/man.err" ||
  fail "man: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man warnings: $(cat "$work/man.err")"
for text in "$package prepare-data" "$package completion bash" "--debug" "XDG_DATA_HOME"; do
  grep -qF -- "$text" "$work/man.txt" || fail "the manual page never says \"$text\""
done

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "NOTE: $package is installed on this machine; the install, run and remove checks are skipped"
  echo "      (remove it with: sudo apt-get purge $package)"
  exit 0
fi

step "installing"
cp "$deb" "$work/"
chmod 755 "$work"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
installed=1
[ "$(readlink -f "$command_path")" = "$private_dir/CorvaneMealPlanner" ] || fail "$command_path does not lead to the program"
[ "$(man -w "$package")" = "/usr/share/man/man1/$package.1.gz" ] || fail "man does not find the page"
# The installed bash completion, loaded as bash-completion does and asked for "corvane-meal-planner pre<Tab>".
completed="$(bash -c 'source "$1"; read -r _ _ fn _ <<<"$(complete -p corvane-meal-planner)";
  COMP_WORDS=(corvane-meal-planner pre); COMP_CWORD=1; "$fn"; echo "${COMPREPLY[*]}"' _ \
  "/usr/share/bash-completion/completions/$package")"
[ "$completed" = "prepare-data" ] || fail "bash completion of \"pre\" gave \"$completed\""

# An ordinary user with a home of its own: nobody when this runs as root, else the caller.
home="$work/home"
mkdir -p "$home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_env=(env -i "HOME=$home" "PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8" "TMPDIR=$home" NO_AT_BRIDGE=1)
data_dir="$home/.local/share/Corvane Connection/CorvaneMealPlanner"

step "prepare-data as an ordinary user"
printed="$(cd "$home" && "${as_user[@]}" "${user_env[@]}" "$package" prepare-data)" || fail "prepare-data"
[ "$printed" = "$data_dir" ] || fail "prepare-data printed \"$printed\", not \"$data_dir\""
declare -A seeded
for folder in Foods Menus; do
  want="$(find "$root/data/templates/$folder" -name '*.xml' | wc -l)"
  got="$(find "$data_dir/$folder" -name '*.xml' | wc -l)"
  [ "$want" -gt 0 ] && [ "$got" -eq "$want" ] || fail "$folder holds $got XML files, the templates $want"
  echo "$folder: $got files"
  seeded[$folder]=$got
done
[ "$(stat -c %U "$data_dir/Foods")" = "$(if [ "$(id -u)" -eq 0 ]; then echo nobody; else id -un; fi)" ] ||
  fail "the data folder does not belong to the user"

step "the installed program's window and page under Xvfb"
# The page check runs as that user too, from a copy it can read whatever the rights of this tree.
mkdir -p "$work/driver/tests/e2e" "$work/driver/tests/package"
cp "$root/tests/e2e/harness.mjs" "$work/driver/tests/e2e/"
cp "$root/tests/package/installed_page.mjs" "$work/driver/tests/package/"
cp -r "$root/node_modules" "$work/driver/"
chmod -R a+rX "$work/driver"
(cd "$home" && "${as_user[@]}" "${user_env[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" \
  node "$work/driver/tests/package/installed_page.mjs" --binary "$command_path" --data-dir "$data_dir" \
  --wm-class "$wm_class" --foods "${seeded[Foods]}" --menus "${seeded[Menus]}") || fail "the installed program's page"
[ -z "$(find "$private_dir" -newer "$deb" ! -type d)" ] || fail "the program wrote into $private_dir"

step "removing"
dpkg -L "$package" >"$work/files.txt"
"${sudo_cmd[@]}" dpkg --purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
installed=0
left=()
while IFS= read -r path; do
  [ "$path" = "/." ] && continue
  if [ -L "$path" ] || [ -f "$path" ]; then
    left+=("$path")
  elif [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
    left+=("$path/")
  fi
done <"$work/files.txt"
[ "${#left[@]}" -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "installed, used and removed cleanly ($(wc -l <"$work/files.txt") paths)"
