# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's x86_64 toolchain).
# The product is the 32-bit build (mingw-i686.cmake); this one builds the same
# sources as 64-bit so that their Wine tests can run where the kernel cannot
# execute 32-bit programs, and 32-bit Wine therefore cannot start.
#   cmake -S . -B build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVEX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
