# Cross-building for Windows x64 with Debian's MinGW-w64 compilers (the
# "posix" thread model, whose libstdc++ has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSARUNE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSARUNE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSARUNE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSARUNE_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 tree only; programs (ninja,
# the test tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSARUNE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Reproducible builds: no build path in what the compiler writes, wherever
# the tree and the build directory lie (the link drops the PE time stamp:
# plugin/CMakeLists.txt).
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH TESSARUNE_SOURCE_ROOT)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${TESSARUNE_SOURCE_ROOT}/=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${TESSARUNE_SOURCE_ROOT}/=")
