#include "ConformanceSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace conformance {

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

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int wideLength = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, &result[0], length, nullptr, nullptr);
    return result;
}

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

std::string fileBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return bytes;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, got);
    std::fclose(file);
    return bytes;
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

} // namespace conformance
