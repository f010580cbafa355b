// CorvexCom: the automation object. It converts its BSTR arguments, runs the
// work through the engine's JobRunner and hands back the result text as a new BSTR;
// every member returns S_OK and carries failure in that text. IDispatch is
// delegated to the type information of the registered type library.
//
// The object can be aggregated: its own identity and reference count live in a
// non-delegating IUnknown (Inner), while the IUnknown methods of ICorvexCom
// forward to the controlling unknown, which is the outer object when there is
// one and Inner otherwise.
#ifndef CORVEX_COMPONENT_CORVEXCOM_H
#define CORVEX_COMPONENT_CORVEXCOM_H

#include "Corvex_h.h"
#include "job/JobRunner.h"

class CorvexCom final : public ICorvexCom
{
public:
    // *object receives the interface riid of a new instance (of its
    // non-delegating IUnknown when outer is given; the factory sees to it that
    // riid is then IID_IUnknown).
    static HRESULT create(IUnknown* outer, REFIID riid, void** object);

    // IUnknown, forwarded to the controlling unknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, from the type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount,
                                            LCID locale, DISPID* dispIds) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispId, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    // ICorvexCom.
    HRESULT STDMETHODCALLTYPE getCorvexFile(BSTR m_intputFile, BSTR m_intputFile2,
                                            BSTR m_outputFile, BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE getCorvexToFile(BSTR m_inputFile, BSTR m_outputFile,
                                              BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_quiet(LONG newVal) override;

private:
    class Inner final : public IUnknown
    {
    public:
        explicit Inner(CorvexCom* owner);
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

    private:
        CorvexCom* m_owner;
        LONG m_ref = 1;
    };

    explicit CorvexCom(IUnknown* outer);
    ~CorvexCom();
    CorvexCom(const CorvexCom&) = delete;
    CorvexCom& operator=(const CorvexCom&) = delete;

    // Converts the result text into *pVal; the one place where a call ends.
    static HRESULT finishCall(const char* result, size_t length, BSTR* pVal);

    Inner m_inner;
    IUnknown* m_controllingUnknown;
    JobRunner m_runner;
};

#endif
