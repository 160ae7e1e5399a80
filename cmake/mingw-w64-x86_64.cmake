# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTRIMELON_WINDOWS_PREFIX=<the libraries built by scripts/windows/build-libs.sh> ...
#
# Libraries, headers and CMake packages are looked for only in the MinGW sysroot
# and in that prefix, never among the build machine's own; programs (moc, rcc,
# the host compiler) come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRIMELON_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRIMELON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRIMELON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRIMELON_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TRIMELON_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TRIMELON_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# The prefix travels to try_compile projects too, which see only what is listed here.
set(TRIMELON_WINDOWS_PREFIX "$ENV{TRIMELON_WINDOWS_PREFIX}" CACHE PATH
    "Folder holding the Windows builds of the libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRIMELON_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TRIMELON_MINGW_TRIPLET})
if(TRIMELON_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${TRIMELON_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
