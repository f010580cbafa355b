// Registration and IDispatch: what late binding finds before and after
// registration, the registry keys, the type library and its contract, and
// calls through Invoke.
#include "ConformanceSupport.h"

#include <cstdio>

namespace conformance {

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

namespace {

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
            wineok::okAt(__FILE__, line, !exists, "key %s left behind\n",
                 narrow(table[i].key.c_str()).c_str());
            continue;
        }
        const std::wstring expected = table[i].value.empty() ? L"(no value)" : table[i].value;
        wineok::okAt(__FILE__, line, exists && value == expected, "key %s: %s, expected %s\n",
             narrow(table[i].key.c_str()).c_str(), narrow(value.c_str()).c_str(),
             narrow(expected.c_str()).c_str());
    }
    bool exists = false;
    readValue(L"CLSID", nullptr, &exists);
    wineok::okAt(__FILE__, line, exists, "HKEY_CLASSES_ROOT\\CLSID removed\n");
}

std::wstring modulePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    wchar_t longPath[MAX_PATH] = {};
    return GetLongPathNameW(path, longPath, MAX_PATH) ? longPath : path;
}

} // namespace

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

} // namespace conformance
