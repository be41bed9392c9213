#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it as an outside
# application would: every installed header compiled on its own, the examples
# configured with find_package(Tabulon) and built, each run with --pdf and its
# PDF's text checked. Removes its temporary folder however it ends.
# Usage: package.sh --build DIR --source DIR --cmake CMAKE --cxx CXX --version X.Y.Z
#                   [--launcher CCACHE] [--sanitize address|thread]
# Under a sanitizer the examples are built with the tree's sanitizer flags.
set -euo pipefail

build="" source="" cmake=cmake cxx="" launcher="" version="" sanitize=""
while (($#)); do
  case "$1" in
    --build) build=$2 ;;
    --source) source=$2 ;;
    --cmake) cmake=$2 ;;
    --cxx) cxx=$2 ;;
    --launcher) launcher=$2 ;;
    --version) version=$2 ;;
    --sanitize) sanitize=$2 ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
step() { echo "== $*"; }

# Configures and builds the CMake project in $1 into $2 against the prefix.
build_project() {
  local args=(-S "$1" -B "$2" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx")
  if [ -n "$launcher" ]; then args+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"); fi
  if [ -n "$sanitize" ]; then
    args+=(-DCMAKE_CXX_FLAGS="-fsanitize=$sanitize -fno-omit-frame-pointer"
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$sanitize")
  fi
  "$cmake" "${args[@]}" >"$2.configure.log" 2>&1 || { cat "$2.configure.log" >&2; return 1; }
  "$cmake" --build "$2" -j2 >"$2.build.log" 2>&1 || { cat "$2.build.log" >&2; return 1; }
}

step "install into $prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log" >&2
  exit 1
}

step "installed layout"
config=$(find "$prefix" -name TabulonConfig.cmake -print -quit)
[ -n "$config" ] || fail "no TabulonConfig.cmake installed"
for f in TabulonConfigVersion.cmake TabulonTargets.cmake; do
  [ -f "$(dirname "${config:-/none}")/$f" ] || fail "no $f beside TabulonConfig.cmake"
done
libdir=$(dirname "$(dirname "$(dirname "${config:-/x/x/x}")")")
# One library behind both targets, its SONAME carrying the major and minor version.
abi=${version%.*}
library=$(find "$libdir" -maxdepth 1 -name "libtabulon.so.$version" -print -quit)
static=$(find "$libdir" -maxdepth 1 -name 'libtabulon_report.a' -print -quit)
if [ -n "$library" ]; then
  soname=$(objdump -p "$library" | awk '/SONAME/ {print $2}')
  [ "$soname" = "libtabulon.so.$abi" ] || fail "libtabulon's SONAME is '$soname', not libtabulon.so.$abi"
  others=$(find "$libdir" -maxdepth 1 -name 'libtabulon_*' -printf '%f ')
  [ -z "$others" ] || fail "more Tabulon libraries installed: $others"
elif [ -z "$static" ]; then
  fail "no libtabulon.so.$version (nor the static parts) installed in $libdir"
fi
headers=("$prefix"/include/tabulon/*.h)
[ -e "${headers[0]}" ] || { fail "no public headers in $prefix/include/tabulon"; headers=(); }
# The sample table is data: share/tabulon, not bin.
[ -f "$prefix/share/tabulon/biolife.db" ] || fail "no sample table in $prefix/share/tabulon"
[ ! -e "$prefix/bin/biolife.db" ] || fail "the sample table is installed in bin"
# Private headers stay in the tree.
for private in page.h report_p.h dbgrid_p.h producer.h printoptions.h composer.h application.h; do
  [ ! -e "$prefix/include/tabulon/$private" ] || fail "the private header $private is installed"
done

if [ -n "$library" ]; then
  step "the library exports only the documented API"
  # The documented API: the classes and free functions the installed headers
  # mark with TABULON_EXPORT. Every exported symbol that names one of Tabulon's
  # own entities must belong to one of them. What the compiler emits for other
  # libraries' templates and inline functions (the standard library's and Qt's:
  # weak, unique or vague-linkage symbols outside namespace Tabulon)
  # is not Tabulon's API and is left aside, as are the linker's own symbols.
  classes=$(sed -nE 's/^(class|struct) TABULON_EXPORT ([A-Za-z_][A-Za-z0-9_]*).*/\2/p' "${headers[@]}" | sort -u | paste -sd'|')
  functions=$(grep -hE '^TABULON_EXPORT ' "${headers[@]}" | sed -nE 's/.*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/p' | sort -u | paste -sd'|')
  [ -n "$classes" ] && [ -n "$functions" ] || fail "no exported classes or functions found in the installed headers"
  nm -D --defined-only -C "$library" | cut -d' ' -f2- >"$tmp/exported.txt"
  sed -E 's/^. //; s/^((typeinfo name|typeinfo|vtable|VTT|guard variable|non-virtual thunk|virtual thunk|covariant return thunk) (for|to) )+//' "$tmp/exported.txt" \
    | grep -E '^Tabulon::|^[^ ]+ Tabulon::' \
    | grep -vE "^([^ (]+ )?Tabulon::(($classes)(::|$| |\()|($functions)\()" >"$tmp/undocumented.txt" || true
  if [ -s "$tmp/undocumented.txt" ]; then
    fail "libtabulon exports what no installed header documents: $(head -20 "$tmp/undocumented.txt" | paste -sd';')"
  fi
  # Nothing strong outside the namespace: a function of Tabulon's own is always in it.
  awk '$1 == "T" || $1 == "D" || $1 == "R"' "$tmp/exported.txt" \
    | grep -vE '^. ((non-virtual thunk|virtual thunk) to )?(Tabulon::|_edata$)' >"$tmp/outside.txt" || true
  [ ! -s "$tmp/outside.txt" ] || fail "libtabulon defines symbols outside namespace Tabulon: $(head -20 "$tmp/outside.txt" | paste -sd';')"
  echo "exported: $(grep -c '' "$tmp/exported.txt") symbols, $(awk '$1 == "T" || $1 == "W"' "$tmp/exported.txt" | grep -c ' Tabulon::') functions of Tabulon's API"
fi

step "every public header compiles on its own"
check=$tmp/headercheck
mkdir -p "$check/src"
for h in "${headers[@]}"; do
  name=$(basename "$h" .h)
  printf '#include <tabulon/%s.h>\n' "$name" >"$check/src/$name.cpp"
done
cat >"$check/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(headercheck LANGUAGES CXX)
find_package(Tabulon REQUIRED COMPONENTS PrintButton Report)
file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
add_library(headercheck OBJECT ${sources})
target_link_libraries(headercheck PRIVATE Tabulon::PrintButton Tabulon::Report)
target_compile_definitions(headercheck PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
target_compile_options(headercheck PRIVATE -Wall -Wextra -Werror -pedantic)
# Warnings in the package's own headers count: they are not system headers here.
set_target_properties(headercheck PROPERTIES NO_SYSTEM_FROM_IMPORTED ON AUTOMOC OFF)
CMAKE
if ((${#headers[@]})); then
  build_project "$check" "$tmp/headercheck-build" || fail "a public header does not compile on its own"
fi

step "the public headers declare their names in namespace Tabulon only"
# A consumer of every public header that names each class and enumeration the
# headers declare as Tabulon::NAME, and then declares the same names (and the
# names they had before the namespace) for itself at global scope: a header
# that declared one of them outside the namespace makes it fail to compile.
names=$(sed -nE 's/^(class|struct|enum class) +(TABULON_EXPORT +)?([A-Z][A-Za-z0-9]*)( |:|$).*/\3/p' "${headers[@]}" | sort -u)
if [ -z "$names" ]; then
  fail "no class found in the public headers"
else
  scope=$tmp/namespace
  mkdir -p "$scope"
  {
    for h in "${headers[@]}"; do printf '#include <tabulon/%s>\n' "$(basename "$h")"; done
    for n in $names; do printf 'using Public%s = Tabulon::%s;\n' "$n" "$n"; done
    for n in $names TTabulonButton TSpeedButton TabulonError TFieldType TAlignment; do printf 'struct %s\n{\n};\n' "$n"; done
    echo 'int main() { return 0; }'
  } >"$scope/main.cpp"
  cat >"$scope/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(namespacecheck LANGUAGES CXX)
find_package(Tabulon REQUIRED COMPONENTS PrintButton Report)
add_executable(namespacecheck main.cpp)
target_link_libraries(namespacecheck PRIVATE Tabulon::PrintButton Tabulon::Report)
target_compile_options(namespacecheck PRIVATE -Wall -Wextra -Werror)
set_target_properties(namespacecheck PROPERTIES NO_SYSTEM_FROM_IMPORTED ON AUTOMOC OFF)
CMAKE
  build_project "$scope" "$tmp/namespace-build" || fail "a public header declares a name outside namespace Tabulon"
fi

# Runs an example with --pdf and checks the text of its PDF for each of the
# given strings; then checks that an unwritable output fails with exit 1.
run_example() {
  local name=$1 bin=$2
  shift 2
  local pdf=$tmp/$name.pdf
  if ! (cd "$tmp" && "$bin" --pdf "$pdf") >"$tmp/$name.out" 2>&1; then
    cat "$tmp/$name.out" >&2
    fail "$name --pdf did not succeed"
    return
  fi
  pdftotext -layout "$pdf" "$tmp/$name.txt" || { fail "$name's PDF cannot be read"; return; }
  local want
  for want in "$@"; do
    grep -qF -- "$want" "$tmp/$name.txt" || fail "$name's PDF lacks \"$want\""
  done
  local status=0
  (cd "$tmp" && "$bin" --pdf "$tmp/no such folder/$name.pdf") >"$tmp/$name.err" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$name --pdf into a missing folder exited $status, not 1"
  grep -q "^$name: ." "$tmp/$name.err" || fail "$name --pdf into a missing folder gave no reason"
}

step "examples/gridtable"
if build_project "$source/examples/gridtable" "$tmp/gridtable"; then
  run_example gridtable "$tmp/gridtable/gridtable" Plants No. "Height (m)" Pots Planted "Blue fescue" \
    "Dwarf quince" "28 Jun 2023" 2.400
else
  fail "examples/gridtable does not build against the installed package"
fi

step "examples/tableview"
if build_project "$source/examples/tableview" "$tmp/tableview"; then
  run_example tableview "$tmp/tableview/tableview" Orders No. Customer Amount Count Ordered \
    "Hollow Pine Bakery" "Vellum Street Press" 4,310.000 "17 Apr 2024"
else
  fail "examples/tableview does not build against the installed package"
fi

step "the README's snippet, as printed"
# The block after "Binding a button to a view takes one call:", built and run
# in a window of its own: the button it makes must show its caption whole.
snippet=$tmp/snippet
mkdir -p "$snippet"
awk '/^Binding a button to a view takes one call:/ {found = 1}
     found && /^```cpp/ {inside = 1; next}
     inside && /^```/ {exit}
     inside' "$source/README.md" >"$snippet/snippet.txt"
if [ ! -s "$snippet/snippet.txt" ]; then
  fail "the README has no button snippet"
else
  {
    cat <<'CPP'
#include <QApplication>
#include <QDebug>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
CPP
    grep '^#include' "$snippet/snippet.txt"
    cat <<'CPP'
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget host;
    QWidget *window = &host;
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Item")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("one")));
    QTableView *view = new QTableView(window);
    view->setModel(&model);
    view->move(0, 100);
CPP
    grep -v '^#include' "$snippet/snippet.txt"
    cat <<'CPP'
    window->show();
    auto *shown = window->findChild<Tabulon::PrintButton *>();
    const QString caption = shown ? shown->text() : QString();
    const int needed = shown ? shown->fontMetrics().horizontalAdvance(caption) : 1;
    std::printf("caption '%s', width %d, size hint %d, caption needs %d\n", qPrintable(caption),
                shown ? shown->width() : 0, shown ? shown->sizeHint().width() : 0, needed);
    const bool whole = shown && shown->isVisible() && !caption.isEmpty() && shown->width() >= needed
                       && shown->sizeHint().width() >= needed && shown->height() >= shown->fontMetrics().height();
    return whole ? 0 : 3;
}
CPP
  } >"$snippet/main.cpp"
  cat >"$snippet/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(snippet LANGUAGES CXX)
find_package(Tabulon @ABI@ REQUIRED)
add_executable(snippet main.cpp)
target_link_libraries(snippet PRIVATE Tabulon::PrintButton)
CMAKE
  # The version the package is asked for: this one's major and minor.
  sed -i "s/@ABI@/$abi/" "$snippet/CMakeLists.txt"
  if build_project "$snippet" "$tmp/snippet-build"; then
    (cd "$snippet" && "$tmp/snippet-build/snippet") >"$tmp/snippet.out" 2>&1 \
      || fail "the README's button shows no whole caption: $(cat "$tmp/snippet.out")"
  else
    fail "the README's snippet does not build against the installed package"
  fi
fi

step "installed programs run from the prefix"
for program in tabulon-report; do
  if [ -x "$prefix/bin/$program" ]; then
    "$prefix/bin/$program" --help >"$tmp/$program.out" 2>&1 || fail "$prefix/bin/$program --help failed: $(cat "$tmp/$program.out")"
  else
    fail "$program is not installed"
  fi
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
