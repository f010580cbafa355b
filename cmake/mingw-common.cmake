# What both mingw-w64 toolchain files share; they set CORVEX_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR, then include this file.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${CORVEX_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CORVEX_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${CORVEX_MINGW_TRIPLET}-windres)
set(CORVEX_WIDL ${CORVEX_MINGW_TRIPLET}-widl CACHE FILEPATH "IDL compiler for the type library")

set(CORVEX_MINGW_ROOT /usr/${CORVEX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${CORVEX_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib is linked statically: the DLL and the command line must import
# nothing but system DLLs, so find_package(ZLIB) is pointed at libz.a rather
# than at the import library of zlib1.dll.
set(ZLIB_INCLUDE_DIR ${CORVEX_MINGW_ROOT}/include CACHE PATH "zlib headers for mingw-w64")
set(ZLIB_LIBRARY ${CORVEX_MINGW_ROOT}/lib/libz.a CACHE FILEPATH "static zlib for mingw-w64")

# The C++ and GCC run-time libraries go into each binary for the same reason.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
