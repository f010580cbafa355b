/*
 * Implements the COM object around a JobRunner, either standing alone or aggregated into an outer
 * object. Reference counting and interface lookup on the public interface go to the controlling
 * unknown, which is the outer object if there is one and otherwise the member m_inner, which holds
 * the real count. Scripting calls pass through the type information from TypeInfoCache and arrive
 * at the same methods as direct calls. Those methods convert their strings, run the job and return
 * its message through finishCall.
 */
#include "CorvexCom.h"

#include <cstdio>
#include <new>

#include "BstrConversion.h"
#include "CorvexModule.h"
#include "TypeInfoCache.h"

namespace {

// The result of a call whose failure escaped the core: in practice memory
// running out while the arguments were converted.
const char unexpectedExceptionMessage[] = "Unexpected exception";

} // namespace

// Builds the object and asks its inner unknown for riid. The caller has to pass a valid object
// pointer, as ClassFactory::CreateInstance checks.
HRESULT CorvexCom::create(IUnknown* outer, REFIID riid, void** object)
{
    *object = nullptr;
    CorvexCom* instance = nullptr;
    try {
        instance = new CorvexCom(outer);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = instance->m_inner.QueryInterface(riid, object);
    // Gives back the reference held since construction: after a successful query the caller's
    // remains, and after a failed one the object is deleted here.
    instance->m_inner.Release();
    return hr;
}

// The outer pointer is kept without an AddRef, as COM aggregation requires: the outer object owns
// this one, and a counted reference back would keep both alive for ever.
CorvexCom::CorvexCom(IUnknown* outer)
    : m_inner(this), m_controllingUnknown(outer ? outer : &m_inner)
{
    // Paired with the unlock in the destructor, so the module stays loaded as long as the object
    // exists.
    CorvexModule::lock();
}

CorvexCom::~CorvexCom()
{
    CorvexModule::unlock();
}

CorvexCom::Inner::Inner(CorvexCom* owner) : m_owner(owner) {}

HRESULT STDMETHODCALLTYPE CorvexCom::Inner::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Standing alone, m_controllingUnknown points to this very Inner; another value means that
    // there is an outer object.
    const bool aggregated = m_owner->m_controllingUnknown != this;
    if (IsEqualIID(riid, IID_IUnknown) && aggregated) {
        // The outer object asks for the inner identity it holds.
        *object = static_cast<IUnknown*>(this);
    } else if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
               IsEqualIID(riid, IID_ICorvexCom)) {
        *object = static_cast<ICorvexCom*>(m_owner);
    } else {
        return E_NOINTERFACE;
    }
    // Called through the pointer handed out, so the right count goes up: the inner one for the
    // inner IUnknown, and the controlling unknown's for ICorvexCom and IDispatch.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CorvexCom::Inner::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_ref));
}

ULONG STDMETHODCALLTYPE CorvexCom::Inner::Release()
{
    // m_inner is a member of its owner, so the delete destroys this Inner as well; the count to
    // return is therefore kept in a local.
    const LONG ref = InterlockedDecrement(&m_ref);
    if (ref == 0)
        delete m_owner;
    return static_cast<ULONG>(ref);
}

// Like AddRef and Release below, passes the call on, so that in an aggregate the client sees the
// outer object's identity and interfaces.
HRESULT STDMETHODCALLTYPE CorvexCom::QueryInterface(REFIID riid, void** object)
{
    return m_controllingUnknown->QueryInterface(riid, object);
}

ULONG STDMETHODCALLTYPE CorvexCom::AddRef()
{
    return m_controllingUnknown->AddRef();
}

ULONG STDMETHODCALLTYPE CorvexCom::Release()
{
    return m_controllingUnknown->Release();
}

HRESULT STDMETHODCALLTYPE CorvexCom::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CorvexCom::GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo)
{
    if (!typeInfo)
        return E_POINTER;
    *typeInfo = nullptr;
    // Index 0 is the only one, in keeping with the count of 1 from GetTypeInfoCount.
    if (index != 0)
        return DISP_E_BADINDEX;
    return TypeInfoCache::get(locale, typeInfo);
}

HRESULT STDMETHODCALLTYPE CorvexCom::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount,
                                                   LCID locale, DISPID* dispIds)
{
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    HRESULT hr = TypeInfoCache::get(locale, &typeInfo);
    if (FAILED(hr))
        return hr;
    hr = typeInfo->GetIDsOfNames(names, nameCount, dispIds);
    // Gives back the reference from TypeInfoCache::get, whether or not the names were found.
    typeInfo->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CorvexCom::Invoke(DISPID dispId, REFIID riid, LCID locale, WORD flags,
                                            DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO* exception, UINT* argumentError)
{
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    HRESULT hr = TypeInfoCache::get(locale, &typeInfo);
    if (FAILED(hr))
        return hr;
    // The type information calls through the vtable of the interface it describes, so it must be
    // given the ICorvexCom pointer and not just any base of this object.
    hr = typeInfo->Invoke(static_cast<ICorvexCom*>(this), dispId, flags, params, result, exception,
                          argumentError);
    typeInfo->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CorvexCom::getCorvexFile(BSTR m_intputFile, BSTR m_intputFile2,
                                                   BSTR m_outputFile, BSTR* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    // No C++ exception may cross the COM boundary. One caught here becomes a message in *pVal, so
    // the client sees a result string and not a failed HRESULT.
    try {
        const std::string first = BstrConversion::toUtf8(m_intputFile);
        const std::string second = BstrConversion::toUtf8(m_intputFile2);
        const std::string output = BstrConversion::toUtf8(m_outputFile);
        const std::string result = m_runner.getCorvexFile(first, second, output);
        return finishCall(result.data(), result.size(), pVal);
    } catch (...) {
        return finishCall(unexpectedExceptionMessage, sizeof unexpectedExceptionMessage - 1, pVal);
    }
}

HRESULT STDMETHODCALLTYPE CorvexCom::getCorvexToFile(BSTR m_inputFile, BSTR m_outputFile,
                                                     BSTR* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    // Reports failures as getCorvexFile does: by the text in *pVal.
    try {
        const std::string input = BstrConversion::toUtf8(m_inputFile);
        const std::string output = BstrConversion::toUtf8(m_outputFile);
        const std::string result = m_runner.getCorvexToFile(input, output);
        return finishCall(result.data(), result.size(), pVal);
    } catch (...) {
        return finishCall(unexpectedExceptionMessage, sizeof unexpectedExceptionMessage - 1, pVal);
    }
}

HRESULT STDMETHODCALLTYPE CorvexCom::put_quiet(LONG newVal)
{
    // Any value but 0 means quiet, including the -1 that scripts pass for True. The setting stays
    // with this object's runner for its later calls.
    m_runner.setQuiet(newVal != 0);
    return S_OK;
}

// Ends both merge calls: flushes the output, then hands the client a new BSTR. E_OUTOFMEMORY means
// that *pVal is null; an empty result still gives a BSTR.
HRESULT CorvexCom::finishCall(const char* result, size_t length, BSTR* pVal)
{
    // The engine prints through the C library's buffered stdout, which the
    // client shares; flush so its text reaches the client before the result.
    fflush(stdout);
    *pVal = BstrConversion::fromUtf8(result, length);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}
