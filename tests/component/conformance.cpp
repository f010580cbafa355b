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
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "Corvex_h.h"

namespace {

int failures = 0;
int successes = 0;

void okAt(const char* file, int line, bool condition, const char* format, ...)
{
    if (condition) {
        ++successes;
        return;
    }
    ++failures;
    std::printf("%s:%d: Test failed: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

#define ok(condition, ...) okAt(__FILE__, __LINE__, (condition), __VA_ARGS__)

// Out-parameters start with this value, so a call that should clear them
// proves it did.
void* const sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0xdeadbeef));

typedef HRESULT(WINAPI* DllCanUnloadNowFunction)();
typedef HRESULT(WINAPI* DllGetClassObjectFunction)(REFCLSID, REFIID, void**);
typedef HRESULT(WINAPI* DllRegisterFunction)();

HMODULE module = nullptr;
DllCanUnloadNowFunction canUnloadNow = nullptr;
DllGetClassObjectFunction getClassObject = nullptr;
DllRegisterFunction registerServer = nullptr;
DllRegisterFunction unregisterServer = nullptr;

std::wstring workFolder;
std::wstring corpusFolder;

std::wstring widen(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string narrow(const wchar_t* text)
{
    if (!text)
        return "(null)";
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], length, nullptr, nullptr);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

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

ULONG refCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

bool fileStartsWithPdfHeader(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    char header[5] = {};
    const size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return read == sizeof header && std::memcmp(header, "%PDF-", sizeof header) == 0;
}

std::wstring corpus(const wchar_t* name)
{
    return corpusFolder + L"\\" + name;
}

std::wstring work(const wchar_t* name)
{
    return workFolder + L"\\" + name;
}

IClassFactory* getFactory()
{
    IClassFactory* factory = nullptr;
    HRESULT hr =
        getClassObject(CLSID_CorvexCom, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    ok(hr == S_OK, "DllGetClassObject: hr %#lx\n", hr);
    return factory;
}

ICorvexCom* createObject()
{
    IClassFactory* factory = getFactory();
    if (!factory)
        return nullptr;
    ICorvexCom* object = nullptr;
    HRESULT hr =
        factory->CreateInstance(nullptr, IID_ICorvexCom, reinterpret_cast<void**>(&object));
    ok(hr == S_OK, "CreateInstance: hr %#lx\n", hr);
    factory->Release();
    return object;
}

void test_exports()
{
    static const struct
    {
        const char* name;
        WORD ordinal;
    } exports[] = {
        {"DllCanUnloadNow", 1},
        {"DllGetClassObject", 2},
        {"DllRegisterServer", 3},
        {"DllUnregisterServer", 4},
    };
    for (const auto& entry : exports) {
        FARPROC byName = GetProcAddress(module, entry.name);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(entry.ordinal));
        ok(byName != nullptr, "%s not exported by name\n", entry.name);
        ok(byName == byOrdinal, "%s is not ordinal %u\n", entry.name, entry.ordinal);
    }
    ok(GetProcAddress(module, MAKEINTRESOURCEA(5)) == nullptr, "unexpected ordinal 5\n");
    ok(GetProcAddress(module, "_DllGetClassObject@12") == nullptr, "decorated name exported\n");
}

// The resources that registration and the version tools read.
void test_resources()
{
    wchar_t name[32] = {};
    ok(LoadStringW(module, 100, name, 32) > 0 && wcscmp(name, L"Corvex") == 0, "string 100: '%s'\n",
       narrow(name).c_str());
    const WORD british = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
    const WORD american = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    ok(FindResourceExW(module, L"TYPELIB", MAKEINTRESOURCEW(1), british) != nullptr,
       "no TYPELIB 1 in language 2057\n");

    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(16) /* RT_VERSION */,
                                  MAKEINTRESOURCEW(1), american);
    ok(found != nullptr, "no version resource 1 in language 1033\n");
    if (!found)
        return;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    const VS_FIXEDFILEINFO* fixed = nullptr;
    for (DWORD at = 0; data && at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        const VS_FIXEDFILEINFO* candidate = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + at);
        if (candidate->dwSignature == VS_FFI_SIGNATURE) {
            fixed = candidate;
            break;
        }
    }
    ok(fixed && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00010003 &&
           fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00010003,
       "file or product version is not 1.0.1.3\n");
    // The string values are UTF-16 inside the resource.
    static const wchar_t* const texts[] = {L"Corvex Module", L"Corvex.DLL"};
    for (const wchar_t* text : texts) {
        const size_t bytes = wcslen(text) * sizeof(wchar_t);
        bool present = false;
        for (DWORD at = 0; data && at + bytes <= size && !present; at += 2)
            present = std::memcmp(data + at, text, bytes) == 0;
        ok(present, "version text '%s' missing\n", narrow(text).c_str());
    }
}

void test_class_object()
{
    HRESULT hr = getClassObject(CLSID_CorvexCom, IID_IClassFactory, nullptr);
    ok(hr == E_POINTER, "null out-pointer: hr %#lx\n", hr);

    void* object = sentinel;
    hr = getClassObject(IID_ICorvexCom, IID_IClassFactory, &object);
    ok(hr == CLASS_E_CLASSNOTAVAILABLE, "foreign CLSID: hr %#lx\n", hr);
    ok(object == nullptr, "foreign CLSID: out-pointer %p\n", object);

    object = sentinel;
    hr = getClassObject(CLSID_CorvexCom, IID_IDispatch, &object);
    ok(hr == E_NOINTERFACE, "factory as IDispatch: hr %#lx\n", hr);
    ok(object == nullptr, "factory as IDispatch: out-pointer %p\n", object);

    IClassFactory* first = getFactory();
    IClassFactory* second = getFactory();
    IUnknown* unknown = nullptr;
    hr = getClassObject(CLSID_CorvexCom, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    ok(hr == S_OK, "factory as IUnknown: hr %#lx\n", hr);
    ok(first && first == second, "second request gave another factory: %p %p\n", first, second);
    ok(unknown == static_cast<IUnknown*>(first), "factory IUnknown %p differs\n", unknown);
    if (unknown)
        unknown->Release();
    if (second)
        second->Release();
    if (first)
        first->Release();
}

void test_unload_rules()
{
    HRESULT hr = canUnloadNow();
    ok(hr == S_OK, "nothing held: hr %#lx\n", hr);

    IClassFactory* factory = getFactory();
    if (!factory)
        return;
    ok(canUnloadNow() == S_FALSE, "factory held: not S_FALSE\n");

    hr = factory->LockServer(TRUE);
    ok(hr == S_OK, "LockServer(TRUE): hr %#lx\n", hr);
    factory->Release();
    ok(canUnloadNow() == S_FALSE, "server locked: not S_FALSE\n");
    factory = getFactory();
    hr = factory->LockServer(FALSE);
    ok(hr == S_OK, "LockServer(FALSE): hr %#lx\n", hr);

    IUnknown* instance = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&instance));
    ok(hr == S_OK, "CreateInstance: hr %#lx\n", hr);
    factory->Release();
    ok(canUnloadNow() == S_FALSE, "instance alive: not S_FALSE\n");
    if (instance)
        ok(instance->Release() == 0, "instance not freed by its last Release\n");
    ok(canUnloadNow() == S_OK, "all released: not S_OK\n");
}

void test_create_instance()
{
    IClassFactory* factory = getFactory();
    if (!factory)
        return;
    HRESULT hr = factory->CreateInstance(nullptr, IID_ICorvexCom, nullptr);
    ok(hr == E_POINTER, "null out-pointer: hr %#lx\n", hr);

    static const struct
    {
        bool withOuter;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {true, &IID_IDispatch, CLASS_E_NOAGGREGATION},
        {true, &IID_ICorvexCom, CLASS_E_NOAGGREGATION},
        {false, &IID_IClassFactory, E_NOINTERFACE},
        {false, &IID_IPersist, E_NOINTERFACE},
    };
    IUnknown* outer = factory; // any object will do: it is never called
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        void* object = sentinel;
        hr = factory->CreateInstance(cases[i].withOuter ? outer : nullptr, *cases[i].iid, &object);
        ok(hr == cases[i].expected, "case %u: hr %#lx\n", static_cast<unsigned>(i), hr);
        ok(object == nullptr, "case %u: out-pointer %p\n", static_cast<unsigned>(i), object);
    }
    factory->Release();
    ok(canUnloadNow() == S_OK, "a refused instance was kept alive\n");
}

void test_query_interface()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    static const struct
    {
        const IID* iid;
        bool supported;
    } interfaces[] = {
        {&IID_IUnknown, true},
        {&IID_IDispatch, true},
        {&IID_ICorvexCom, true},
        {&IID_IClassFactory, false},
        {&IID_IConnectionPointContainer, false},
        {&IID_IProvideClassInfo, false},
        {&IID_ISupportErrorInfo, false},
        {&IID_IMarshal, false},
        {&IID_IPersist, false},
    };
    ok(refCount(object) == 1, "new object: refcount %lu\n", refCount(object));
    for (size_t i = 0; i < sizeof interfaces / sizeof interfaces[0]; ++i) {
        void* result = sentinel;
        HRESULT hr = object->QueryInterface(*interfaces[i].iid, &result);
        if (interfaces[i].supported) {
            ok(hr == S_OK, "interface %u: hr %#lx\n", static_cast<unsigned>(i), hr);
            ok(result == object, "interface %u: not the dual interface\n",
               static_cast<unsigned>(i));
            ok(refCount(object) == 2, "interface %u: refcount %lu\n", static_cast<unsigned>(i),
               refCount(object));
            if (hr == S_OK)
                static_cast<IUnknown*>(result)->Release();
        } else {
            ok(hr == E_NOINTERFACE, "interface %u: hr %#lx\n", static_cast<unsigned>(i), hr);
            ok(result == nullptr, "interface %u: out-pointer %p\n", static_cast<unsigned>(i),
               result);
        }
    }
    ok(object->QueryInterface(IID_IUnknown, nullptr) == E_POINTER, "null out-pointer\n");
    ok(object->Release() == 0, "last Release did not free\n");
}

// An outer object that aggregates CorvexCom and exposes its interfaces as its
// own, counting the references it receives.
class Outer : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++ref); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--ref); }

    LONG ref = 1;
    IUnknown* inner = nullptr;
};

void test_aggregation()
{
    IClassFactory* factory = getFactory();
    if (!factory)
        return;
    Outer outer;
    HRESULT hr =
        factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner));
    factory->Release();
    ok(hr == S_OK, "aggregated CreateInstance: hr %#lx\n", hr);
    if (!outer.inner)
        return;
    ok(outer.ref == 1, "creation touched the outer count: %ld\n", outer.ref);

    ICorvexCom* dual = nullptr;
    hr = outer.inner->QueryInterface(IID_ICorvexCom, reinterpret_cast<void**>(&dual));
    ok(hr == S_OK, "inner QueryInterface: hr %#lx\n", hr);
    ok(outer.ref == 2, "interface reference not delegated to the outer: %ld\n", outer.ref);
    if (dual) {
        IUnknown* identity = nullptr;
        hr = dual->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        ok(hr == S_OK && identity == &outer, "identity is not the outer object: %p\n", identity);
        if (identity)
            identity->Release();
        Bstr result;
        hr = dual->getCorvexFile(nullptr, nullptr, Bstr(L"-x").get(), result.out());
        ok(hr == S_OK && result.get() && SysStringLen(result.get()) > 0,
           "call through the aggregate: hr %#lx\n", hr);
        dual->Release();
    }
    ok(outer.ref == 1, "outer count not restored: %ld\n", outer.ref);
    ok(canUnloadNow() == S_FALSE, "aggregated instance alive: not S_FALSE\n");
    ok(outer.inner->Release() == 0, "inner not freed\n");
    ok(canUnloadNow() == S_OK, "aggregate released: not S_OK\n");
}

void test_dispatch_unregistered()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    UINT count = 0;
    HRESULT hr = object->GetTypeInfoCount(&count);
    ok(hr == S_OK && count == 1, "GetTypeInfoCount: hr %#lx, count %u\n", hr, count);

    OLECHAR name[] = L"getCorvexFile";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    ok(hr == TYPE_E_LIBNOTREGISTERED, "GetIDsOfNames before registration: hr %#lx\n", hr);
    ITypeInfo* typeInfo = static_cast<ITypeInfo*>(sentinel);
    hr = object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo);
    ok(hr == TYPE_E_LIBNOTREGISTERED, "GetTypeInfo before registration: hr %#lx\n", hr);
    ok(typeInfo == nullptr, "GetTypeInfo before registration: %p\n", typeInfo);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    hr = object->Invoke(7, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &none, nullptr,
                        nullptr, nullptr);
    ok(hr == TYPE_E_LIBNOTREGISTERED, "Invoke before registration: hr %#lx\n", hr);
    object->Release();
}

std::wstring readValue(const std::wstring& key, const wchar_t* name, bool* exists)
{
    HKEY handle = nullptr;
    *exists = RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS;
    if (!*exists)
        return std::wstring();
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof data[0];
    DWORD type = 0;
    LONG error =
        RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (error != ERROR_SUCCESS)
        return L"(no value)";
    return type == REG_SZ ? std::wstring(data) : L"(not a string)";
}

const wchar_t clsidKey[] = L"CLSID\\{5B0C7E21-3A94-4D6F-9E12-7C48A1D3F260}";

void checkRegistryTable(const std::wstring& modulePath, bool registered, int line)
{
    const std::wstring clsid = L"{5B0C7E21-3A94-4D6F-9E12-7C48A1D3F260}";
    const std::wstring libid = L"{2F6D8A43-91C5-4B7E-A0D2-6E3B9C15F874}";
    const std::wstring classKey = clsidKey;
    const struct
    {
        std::wstring key;
        const wchar_t* name;
        std::wstring value; // empty: the key has no value
    } table[] = {
        {L"Corvex.CorvexCom.1", nullptr, L"CorvexCom Class"},
        {L"Corvex.CorvexCom.1\\CLSID", nullptr, clsid},
        {L"Corvex.CorvexCom", nullptr, L"CorvexCom Class"},
        {L"Corvex.CorvexCom\\CLSID", nullptr, clsid},
        {L"Corvex.CorvexCom\\CurVer", nullptr, L"Corvex.CorvexCom.1"},
        {classKey, nullptr, L"CorvexCom Class"},
        {classKey + L"\\ProgID", nullptr, L"Corvex.CorvexCom.1"},
        {classKey + L"\\VersionIndependentProgID", nullptr, L"Corvex.CorvexCom"},
        {classKey + L"\\Programmable", nullptr, L""},
        {classKey + L"\\InprocServer32", nullptr, modulePath},
        {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {classKey + L"\\TypeLib", nullptr, libid},
        {L"TypeLib\\" + libid + L"\\1.0", nullptr, L"Corvex 1.0 Type Library"},
        {L"Interface\\{C83E1F57-4D20-4A69-B7F1-0D92E4A6835C}", nullptr, L"ICorvexCom"},
    };
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
        bool exists = false;
        const std::wstring value = readValue(table[i].key, table[i].name, &exists);
        if (!registered) {
            okAt(__FILE__, line, !exists, "key %s left behind\n",
                 narrow(table[i].key.c_str()).c_str());
            continue;
        }
        const std::wstring expected = table[i].value.empty() ? L"(no value)" : table[i].value;
        okAt(__FILE__, line, exists && value == expected, "key %s: %s, expected %s\n",
             narrow(table[i].key.c_str()).c_str(), narrow(value.c_str()).c_str(),
             narrow(expected.c_str()).c_str());
    }
    bool exists = false;
    readValue(L"CLSID", nullptr, &exists);
    okAt(__FILE__, line, exists, "HKEY_CLASSES_ROOT\\CLSID removed\n");
}

std::wstring modulePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    wchar_t longPath[MAX_PATH] = {};
    return GetLongPathNameW(path, longPath, MAX_PATH) ? longPath : path;
}

void test_registration()
{
    HRESULT hr = registerServer();
    ok(hr == S_OK, "DllRegisterServer: hr %#lx\n", hr);
    checkRegistryTable(modulePath(), true, __LINE__);

    // A second registration rewrites the class key from scratch.
    HKEY stray = nullptr;
    ok(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(clsidKey) + L"\\Stray").c_str(), 0, nullptr,
                       0, KEY_WRITE, nullptr, &stray, nullptr) == ERROR_SUCCESS,
       "cannot add a stray key\n");
    if (stray)
        RegCloseKey(stray);
    hr = registerServer();
    ok(hr == S_OK, "second DllRegisterServer: hr %#lx\n", hr);
    bool exists = true;
    readValue(std::wstring(clsidKey) + L"\\Stray", nullptr, &exists);
    ok(!exists, "class key not force-removed before it was written again\n");
    checkRegistryTable(modulePath(), true, __LINE__);

    ITypeLib* library = nullptr;
    hr = LoadRegTypeLib(LIBID_CorvexLib, 1, 0, MAKELCID(0x0407, SORT_DEFAULT), &library);
    ok(hr == S_OK, "LoadRegTypeLib for another locale: hr %#lx\n", hr);
    if (library) {
        TLIBATTR* attributes = nullptr;
        library->GetLibAttr(&attributes);
        // The library is registered locale-neutral, so the German lookup above
        // finds it; its syskind is that of the build.
        const SYSKIND expectedKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
        ok(attributes->syskind == expectedKind && attributes->wMajorVerNum == 1 &&
               attributes->wMinorVerNum == 0,
           "library attributes: syskind %d version %u.%u\n", attributes->syskind,
           attributes->wMajorVerNum, attributes->wMinorVerNum);
        library->ReleaseTLibAttr(attributes);
        BSTR help = nullptr;
        library->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
        ok(help && wcscmp(help, L"Corvex 1.0 Type Library") == 0, "library help %s\n",
           narrow(help).c_str());
        SysFreeString(help);
        library->Release();
    }
}

void test_unregistration()
{
    HRESULT hr = unregisterServer();
    ok(hr == S_OK, "DllUnregisterServer: hr %#lx\n", hr);
    checkRegistryTable(modulePath(), false, __LINE__);
    hr = unregisterServer();
    ok(hr == S_OK, "DllUnregisterServer when not registered: hr %#lx\n", hr);
}

void test_dispatch_registered()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    static const struct
    {
        const wchar_t* name;
        DISPID id;
        HRESULT expected;
    } members[] = {
        {L"getCorvexFile", 5, S_OK},
        {L"getCorvexToFile", 6, S_OK},
        {L"quiet", 7, S_OK},
        {L"GETCORVEXFILE", 5, S_OK},
        {L"getCorvex", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
    };
    for (size_t i = 0; i < sizeof members / sizeof members[0]; ++i) {
        OLECHAR name[32];
        wcscpy(name, members[i].name);
        LPOLESTR names[] = {name};
        DISPID id = 0x1234;
        HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        ok(hr == members[i].expected && id == members[i].id, "member %u: hr %#lx, id %ld\n",
           static_cast<unsigned>(i), hr, id);
    }
    OLECHAR methodName[] = L"getCorvexFile";
    LPOLESTR methodNames[] = {methodName};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_IDispatch, methodNames, 1, LOCALE_USER_DEFAULT, &id);
    ok(hr == DISP_E_UNKNOWNINTERFACE, "GetIDsOfNames with a non-null riid: hr %#lx\n", hr);

    ITypeInfo* typeInfo = nullptr;
    hr = object->GetTypeInfo(1, LOCALE_USER_DEFAULT, &typeInfo);
    ok(hr == DISP_E_BADINDEX, "GetTypeInfo(1): hr %#lx\n", hr);
    hr = object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo);
    ok(hr == S_OK && typeInfo, "GetTypeInfo(0): hr %#lx\n", hr);
    if (typeInfo) {
        TYPEATTR* attributes = nullptr;
        typeInfo->GetTypeAttr(&attributes);
        ok(IsEqualGUID(attributes->guid, IID_ICorvexCom) &&
               (attributes->wTypeFlags & TYPEFLAG_FDUAL),
           "type info is not the dual ICorvexCom\n");
        typeInfo->ReleaseTypeAttr(attributes);

        // Parameter names and help strings are part of the published contract.
        static const struct
        {
            DISPID id;
            const wchar_t* names[4];
            const wchar_t* help;
        } contracts[] = {
            {5,
             {L"getCorvexFile", L"m_intputFile", L"m_intputFile2", L"m_outputFile"},
             L"method getCorvexFile"},
            {6,
             {L"getCorvexToFile", L"m_inputFile", L"m_outputFile", nullptr},
             L"method getCorvexToFile"},
            {7, {L"quiet", nullptr, nullptr, nullptr}, L"property quiet"},
        };
        for (const auto& contract : contracts) {
            BSTR names[4] = {};
            UINT count = 0;
            hr = typeInfo->GetNames(contract.id, names, 4, &count);
            ok(hr == S_OK, "GetNames(%ld): hr %#lx\n", contract.id, hr);
            for (UINT n = 0; n < 4 && contract.names[n]; ++n)
                ok(n < count && names[n] && wcscmp(names[n], contract.names[n]) == 0,
                   "member %ld name %u: %s\n", contract.id, n, narrow(names[n]).c_str());
            for (BSTR name : names)
                SysFreeString(name);
            BSTR help = nullptr;
            typeInfo->GetDocumentation(contract.id, nullptr, &help, nullptr, nullptr);
            ok(help && wcscmp(help, contract.help) == 0, "member %ld help: %s\n", contract.id,
               narrow(help).c_str());
            SysFreeString(help);
        }
        typeInfo->Release();
    }

    // Late-bound calls: the quiet property, then a call that returns an error text.
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = 1;
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&argument, &putId, 1, 1};
    hr = object->Invoke(7, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr,
                        nullptr, nullptr);
    ok(hr == S_OK, "Invoke quiet: hr %#lx\n", hr);

    VARIANT arguments[3];
    for (VARIANT& each : arguments)
        VariantInit(&each);
    // Arguments stand in reverse order.
    V_VT(&arguments[0]) = VT_BSTR;
    V_BSTR(&arguments[0]) = SysAllocString(L"-xout.pdf");
    V_VT(&arguments[1]) = VT_BSTR;
    V_BSTR(&arguments[1]) = SysAllocString(L"b.pdf");
    V_VT(&arguments[2]) = VT_BSTR;
    V_BSTR(&arguments[2]) = SysAllocString(L"a.pdf");
    DISPPARAMS call = {arguments, nullptr, 3, 0};
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(5, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call, &result, nullptr,
                        nullptr);
    ok(hr == S_OK && V_VT(&result) == VT_BSTR, "Invoke getCorvexFile: hr %#lx, vt %u\n", hr,
       V_VT(&result));
    if (V_VT(&result) == VT_BSTR)
        ok(wcscmp(V_BSTR(&result),
                  L"Wrong program parameteres in output file, must precede with -o") == 0,
           "Invoke getCorvexFile: %s\n", narrow(V_BSTR(&result)).c_str());
    VariantClear(&result);
    for (VARIANT& each : arguments)
        VariantClear(&each);
    object->Release();
}

// Early-bound calls: arguments to result string.
void test_calls()
{
    ICorvexCom* object = createObject();
    if (!object)
        return;
    object->put_quiet(1);

    const std::wstring missing = work(L"na\u00efve-missing.pdf");
    const std::wstring missingList = work(L"missing-list.txt");
    const std::wstring accented = work(L"caf\u00e9.pdf");
    CopyFileW(corpus(L"gen-pair-tcpdf-b.pdf").c_str(), accented.c_str(), FALSE);
    const struct
    {
        std::wstring first;
        std::wstring second;
        std::wstring output; // relative to the work folder
        std::wstring expected;
    } cases[] = {
        {corpus(L"gen-pair-tcpdf-a.pdf"), corpus(L"gen-pair-tcpdf-b.pdf"), work(L"pair.pdf"), L""},
        {corpus(L"gen-pair-word-a.pdf"), corpus(L"gen-pair-word-b.pdf"),
         L"-o" + work(L"pair-dash-o.pdf"), L""},
        {corpus(L"gen-pair-tcpdf-a.pdf"), accented, work(L"pair-accented.pdf"), L""},
        {corpus(L"gen-pair-tcpdf-a.pdf"), corpus(L"gen-pair-tcpdf-b.pdf"), L"-x" + work(L"x.pdf"),
         L"Wrong program parameteres in output file, must precede with -o"},
        {missingList, L"", work(L"unused.pdf"),
         L"Unable to open file list: '" + missingList + L"'\r\n"},
        {missing, corpus(L"gen-pair-tcpdf-b.pdf"), work(L"unused.pdf"),
         L"Can't open file: '" + missing + L"', err no: 2"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bstr result;
        HRESULT hr = object->getCorvexFile(Bstr(cases[i].first).get(), Bstr(cases[i].second).get(),
                                           Bstr(cases[i].output).get(), result.out());
        ok(hr == S_OK, "case %u: hr %#lx\n", static_cast<unsigned>(i), hr);
        ok(result.get() != nullptr && result.get() != sentinel, "case %u: no result BSTR\n",
           static_cast<unsigned>(i));
        if (result.get() && result.get() != sentinel)
            ok(cases[i].expected == result.get(), "case %u: result '%s'\n",
               static_cast<unsigned>(i), narrow(result.get()).c_str());
    }
    ok(fileStartsWithPdfHeader(work(L"pair.pdf")), "pair.pdf not written\n");
    ok(fileStartsWithPdfHeader(work(L"pair-dash-o.pdf")), "pair-dash-o.pdf not written\n");

    // Null BSTRs are empty strings: the engine is asked to open ''.
    Bstr result;
    HRESULT hr = object->getCorvexFile(nullptr, nullptr, nullptr, result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) > 0,
       "null arguments: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    hr = object->getCorvexToFile(nullptr, nullptr, result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) > 0,
       "null arguments in place: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    hr = object->getCorvexFile(nullptr, nullptr, nullptr, nullptr);
    ok(hr == E_POINTER, "null result pointer: hr %#lx\n", hr);

    // In place: a missing target becomes a copy, then the second file is appended.
    const std::wstring target = work(L"in-place.pdf");
    DeleteFileW(target.c_str());
    hr = object->getCorvexToFile(Bstr(corpus(L"gen-pair-word-a.pdf")).get(), Bstr(target).get(),
                                 result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "in place, new target: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    hr = object->getCorvexToFile(Bstr(corpus(L"gen-pair-word-b.pdf")).get(), Bstr(target).get(),
                                 result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "in place, append: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());

    // A list file through getCorvexFile: its second argument is not used.
    const std::wstring list = work(L"list.txt");
    FILE* file = _wfopen(list.c_str(), L"wb");
    if (file) {
        std::fprintf(file, "%s\r\n%s\r\n", narrow(corpus(L"gen-pair-tcpdf-a.pdf").c_str()).c_str(),
                     narrow(corpus(L"gen-pair-tcpdf-b.pdf").c_str()).c_str());
        std::fclose(file);
    }
    const std::wstring listTarget = work(L"from-list.pdf");
    DeleteFileW(listTarget.c_str());
    hr = object->getCorvexFile(Bstr(list).get(), Bstr(L"ignored.pdf").get(), Bstr(listTarget).get(),
                               result.out());
    ok(hr == S_OK && result.get() && SysStringLen(result.get()) == 0,
       "list file: hr %#lx, result '%s'\n", hr, narrow(result.get()).c_str());
    object->Release();
}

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
        test_unregistration();
        ok(canUnloadNow() == S_OK, "something still held at the end\n");
    }
    FreeLibrary(module);
    CoUninitialize();
    std::printf("conformance: %d tests executed, %d failures\n", successes + failures, failures);
    return failures ? 1 : 0;
}
