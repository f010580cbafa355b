# Corvex.dll, the COM in-process server around the engine, as a 32-bit or a
# 64-bit DLL after the toolchain: the same class and type library in both.
# Included by component/CMakeLists.txt on Windows builds.

# widl needs the standard .idl files (oaidl.idl and the rest) and stdole2.tlb,
# which mingw-w64 does not ship; Wine's development files do.
find_path(CORVEX_WINE_IDL_DIR oaidl.idl
          PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CORVEX_WIDL_TARGET --win64)
    set(CORVEX_WINE_TLB_PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
                              /usr/lib/wine/x86_64-windows)
else()
    set(CORVEX_WIDL_TARGET --win32)
    set(CORVEX_WINE_TLB_PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows)
endif()
find_path(CORVEX_WINE_TLB_DIR stdole2.tlb PATHS ${CORVEX_WINE_TLB_PATHS}
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CORVEX_WIDL)
    set(CORVEX_WIDL widl)
endif()
if(NOT CORVEX_WINE_IDL_DIR OR NOT CORVEX_WINE_TLB_DIR)
    message(FATAL_ERROR "Wine's IDL files and stdole2.tlb are needed (package libwine-dev:i386)")
endif()

set(CORVEX_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${CORVEX_GENERATED_DIR})
set(CORVEX_IDL_HEADER ${CORVEX_GENERATED_DIR}/Corvex_h.h)
set(CORVEX_IDL_GUIDS ${CORVEX_GENERATED_DIR}/Corvex_i.c)
set(CORVEX_TYPELIB ${CORVEX_GENERATED_DIR}/Corvex.tlb)

add_custom_command(
    OUTPUT ${CORVEX_IDL_HEADER} ${CORVEX_IDL_GUIDS} ${CORVEX_TYPELIB}
    COMMAND ${CORVEX_WIDL} ${CORVEX_WIDL_TARGET} -I ${CORVEX_WINE_IDL_DIR} -L ${CORVEX_WINE_TLB_DIR}
            -h -H ${CORVEX_IDL_HEADER} -u -U ${CORVEX_IDL_GUIDS} -t -T ${CORVEX_TYPELIB}
            ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.idl
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.idl
    COMMENT "Compiling Corvex.idl (header, GUIDs, type library)"
    VERBATIM)
add_custom_target(corvex_idl DEPENDS ${CORVEX_IDL_HEADER} ${CORVEX_IDL_GUIDS} ${CORVEX_TYPELIB})

# The IDL's header and GUIDs, for the server and for clients built here (the
# conformance test, the dialog program).
add_library(corvexidl STATIC ${CORVEX_IDL_GUIDS})
add_dependencies(corvexidl corvex_idl)
target_include_directories(corvexidl PUBLIC ${CORVEX_GENERATED_DIR})
target_link_libraries(corvexidl PUBLIC ole32 oleaut32 uuid)

# The exports carry the stdcall decoration of 32-bit code; 64-bit code has none.
set(CORVEX_DEF ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${CORVEX_DEF} CORVEX_DEF_TEXT)
    string(REGEX REPLACE " = [A-Za-z]+@[0-9]+" "" CORVEX_DEF_TEXT "${CORVEX_DEF_TEXT}")
    set(CORVEX_DEF ${CORVEX_GENERATED_DIR}/Corvex.def)
    file(WRITE ${CORVEX_DEF} "${CORVEX_DEF_TEXT}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.def)
endif()

set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Corvex.rc PROPERTIES
                            OBJECT_DEPENDS ${CORVEX_TYPELIB})

add_library(Corvex SHARED
    ${CMAKE_CURRENT_SOURCE_DIR}/BstrConversion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ClassFactory.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CorvexCom.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CorvexModule.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DllMain.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Registration.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TypeInfoCache.cpp
    ${CORVEX_DEF}
    ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.rc)
set_target_properties(Corvex PROPERTIES PREFIX "" OUTPUT_NAME Corvex)
target_compile_definitions(Corvex PRIVATE _WIN32_WINNT=0x0600 WIN32_LEAN_AND_MEAN)
target_link_libraries(Corvex PRIVATE corvexmerge corvexidl advapi32)
# windres finds Corvex.tlb beside the generated header.
target_include_directories(Corvex PRIVATE ${CORVEX_GENERATED_DIR})
