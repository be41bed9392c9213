#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it as an outside
# application would: every installed header compiled on its own, the examples
# configured with find_package(Tabulon) and built, each run with --pdf and its
# PDF's text checked. Removes its temporary folder however it ends.
# Usage: package.sh --build DIR --source DIR --cmake CMAKE --cxx CXX [--launcher CCACHE]
set -euo pipefail

build="" source="" cmake=cmake cxx="" launcher=""
while (($#)); do
  case "$1" in
    --build) build=$2 ;;
    --source) source=$2 ;;
    --cmake) cmake=$2 ;;
    --cxx) cxx=$2 ;;
    --launcher) launcher=$2 ;;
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
report_lib=$(find "$libdir" -maxdepth 1 -name 'libtabulon_report.so.*.*.*' -print -quit)
if [ -n "$report_lib" ]; then
  soname=$(objdump -p "$report_lib" | awk '/SONAME/ {print $2}')
  [[ "$soname" =~ ^libtabulon_report\.so\.[0-9]+(\.[0-9]+)?$ ]] || fail "libtabulon_report's SONAME is '$soname'"
elif [ -z "$(find "$libdir" -maxdepth 1 -name 'libtabulon_report.a' -print -quit)" ]; then
  fail "no libtabulon_report installed in $libdir"
fi
headers=("$prefix"/include/tabulon/*.h)
[ -e "${headers[0]}" ] || { fail "no public headers in $prefix/include/tabulon"; headers=(); }
# Private headers stay in the tree.
for private in page.h report_p.h dbgrid_p.h producer.h printoptions.h composer.h application.h; do
  [ ! -e "$prefix/include/tabulon/$private" ] || fail "the private header $private is installed"
done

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
find_package(Tabulon 0.1 REQUIRED)
add_executable(snippet main.cpp)
target_link_libraries(snippet PRIVATE Tabulon::PrintButton)
CMAKE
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
