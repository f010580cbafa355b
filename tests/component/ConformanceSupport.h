// What the parts of the conformance test share: the Wine-style ok() that
// reports file and line, the sentinel for out-parameters, the DLL's entry
// points loaded by main, the work and corpus folders, and small helpers
// (an owning BSTR, a reference count, the object and its factory).
#ifndef CORVEX_TESTS_COMPONENT_CONFORMANCESUPPORT_H
#define CORVEX_TESTS_COMPONENT_CONFORMANCESUPPORT_H

#include <cstdint>
#include <string>

#include <windows.h>

#include "Corvex_h.h"
#include "WineOk.h"

namespace conformance {

// Out-parameters start with this value, so a call that should clear them
// proves it did.
void* const sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0xdeadbeef));

typedef HRESULT(WINAPI* DllCanUnloadNowFunction)();
typedef HRESULT(WINAPI* DllGetClassObjectFunction)(REFCLSID, REFIID, void**);
typedef HRESULT(WINAPI* DllRegisterFunction)();

// The DLL under test and its exports, set once by main.
extern HMODULE module;
extern DllCanUnloadNowFunction canUnloadNow;
extern DllGetClassObjectFunction getClassObject;
extern DllRegisterFunction registerServer;
extern DllRegisterFunction unregisterServer;

extern std::wstring workFolder;
extern std::wstring corpusFolder;

std::wstring widen(const char* text);
// Text in the ANSI code page, as printf shows it and as older programs write it.
std::string narrow(const wchar_t* text);
// Text in UTF-8, which holds every name.
std::string utf8(const std::wstring& text);

// A BSTR that frees itself.
class Bstr
{
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return m_text; }
    BSTR* out()
    {
        SysFreeString(m_text);
        m_text = static_cast<BSTR>(sentinel);
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};

ULONG refCount(IUnknown* object);
bool fileStartsWithPdfHeader(const std::wstring& path);
// The bytes of a file ("" when it cannot be read).
std::string fileBytes(const std::wstring& path);
std::wstring corpus(const wchar_t* name);
std::wstring work(const wchar_t* name);
IClassFactory* getFactory();
ICorvexCom* createObject();

// The parts of the test, run by main in this order.
void test_exports();
void test_resources();
void test_class_object();
void test_unload_rules();
void test_create_instance();
void test_query_interface();
void test_aggregation();
void test_dispatch_unregistered();
void test_registration();
void test_dispatch_registered();
void test_calls();
void test_paths_in_any_script();
void test_concurrent_appends();
void test_unregistration();

} // namespace conformance

#endif
