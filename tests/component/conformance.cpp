// Conformance test of Corvex.dll as a COM in-process server, run under Wine.
//
//   conformance.exe DLL WORKDIR CORPUSDIR
//
// The DLL is loaded by path and its exports are called directly, so the test
// controls registration itself: it starts by unregistering (late binding must
// then fail), registers, checks every key, and unregisters again at the end.
// Merged outputs are left in WORKDIR, where the driver counts their pages.
// Each check prints its file and line when it fails; the exit code is the
// number of failures.
//
// The parts: conformance_server.cpp (exports, resources, factory, unload
// rules, interfaces, aggregation), conformance_registration.cpp (registry,
// type library, IDispatch), conformance_calls.cpp (calls and their result
// strings, paths in any script); ConformanceSupport.h holds what they share.
#include <cstdio>
#include <string>

#include "ConformanceSupport.h"

using namespace conformance;

namespace {

std::wstring windowsPath(const char* argument)
{
    std::wstring path = widen(argument);
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::printf("usage: conformance DLL WORKDIR CORPUSDIR\n");
        return 2;
    }
    workFolder = windowsPath(argv[2]);
    corpusFolder = windowsPath(argv[3]);
    CoInitialize(nullptr);
    module = LoadLibraryA(argv[1]);
    ok(module != nullptr, "cannot load %s: error %lu\n", argv[1], GetLastError());
    if (!module) {
        CoUninitialize();
        return 1;
    }
    canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    getClassObject = reinterpret_cast<DllGetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    registerServer = reinterpret_cast<DllRegisterFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    unregisterServer = reinterpret_cast<DllRegisterFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));

    test_exports();
    test_resources();
    if (canUnloadNow && getClassObject && registerServer && unregisterServer) {
        unregisterServer();
        test_class_object();
        test_unload_rules();
        test_create_instance();
        test_query_interface();
        test_aggregation();
        test_dispatch_unregistered();
        test_registration();
        test_dispatch_registered();
        test_calls();
        test_paths_in_any_script();
        test_concurrent_appends();
        test_unregistration();
        ok(canUnloadNow() == S_OK, "something still held at the end\n");
    }
    FreeLibrary(module);
    CoUninitialize();
    std::printf("conformance: %d tests executed, %d failures\n", wineok::checks,
                wineok::failures);
    return wineok::failures ? 1 : 0;
}
