#include "TestCorvexComDlg.h"

#include "ComErrorText.h"
#include "IconPlacement.h"
#include "TestMessages.h"
#include "TextFormat.h"
#include "Utf8Paths.h"
#include "resource.h"

#include "Corvex_h.h"

#include <commdlg.h>
#include <objbase.h>
#include <oleauto.h>

#include <cwchar>
#include <vector>

namespace {

// Sizes of the Open File dialog's name buffers, terminator included. A longer choice makes the
// dialog fail rather than overflow, and is then treated like a cancel.
constexpr DWORD kFileNameBufferSize = 255;
constexpr DWORD kFileTitleBufferSize = 255;

// Open File flags: hide read-only, leave the current directory alone (the output path is relative
// to it), file must exist, Explorer style, long names.
constexpr DWORD kOpenFileFlags =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
static_assert(kOpenFileFlags == 0x28100C, "Open File flags");

// The component may be served in-process or by a local server; either will do.
constexpr DWORD kCreationContexts =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// COM on this thread for the length of one test press.
class ComApartment
{
public:
    ComApartment() : m_result(CoInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_result;
};

// Owns one interface reference.
template <class Interface> class ComReference
{
public:
    ComReference() = default;
    ~ComReference()
    {
        if (m_pointer != nullptr) {
            m_pointer->Release();
        }
    }
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    Interface* operator->() const { return m_pointer; }
    void** out() { return reinterpret_cast<void**>(&m_pointer); }

private:
    Interface* m_pointer = nullptr;
};

// Owns one BSTR. The fields are UTF-16 already: they are passed on as they are.
class BString
{
public:
    BString() = default;
    explicit BString(const std::wstring& text)
        : m_string(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~BString() { SysFreeString(m_string); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR get() const { return m_string; }
    BSTR* out() { return &m_string; }

    // The text in UTF-8, for formatting; a null BSTR gives empty text.
    std::string utf8() const { return Utf8Paths::fromWide(m_string, SysStringLen(m_string)); }

private:
    BSTR m_string = nullptr;
};

// A string resource of any length; empty when it is missing.
std::wstring loadString(HINSTANCE instance, UINT id)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const int copied =
            LoadStringW(instance, id, buffer.data(), static_cast<int>(buffer.size()));
        // A text that fills the buffer may have been cut: try again with more room.
        if (copied < static_cast<int>(buffer.size()) - 1) {
            return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

AboutDialog::AboutDialog(HINSTANCE instance) : ModalDialog(instance, IDD_ABOUTBOX) {}

const MessageMapEntry<TestDialog> TestDialog::messageMap[6] = {
    {WM_COMMAND, IDC_TEST, &TestDialog::onTest, nullptr},
    {WM_COMMAND, IDC_BROWSE_FILE, &TestDialog::onBrowseFile, nullptr},
    {WM_COMMAND, IDC_BROWSE_SECOND_FILE, &TestDialog::onBrowseSecondFile, nullptr},
    {WM_SYSCOMMAND, 0, nullptr, &TestDialog::onSysCommand},
    {WM_PAINT, 0, nullptr, &TestDialog::onPaint},
    {WM_QUERYDRAGICON, 0, nullptr, &TestDialog::onQueryDragIcon},
};

TestDialog::TestDialog(HINSTANCE instance)
    : ModalDialog(instance, IDD_TESTCORVEXCOM_DIALOG), m_filePath(kDefaultInputFile),
      m_secondFilePath(kDefaultInputFile),
      m_icon(LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

bool TestDialog::onInitDialog()
{
    ModalDialog::onInitDialog();

    // The About entry goes at the end of the system menu, after a separator.
    HMENU systemMenu = GetSystemMenu(handle(), FALSE);
    const std::wstring aboutMenuText = loadString(instance(), IDS_ABOUTBOX);
    if (systemMenu != nullptr && !aboutMenuText.empty()) {
        AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutMenuText.c_str());
    }

    SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    return true;
}

void TestDialog::doDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_FILE, m_filePath);
    exchange.text(IDC_SECOND_FILE, m_secondFilePath);
}

bool TestDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    return dispatchMessageMap(*this, messageMap, message, wParam, lParam, result);
}

void TestDialog::showMessage(const std::string& text)
{
    std::wstring wide;
    Utf8Paths::toWide(text, wide);
    MessageBoxW(handle(), wide.c_str(), kApplicationTitle, MB_OK);
}

void TestDialog::onTest()
{
    updateData(true);

    ComApartment apartment;
    CLSID classId;
    HRESULT result = CLSIDFromString(kCorvexComClsid, &classId);
    ComReference<ICorvexCom> corvex;
    if (SUCCEEDED(result)) {
        result =
            CoCreateInstance(classId, nullptr, kCreationContexts, IID_ICorvexCom, corvex.out());
    }
    if (FAILED(result)) {
        showMessage(comErrorText(result));
        return;
    }

    // The second path is only shown: the component appends the first file alone.
    BString input(m_filePath);
    BString output(kOutputFile);
    BString appendResult;
    result = corvex->getCorvexToFile(input.get(), output.get(), appendResult.out());
    if (FAILED(result)) {
        showMessage(comErrorText(result));
        return;
    }
    showMessage(formatText(kAppendMessageFormat, Utf8Paths::fromWide(m_filePath).c_str(),
                           Utf8Paths::fromWide(m_secondFilePath).c_str(),
                           Utf8Paths::fromWide(kOutputFile).c_str(), appendResult.utf8().c_str()));
}

bool TestDialog::chooseFile(std::wstring& path)
{
    wchar_t fileName[kFileNameBufferSize] = {};
    wchar_t fileTitle[kFileTitleBufferSize] = {};
    OPENFILENAMEW settings = {};
    settings.lStructSize = sizeof(settings);
    settings.hwndOwner = nullptr;
    settings.lpstrFilter = kOpenFileFilter;
    settings.nFilterIndex = 1;
    settings.lpstrFile = fileName;
    settings.nMaxFile = kFileNameBufferSize;
    settings.lpstrFileTitle = fileTitle;
    settings.nMaxFileTitle = kFileTitleBufferSize;
    settings.lpstrTitle = kOpenFileTitle;
    settings.lpstrDefExt = kOpenFileDefaultExtension;
    settings.Flags = kOpenFileFlags;
    if (!GetOpenFileNameW(&settings) || fileName[0] == L'\0') {
        return false;
    }
    path.assign(fileName, wcsnlen(fileName, kFileNameBufferSize));
    return true;
}

void TestDialog::onBrowseFile()
{
    updateData(true);
    if (chooseFile(m_filePath)) {
        updateData(false);
    }
}

void TestDialog::onBrowseSecondFile()
{
    updateData(true);
    if (chooseFile(m_secondFilePath)) {
        updateData(false);
    }
}

bool TestDialog::onSysCommand(WPARAM wParam, LPARAM, INT_PTR& result)
{
    // The low four bits of a system command are the system's own; only the rest names it.
    if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDialog about(instance());
        about.doModal(handle());
        result = 0;
        return true;
    }
    return false;
}

bool TestDialog::onPaint(WPARAM, LPARAM, INT_PTR& result)
{
    if (!IsIconic(handle())) {
        return false;
    }
    PAINTSTRUCT paint;
    HDC context = BeginPaint(handle(), &paint);
    SendMessageW(handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client;
    GetClientRect(handle(), &client);
    const IconOrigin origin =
        centredIconOrigin(client.right - client.left, client.bottom - client.top,
                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(context, origin.x, origin.y, m_icon);
    EndPaint(handle(), &paint);
    result = 0;
    return true;
}

bool TestDialog::onQueryDragIcon(WPARAM, LPARAM, INT_PTR& result)
{
    result = reinterpret_cast<INT_PTR>(m_icon);
    return true;
}
