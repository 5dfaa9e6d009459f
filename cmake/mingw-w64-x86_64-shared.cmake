# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads), linking the compiler's
# runtime as DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1): Qt's DLLs and the programs that
# use them must share one C++ runtime, or exceptions and allocations could not cross between them.
# Used for Qt itself (scripts/build-qt-windows.sh) and for the viewer built with it.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
