# Shared part of the mingw-w64 toolchain files: Debian's posix thread
# model compilers (the win32 model has no std::mutex, which GoogleTest needs).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${LOWPANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOWPANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${LOWPANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOWPANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
