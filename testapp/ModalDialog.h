// A small dialog layer over the Win32 dialog manager: a modal dialog from a template, data exchange
// between edit controls and string fields, and a message map that routes button clicks and
// window messages to member functions. Just what TestCorvexCom needs, nothing more.
#ifndef CORVEX_TESTAPP_MODALDIALOG_H
#define CORVEX_TESTAPP_MODALDIALOG_H

#include <windows.h>

#include <cstddef>
#include <string>

// Moves text between the controls of a dialog and the fields of its object, one direction per
// exchange: from the controls when saving, to the controls otherwise. The text is UTF-16, as the
// controls hold it, so any file name a user types or picks survives.
class DataExchange
{
public:
    DataExchange(HWND dialog, bool saveAndValidate);
    bool saving() const { return m_saveAndValidate; }
    void text(int controlId, std::wstring& field);

private:
    HWND m_dialog;
    bool m_saveAndValidate;
};

// The text of any window, read without a fixed-size buffer.
std::wstring windowText(HWND window);

class ModalDialog
{
public:
    ModalDialog(HINSTANCE instance, int templateId);
    virtual ~ModalDialog();
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // Runs the dialog until it ends; gives the value passed to endDialog, or -1 when the dialog
    // could not be created.
    INT_PTR doModal(HWND owner);

    HWND handle() const { return m_window; }
    HINSTANCE instance() const { return m_instance; }

    // Runs doDataExchange: from the controls to the fields when saveAndValidate is true.
    bool updateData(bool saveAndValidate);

protected:
    // Default: fields to controls; true lets the dialog manager set the focus.
    virtual bool onInitDialog();
    virtual void doDataExchange(DataExchange& exchange);
    // Enter and Escape: OK takes the fields from the controls first.
    virtual void onOK();
    virtual void onCancel();
    // The message map of a derived dialog. True when the message was handled, with result set;
    // false sends it on to the dialog manager's default handling.
    virtual bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    void endDialog(INT_PTR result);

private:
    static INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_instance;
    int m_templateId;
    HWND m_window = nullptr;
};

// One line of a message map. A line with a control id handles that button's click; a line without
// one (controlId 0) handles the window message through messageHandler.
template <class Dialog> struct MessageMapEntry
{
    UINT message;
    int controlId;
    void (Dialog::*clickHandler)();
    bool (Dialog::*messageHandler)(WPARAM wParam, LPARAM lParam, INT_PTR& result);
};

template <class Dialog, size_t Size>
bool dispatchMessageMap(Dialog& dialog, const MessageMapEntry<Dialog> (&map)[Size], UINT message,
                        WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    for (const MessageMapEntry<Dialog>& entry : map) {
        if (entry.message != message) {
            continue;
        }
        if (message == WM_COMMAND) {
            if (LOWORD(wParam) == entry.controlId && HIWORD(wParam) == BN_CLICKED) {
                (dialog.*entry.clickHandler)();
                result = 0;
                return true;
            }
            continue;
        }
        return (dialog.*entry.messageHandler)(wParam, lParam, result);
    }
    return false;
}

#endif
