#!/usr/bin/env bash
# Cross-build the static libraries that ov.exe links, from Debian's own source
# packages, into a prefix under the build tree:
#
#   bash scripts/windows-deps.sh [prefix]     (default build/windows/deps)
#
# libcurl (Schannel as its only TLS, HTTP only, no CA bundle path), yaml-cpp,
# fmt, libidn2, utf8proc and GoogleTest are built; cpp-httplib's single header
# is taken from its source package; the nlohmann-json headers are copied from
# the machine's package. The sources come through a private apt configuration
# whose deb-src entries are derived from the machine's own apt sources; the
# system's apt files are only read. Nothing is done when the prefix is
# complete already: its stamp holds the digest of the recipe (this script,
# the toolchain file and the cross compiler's packages), so a change to any
# of them builds the prefix anew. Any failing step ends the script with its
# line and command named, and leaves no stamp.
#
# A prefix once built is kept in a cache under its recipe's digest
# (OV_WINDOWS_DEPS_CACHE, by default ~/.cache/ov/windows-deps; set it empty
# for no cache), and a later build of the same recipe, from another clone
# too, copies it from there instead of building it again.
#
#   bash scripts/windows-deps.sh --recipe     prints the digest and does nothing else
set -Eeuo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
toolchain=cmake/mingw-w64-x86_64.cmake
recipe=$({
  cat scripts/windows-deps.sh "$toolchain"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
} | sha256sum | cut -d' ' -f1)
if [ "${1:-}" = --recipe ]; then
  echo "$recipe"
  exit 0
fi
prefix=${1:-build/windows/deps}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
stamp="$prefix/.complete"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  exit 0
fi
rm -f "$stamp"
toolchain="$root/$toolchain"
log() { echo "windows-deps: $*" >&2; }
trap 'log "failed with status $? at line $LINENO: $BASH_COMMAND"' ERR

cache=${OV_WINDOWS_DEPS_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/ov/windows-deps}
# The files of a prefix, without its stamp and its apt and work folders.
prefix_files() { (cd "$1" && tar --exclude=./.apt --exclude=./.work --exclude=./.complete -cf - .); }
if [ -n "$cache" ] && [ -f "$cache/$recipe/.complete" ]; then
  log "copying the libraries of this recipe from $cache/$recipe"
  prefix_files "$cache/$recipe" | (cd "$prefix" && tar -xf -)
  echo "$recipe" >"$stamp"
  exit 0
fi

host=x86_64-w64-mingw32
jobs=$(nproc)
work="$prefix/.work"
rm -rf "$work"
mkdir -p "$work/src" "$work/build"

# --- private apt configuration ---------------------------------------------
apt_dir="$prefix/.apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
: >"$apt_dir/parts/deb-src.sources"
# One-line entries: every "deb" line becomes a "deb-src" line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
# deb822 entries: each stanza whose types include deb, with deb-src as its type.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() { if (keep && n) { for (i = 1; i <= n; i++) print lines[i]; print "" } n = 0; keep = 0 }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) keep = 1; lines[++n] = "Types: deb-src"; next }
    { lines[++n] = $0 }
    END { flush() }
  ' "$f" >>"$apt_dir/parts/deb-src.sources"
done
apt_opts=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)
log "updating the private source index"
apt-get "${apt_opts[@]}" -qq update
fetch() {  # fetch PKG: unpack Debian's source package PKG under $work/src/PKG
  log "fetching source package $1"
  mkdir -p "$work/src/$1.dl"
  (cd "$work/src/$1.dl" && apt-get "${apt_opts[@]}" -qq source "$1" >/dev/null 2>&1 ||
    apt-get "${apt_opts[@]}" source "$1")
  local dir
  dir=$(find "$work/src/$1.dl" -mindepth 1 -maxdepth 1 -type d | head -n1)
  mv "$dir" "$work/src/$1"
}

cmake_build() {  # cmake_build NAME SOURCE-DIR OPTIONS...
  local name=$1 src=$2
  shift 2
  log "building $name"
  cmake -S "$src" -B "$work/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$work/build/$name" -j "$jobs" >/dev/null
  cmake --install "$work/build/$name" >/dev/null
}

fetch curl
fetch yaml-cpp
fetch fmtlib
fetch libidn2
fetch googletest
fetch utf8proc
fetch cpp-httplib

cmake_build curl "$work/src/curl" \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_MBEDTLS=OFF -DCURL_USE_WOLFSSL=OFF \
  -DCURL_USE_GNUTLS=OFF -DCURL_USE_BEARSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
  -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_UNIX_SOCKETS=OFF \
  -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF -DCURL_STATICLIB=ON

cmake_build yaml-cpp "$work/src/yaml-cpp" \
  -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
  -DYAML_BUILD_SHARED_LIBS=OFF

# A compiled fmt rather than its header-only form, which would compile the
# whole formatting library again in every source file.
cmake_build fmt "$work/src/fmtlib" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON

cmake_build utf8proc "$work/src/utf8proc" -DUTF8PROC_INSTALL=ON -DUTF8PROC_ENABLE_TESTING=OFF

cmake_build googletest "$work/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
  -Dgtest_disable_pthreads=OFF

log "building libidn2"
idn2_build="$work/build/libidn2"
mkdir -p "$idn2_build"
cd "$idn2_build"
"$work/src/libidn2/configure" --host="$host" --prefix="$prefix" --disable-shared --enable-static \
  --disable-doc --disable-nls --disable-rpath --without-libiconv-prefix --without-libunistring-prefix \
  --with-included-unistring --disable-valgrind-tests --disable-gtk-doc >/dev/null
# The library alone: its command-line tool and tests are not needed.
make -j "$jobs" -C gl >/dev/null
make -j "$jobs" -C unistring >/dev/null
make -j "$jobs" -C lib >/dev/null
make -C lib install >/dev/null
make install-pkgconfigDATA >/dev/null
cd "$root"

log "installing headers"
mkdir -p "$prefix/include"
cp "$work/src/cpp-httplib/httplib.h" "$prefix/include/httplib.h"
cp -r /usr/include/nlohmann "$prefix/include/nlohmann"

rm -rf "$work"
echo "$recipe" >"$stamp"
log "done: $prefix"

# Into the cache under a name of its own first, then renamed to its digest,
# so that the cache never holds half a prefix; a cache that cannot be written
# (or that another run filled first) leaves the build as it is.
keep_in_cache() {
  mkdir -p "$cache" || return 1
  local entry
  entry=$(mktemp -d "$cache/.new.XXXXXX") || return 1
  if prefix_files "$prefix" | (cd "$entry" && tar -xf -) && echo "$recipe" >"$entry/.complete" &&
    mv -T "$entry" "$cache/$recipe" 2>/dev/null; then
    log "kept in $cache/$recipe"
    return 0
  fi
  rm -rf "$entry"
  return 1
}
if [ -n "$cache" ]; then
  keep_in_cache || log "not kept in $cache"
fi
