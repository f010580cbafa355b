// The two dialogs of TestCorvexCom: the main dialog with its two path fields and the test button,
// and the about box reached from the system menu.
#ifndef CORVEX_TESTAPP_TESTCORVEXCOMDLG_H
#define CORVEX_TESTAPP_TESTCORVEXCOMDLG_H

#include "ModalDialog.h"

#include <string>

class AboutDialog : public ModalDialog
{
public:
    explicit AboutDialog(HINSTANCE instance);
};

class TestDialog : public ModalDialog
{
public:
    explicit TestDialog(HINSTANCE instance);

    const std::wstring& filePath() const { return m_filePath; }
    const std::wstring& secondFilePath() const { return m_secondFilePath; }

protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& exchange) override;
    bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void onTest();
    void onBrowseFile();
    void onBrowseSecondFile();
    bool onSysCommand(WPARAM wParam, LPARAM lParam, INT_PTR& result);
    bool onPaint(WPARAM wParam, LPARAM lParam, INT_PTR& result);
    bool onQueryDragIcon(WPARAM wParam, LPARAM lParam, INT_PTR& result);

    // Lets the user pick an existing file; true with its path, false when cancelled.
    bool chooseFile(std::wstring& path);
    // text is UTF-8 (formatted by TextFormat).
    void showMessage(const std::string& text);

    static const MessageMapEntry<TestDialog> messageMap[6];

    std::wstring m_filePath;
    std::wstring m_secondFilePath;
    HICON m_icon;
};

#endif
