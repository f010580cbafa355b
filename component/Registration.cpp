#include "Registration.h"

#include <string>

#include "CorvexModule.h"
#include "Corvex_h.h"

namespace {

// Placeholders in the table, replaced before any key is touched.
const wchar_t clsidPlaceholder[] = L"%CLSID%";
const wchar_t libidPlaceholder[] = L"%LIBID%";
const wchar_t modulePlaceholder[] = L"%MODULE%";

// One value under HKEY_CLASSES_ROOT. A null name is the key's default value;
// a null data makes an empty key.
struct RegistryValue
{
    const wchar_t* key;
    const wchar_t* name;
    const wchar_t* data;
};

const RegistryValue registryValues[] = {
    {L"Corvex.CorvexCom.1", nullptr, L"CorvexCom Class"},
    {L"Corvex.CorvexCom.1\\CLSID", nullptr, clsidPlaceholder},
    {L"Corvex.CorvexCom", nullptr, L"CorvexCom Class"},
    {L"Corvex.CorvexCom\\CLSID", nullptr, clsidPlaceholder},
    {L"Corvex.CorvexCom\\CurVer", nullptr, L"Corvex.CorvexCom.1"},
    {L"CLSID\\%CLSID%", nullptr, L"CorvexCom Class"},
    {L"CLSID\\%CLSID%\\ProgID", nullptr, L"Corvex.CorvexCom.1"},
    {L"CLSID\\%CLSID%\\VersionIndependentProgID", nullptr, L"Corvex.CorvexCom"},
    {L"CLSID\\%CLSID%\\Programmable", nullptr, nullptr},
    {L"CLSID\\%CLSID%\\InprocServer32", nullptr, modulePlaceholder},
    {L"CLSID\\%CLSID%\\InprocServer32", L"ThreadingModel", L"Apartment"},
    {L"CLSID\\%CLSID%\\TypeLib", nullptr, libidPlaceholder},
};

// Removed with everything below them on unregistration. The class key is also
// removed before it is written, so nothing of an earlier registration stays.
// HKEY_CLASSES_ROOT\CLSID itself is never removed.
//
// On 64-bit Windows the 32-bit and the 64-bit DLL each register the class key
// in their own registry view, while the ProgID keys are one set shared by both
// views: those stay while the class is still registered in the other view.
const wchar_t* const classKey = L"CLSID\\%CLSID%";
const wchar_t* const progIdKeys[] = {
    L"Corvex.CorvexCom.1",
    L"Corvex.CorvexCom",
};

const wchar_t typeLibraryExtension[] = L".tlb";
const DWORD longestPath = 32768;

std::wstring guidText(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(sizeof text / sizeof text[0]));
    return text;
}

// The DLL's full path in its long form; empty when the system cannot say.
std::wstring modulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(CorvexModule::instance(), &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= longestPath)
            return std::wstring();
        path.resize(path.size() * 2);
    }
    const DWORD longLength = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (longLength == 0)
        return path;
    std::wstring longPath(longLength, L'\0');
    const DWORD written = GetLongPathNameW(path.c_str(), &longPath[0], longLength);
    if (written == 0 || written >= longLength)
        return path;
    longPath.resize(written);
    return longPath;
}

void replaceAll(std::wstring& text, const wchar_t* placeholder, const std::wstring& value)
{
    const std::wstring::size_type placeholderLength = wcslen(placeholder);
    for (std::wstring::size_type at = text.find(placeholder); at != std::wstring::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholderLength, value);
}

// Registry strings with the placeholders filled in.
class Substitution
{
public:
    explicit Substitution(const std::wstring& module)
        : m_clsid(guidText(CLSID_CorvexCom)), m_libid(guidText(LIBID_CorvexLib)), m_module(module)
    {
    }

    std::wstring operator()(const wchar_t* text) const
    {
        std::wstring result = text;
        replaceAll(result, clsidPlaceholder, m_clsid);
        replaceAll(result, libidPlaceholder, m_libid);
        replaceAll(result, modulePlaceholder, m_module);
        return result;
    }

private:
    std::wstring m_clsid;
    std::wstring m_libid;
    std::wstring m_module;
};

LONG removeKey(const std::wstring& key)
{
    return RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
}

// True when the class key exists in the other registry view: the one of the
// DLL of the other width. Where there is no other view (32-bit Windows) the
// flag is ignored and the DLL's own view is asked.
bool registeredInOtherView(const std::wstring& key)
{
    const REGSAM otherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | otherView, &handle) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

HRESULT writeValue(const Substitution& substitute, const RegistryValue& value)
{
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, substitute(value.key).c_str(), 0, nullptr, 0,
                                 KEY_WRITE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    if (value.data) {
        const std::wstring data = substitute(value.data);
        error =
            RegSetValueExW(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    return HRESULT_FROM_WIN32(error);
}

// Loads the type library from the DLL's own TYPELIB resource, or else from a
// .tlb file beside it; *loadedFrom is the path that worked.
HRESULT loadTypeLibrary(const std::wstring& module, ITypeLib** library, std::wstring* loadedFrom)
{
    *library = nullptr;
    HRESULT hr = LoadTypeLibEx(module.c_str(), REGKIND_NONE, library);
    if (SUCCEEDED(hr)) {
        *loadedFrom = module;
        return hr;
    }
    std::wstring besideModule = module;
    const std::wstring::size_type name = besideModule.find_last_of(L"\\/:");
    const std::wstring::size_type dot = besideModule.find_last_of(L'.');
    if (dot != std::wstring::npos && (name == std::wstring::npos || dot > name))
        besideModule.erase(dot);
    besideModule += typeLibraryExtension;
    if (SUCCEEDED(LoadTypeLibEx(besideModule.c_str(), REGKIND_NONE, library))) {
        *loadedFrom = besideModule;
        return S_OK;
    }
    return hr;
}

HRESULT registerTypeLibrary(const std::wstring& module)
{
    ITypeLib* library = nullptr;
    std::wstring path;
    HRESULT hr = loadTypeLibrary(module, &library, &path);
    if (FAILED(hr))
        return hr;
    // The help folder is the library's folder, with its trailing separator.
    const std::wstring::size_type separator = path.find_last_of(L"\\/:");
    std::wstring helpFolder =
        separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    hr = RegisterTypeLib(library, &path[0], helpFolder.empty() ? nullptr : &helpFolder[0]);
    library->Release();
    return hr;
}

// UnRegisterTypeLib is looked up at run time, as old oleaut32 releases lack it.
typedef HRESULT(WINAPI* UnRegisterTypeLibFunction)(REFGUID, WORD, WORD, LCID, SYSKIND);

void unregisterTypeLibrary(const std::wstring& module)
{
    ITypeLib* library = nullptr;
    std::wstring path;
    if (FAILED(loadTypeLibrary(module, &library, &path)))
        return;
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        HMODULE automation = GetModuleHandleW(L"oleaut32.dll");
        FARPROC entry = automation ? GetProcAddress(automation, "UnRegisterTypeLib") : nullptr;
        if (entry) {
            UnRegisterTypeLibFunction unregister =
                reinterpret_cast<UnRegisterTypeLibFunction>(reinterpret_cast<void*>(entry));
            unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                       attributes->lcid, attributes->syskind);
        }
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
}

} // namespace

namespace Registration {

HRESULT registerServer()
{
    try {
        const std::wstring module = modulePath();
        if (module.empty())
            return E_FAIL;
        const Substitution substitute(module);
        removeKey(substitute(classKey));
        for (const RegistryValue& value : registryValues) {
            const HRESULT hr = writeValue(substitute, value);
            if (FAILED(hr))
                return hr;
        }
        return registerTypeLibrary(module);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT unregisterServer()
{
    try {
        const std::wstring module = modulePath();
        const Substitution substitute(module);
        removeKey(substitute(classKey));
        if (!registeredInOtherView(substitute(classKey))) {
            for (const wchar_t* key : progIdKeys)
                removeKey(substitute(key));
        }
        if (!module.empty())
            unregisterTypeLibrary(module);
    } catch (...) {
        // Unregistration reports success whatever happened.
    }
    return S_OK;
}

} // namespace Registration
