# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's x86_64 toolchain).
# Its Corvex.dll is the one 64-bit processes load (64-bit Office, PowerShell,
# .NET), beside the 32-bit build's (mingw-i686.cmake); its Wine tests also run
# where the kernel cannot execute 32-bit programs, and 32-bit Wine cannot start.
#   cmake -S . -B build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVEX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
