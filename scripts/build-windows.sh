#!/usr/bin/env bash
# Builds the editor for 64-bit Windows on Debian 12: Ostravel.exe (needing only the
# system's own DLLs) packed with its licence texts into a zip, and into an installer.
#
#     scripts/build-windows.sh [--tests] [BUILD_DIR]      (default: build-windows)
#
# With --tests it also builds the test program, ostravel_tests.exe, against GoogleTest
# built here from Debian's googletest sources with the same compilers.
#
# Debian's JUCE leaves out its bundled codecs and image libraries, and Debian has
# Windows builds of none of them but zlib: they are built here as static libraries
# from Debian's own source packages, once, into BUILD_DIR/deps.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WITH_TESTS=OFF
if [ "${1:-}" = "--tests" ]; then
    WITH_TESTS=ON
    shift
fi
BUILD="${1:-$OSTRAVEL_ROOT/build-windows}"
DEPS="$BUILD/deps"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$OSTRAVEL_ROOT/cmake/mingw-w64-x86_64.cmake"
JOBS=$(ostravel_jobs)

windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
                  libz-mingw-w64-dev wine64 wine zip nsis dpkg-dev googletest)

install_windows_packages() {
    local missing=()
    for p in "${windows_packages[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done

    # The dependencies' sources come from Debian's source packages.
    local sources=/etc/apt/sources.list.d/ostravel-src.sources
    local refresh=false
    if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' > "$sources"
        refresh=true
    fi

    if [ ${#missing[@]} -gt 0 ] || $refresh; then
        apt-get update -qq
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
    fi
}

# source_of PACKAGE: the unpacked Debian source of PACKAGE under $DEPS/src.
source_of() {
    mkdir -p "$DEPS/src"
    local found
    found=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n 1)
    if [ -z "$found" ]; then
        (cd "$DEPS/src" && apt-get source -qq "$1" >&2)
        found=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n 1)
    fi
    echo "$found"
}

# cross_cmake NAME SOURCE [cmake arguments...]: builds and installs one library.
cross_cmake() {
    local name=$1 src=$2
    shift 2
    [ -f "$DEPS/done-$name" ] && return 0
    echo "== $name" >&2
    cmake -S "$src" -B "$DEPS/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DOSTRAVEL_WINDOWS_DEPS="$PREFIX" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" > "$DEPS/build-$name.log" 2>&1 \
        || { tail -n 30 "$DEPS/build-$name.log" >&2; return 1; }
    cmake --build "$DEPS/build-$name" -j "$JOBS" >> "$DEPS/build-$name.log" 2>&1 \
        && cmake --install "$DEPS/build-$name" >> "$DEPS/build-$name.log" 2>&1 \
        || { tail -n 30 "$DEPS/build-$name.log" >&2; return 1; }
    touch "$DEPS/done-$name"
}

build_dependencies() {
    mkdir -p "$PREFIX"
    cross_cmake ogg "$(source_of libogg libogg)" -DINSTALL_DOCS=OFF
    cross_cmake vorbis "$(source_of libvorbis libvorbis)"
    cross_cmake flac "$(source_of flac flac)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
        -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DBUILD_CXXLIBS=OFF
    cross_cmake png "$(source_of libpng1.6 libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT=/usr/x86_64-w64-mingw32
    cross_cmake jpeg "$(source_of libjpeg-turbo libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    cross_cmake samplerate "$(source_of libsamplerate0 libsamplerate)" -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
    # The library's search needs SQLite's full-text index, which Debian's own SQLite has.
    cross_cmake sqlitecpp "$(source_of sqlitecpp sqlitecpp)" -DSQLITECPP_INTERNAL_SQLITE=ON -DSQLITECPP_RUN_CPPLINT=OFF \
        -DCMAKE_C_FLAGS="-DSQLITE_ENABLE_FTS5" \
        -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLITECPP_BUILD_TESTS=OFF
    if [ $WITH_TESTS = ON ]; then
        cross_cmake googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    fi

    # The framework includes a header libjpeg-turbo keeps to itself, and it reads the
    # library inside a namespace of its own, where `boolean` must be declared even
    # after the system's headers declared it (the same type: no conflict).
    local jpeg_src
    jpeg_src=$(source_of libjpeg-turbo libjpeg-turbo)
    cp "$jpeg_src/jpegint.h" "$PREFIX/include/"
    sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* declared in every namespace that reads this */|' "$PREFIX/include/jconfig.h"
}

install_windows_packages
build_dependencies

echo "== Ostravel.exe" >&2
juce_dir=$(dirname "$(find /usr/lib -name JUCEConfig.cmake -path '*JUCE*' | head -n 1)")
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig"
# A build configured with the tests stays so; one without them gains them when asked.
if [ ! -f "$BUILD/app/build.ninja" ] || { [ $WITH_TESTS = ON ] && ! grep -q "^OSTRAVEL_BUILD_TESTS:BOOL=ON" "$BUILD/app/CMakeCache.txt"; }; then
    cmake -S "$OSTRAVEL_ROOT" -B "$BUILD/app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DOSTRAVEL_WINDOWS_DEPS="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DJUCE_DIR="$juce_dir" -DOSTRAVEL_BUILD_TESTS=$WITH_TESTS -DOSTRAVEL_BUILD_BENCHMARKS=OFF >&2
fi
targets=(Ostravel)
[ $WITH_TESTS = ON ] && targets+=(ostravel_tests)
cmake --build "$BUILD/app" --target "${targets[@]}" -j "$JOBS" >&2

# The program and the licence of everything linked into it.
exe=$(find "$BUILD/app" -name Ostravel.exe | head -n 1)
package="$BUILD/Ostravel-windows-x64"
rm -rf "$package" "$package.zip"
mkdir -p "$package/licences"
cp "$exe" "$package/"
x86_64-w64-mingw32-strip "$package/Ostravel.exe"
cp "$OSTRAVEL_ROOT/resources/fonts/Play-LICENSE.txt" "$package/licences/Play font.txt"
cp /usr/share/doc/juce-modules-source/copyright "$package/licences/JUCE.txt"
licence() { cp "$(source_of "$1" "$2")/$3" "$package/licences/$4.txt"; }
licence flac flac COPYING.Xiph FLAC
licence libogg libogg COPYING Ogg
licence libvorbis libvorbis COPYING Vorbis
licence libpng1.6 libpng1.6 LICENSE libpng
licence libjpeg-turbo libjpeg-turbo LICENSE.md libjpeg-turbo
licence libsamplerate0 libsamplerate COPYING libsamplerate
licence sqlitecpp sqlitecpp LICENSE.txt "SQLiteC++ (and SQLite, public domain)"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$package/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$package/licences/MinGW-w64 runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright "$package/licences/GCC runtime.txt" 2>/dev/null \
    || cp /usr/share/doc/gcc-mingw-w64-base/copyright "$package/licences/GCC runtime.txt"
(cd "$BUILD" && zip -qr "Ostravel-windows-x64.zip" "Ostravel-windows-x64")

# The same files as an installer (Debian's NSIS).
version=$(sed -n 's/^ *VERSION "\([0-9.]*\)".*/\1/p' "$OSTRAVEL_ROOT/CMakeLists.txt" | head -n 1)
icon=$(find "$BUILD/app" -name icon.ico -path '*JuceLibraryCode*' | head -n 1)
makensis -V2 -DPACKAGE="$package" -DICON="$icon" -DOUTFILE="$BUILD/Ostravel-windows-x64-setup.exe" -DVERSION="$version" \
    "$OSTRAVEL_ROOT/packaging/windows/Ostravel.nsi" >&2
echo "$BUILD/Ostravel-windows-x64.zip"
echo "$BUILD/Ostravel-windows-x64-setup.exe"
