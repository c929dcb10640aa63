# Cross-build for 32-bit Windows with mingw-w64. The exports are __stdcall
# (qznv-wks.h), their names undecorated through the module definition.
# Doubles are computed in SSE2 registers, so that every product and sum is
# rounded to double as on x86_64, never kept at the x87's extended precision.
# Running the programs needs a 32-bit wine; cmake/wine-run.sh refuses them
# without one.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QZNV_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
