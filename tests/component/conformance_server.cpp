// The server object: exports and resources, the class factory, the unload
// rules, instances and their interfaces, aggregation.
#include "ConformanceSupport.h"

#include <cstring>

namespace conformance {

// Looks up each entry point by name and by ordinal and needs both to lead to the same address, so
// a function moved to another ordinal fails even though both lookups succeed. The last two checks
// cover what must be absent.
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
    // On 32-bit x86 the stdcall form of this name ends in @12, for three arguments of four bytes
    // each.
    ok(GetProcAddress(module, "_DllGetClassObject@12") == nullptr, "decorated name exported\n");
}

// The resources that registration and the version tools read.
void test_resources()
{
    wchar_t name[32] = {};
    ok(LoadStringW(module, 100, name, 32) > 0 && wcscmp(name, L"Corvex") == 0, "string 100: '%s'\n",
       narrow(name).c_str());
    // The sublanguage sits above the ten bits of the primary language: British is 2 * 1024 + 9 =
    // 2057 and American 1 * 1024 + 9 = 1033, the numbers in the messages below.
    const WORD british = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
    const WORD american = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    ok(FindResourceExW(module, L"TYPELIB", MAKEINTRESOURCEW(1), british) != nullptr,
       "no TYPELIB 1 in language 2057\n");

    // RT_VERSION changes its character type with the UNICODE setting, so the number is written out
    // in the wide form that this W function takes in either build.
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(16) /* RT_VERSION */,
                                  MAKEINTRESOURCEW(1), american);
    ok(found != nullptr, "no version resource 1 in language 1033\n");
    if (!found)
        return;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    const VS_FIXEDFILEINFO* fixed = nullptr;
    // The fixed block is found by its signature, in steps of four bytes because version data is
    // aligned so. The bound keeps a whole structure inside the resource, and null data leaves
    // fixed null for the check below.
    for (DWORD at = 0; data && at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        const VS_FIXEDFILEINFO* candidate = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + at);
        if (candidate->dwSignature == VS_FFI_SIGNATURE) {
            fixed = candidate;
            break;
        }
    }
    // Each DWORD holds two version parts, high word first: 0x00010000 is 1.0 and 0x00010003 is
    // 1.3, together 1.0.1.3.
    ok(fixed && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00010003 &&
           fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00010003,
       "file or product version is not 1.0.1.3\n");
    // The string values are UTF-16 inside the resource.
    static const wchar_t* const texts[] = {L"Corvex Module", L"Corvex.DLL"};
    for (const wchar_t* text : texts) {
        // The terminator is left out, so "Corvex.DLL" is searched for as 10 * 2 = 20 bytes and
        // would also match the start of a longer text.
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

    // Starting from the sentinel instead of null shows that the failing call itself cleared the
    // out-pointer.
    void* object = sentinel;
    hr = getClassObject(IID_ICorvexCom, IID_IClassFactory, &object);
    ok(hr == CLASS_E_CLASSNOTAVAILABLE, "foreign CLSID: hr %#lx\n", hr);
    ok(object == nullptr, "foreign CLSID: out-pointer %p\n", object);

    object = sentinel;
    hr = getClassObject(CLSID_CorvexCom, IID_IDispatch, &object);
    ok(hr == E_NOINTERFACE, "factory as IDispatch: hr %#lx\n", hr);
    ok(object == nullptr, "factory as IDispatch: out-pointer %p\n", object);

    // Both references are held at once, so equal pointers mean one shared factory and not memory
    // reused after a release.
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

// A factory reference, a server lock and a living instance must each be enough to keep the server
// loaded, so each is tested alone. The test has to start with nothing held: a reference leaked
// earlier shows up in its first check.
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
    // The factory is released before the check, so that the lock alone is left to keep the server
    // loaded.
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

// With an outer object only IUnknown may be requested, so the first two rows are refused although
// the class supports both interfaces. The other two ask a plain instance for interfaces it lacks.
// Each refusal must also clear the out-pointer.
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
    // The factory goes first, since its own reference would give S_FALSE and hide whether a
    // refused instance was left behind.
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
            // One reference from creation and one from this query make 2; the Release below brings
            // the count back to 1 for the next row.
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
    // A refused query that had kept a reference would make this return more than 0.
    ok(object->Release() == 0, "last Release did not free\n");
}

namespace {

// An outer object that aggregates CorvexCom and exposes its interfaces as its
// own, counting the references it receives.
class Outer : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // Answering IUnknown here makes this object the identity of the whole aggregate; requests
        // for other interfaces go on to the inner object.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++ref); }
    // Nothing is deleted at zero, because the test keeps this object on the stack and reads the
    // count directly.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--ref); }

    LONG ref = 1;
    IUnknown* inner = nullptr;
};

} // namespace

// Follows the two lifetimes in an aggregate. The outer count starts at 1, rises to 2 with the dual
// interface and to 3 while identity is held, then returns to 1. The inner object lives on until
// its own IUnknown is released.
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
    // An inner object holding a counted reference to its outer would form a cycle that keeps both
    // alive, so creation must leave the count at 1.
    ok(outer.ref == 1, "creation touched the outer count: %ld\n", outer.ref);

    ICorvexCom* dual = nullptr;
    hr = outer.inner->QueryInterface(IID_ICorvexCom, reinterpret_cast<void**>(&dual));
    ok(hr == S_OK, "inner QueryInterface: hr %#lx\n", hr);
    ok(outer.ref == 2, "interface reference not delegated to the outer: %ld\n", outer.ref);
    if (dual) {
        IUnknown* identity = nullptr;
        // The dual interface must pass this query to Outer::QueryInterface, which returns its own
        // address; an answer from the inner object would give the aggregate two identities.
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

} // namespace conformance
