# What both Windows toolchain files share: the mingw-w64 cross compilers of
# QZNV_MINGW_TRIPLE (the -posix variants, whose C++ library has std::mutex,
# which GoogleTest needs), the target's own libraries and headers only, every
# program linked statically, and wine to run what is built (tests included).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QZNV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZNV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZNV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZNV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLL beside the programs and the DLL:
# they need only the system's DLLs and the C runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Programs run under wine, in a prefix of the build folder's own
# (cmake/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
