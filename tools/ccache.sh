# Sourced by tools/start.sh and tools/test.sh: the compiler cache keeps
# compiled units between runs. Paths under the checkout are taken relative
# to it, so a fresh clone in another folder finds what an earlier clone
# compiled. CCACHE_DISABLE=1 turns it off. Sets `launcher`, the CMake
# arguments that put ccache in front of the compilers (empty without it).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  # Debug builds: the compile folder would otherwise be part of every key.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  # Units with a precompiled header are kept only with these allowances.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
