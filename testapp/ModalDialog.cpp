#include "ModalDialog.h"

#include <vector>

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return std::wstring();
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

DataExchange::DataExchange(HWND dialog, bool saveAndValidate)
    : m_dialog(dialog), m_saveAndValidate(saveAndValidate)
{
}

void DataExchange::text(int controlId, std::wstring& field)
{
    HWND control = GetDlgItem(m_dialog, controlId);
    if (control == nullptr) {
        return;
    }
    if (m_saveAndValidate) {
        field = windowText(control);
    } else {
        SetWindowTextW(control, field.c_str());
    }
}

ModalDialog::ModalDialog(HINSTANCE instance, int templateId)
    : m_instance(instance), m_templateId(templateId)
{
}

ModalDialog::~ModalDialog() = default;

INT_PTR ModalDialog::doModal(HWND owner)
{
    return DialogBoxParamW(m_instance, MAKEINTRESOURCEW(m_templateId), owner, dialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

bool ModalDialog::updateData(bool saveAndValidate)
{
    if (m_window == nullptr) {
        return false;
    }
    DataExchange exchange(m_window, saveAndValidate);
    doDataExchange(exchange);
    return true;
}

bool ModalDialog::onInitDialog()
{
    updateData(false);
    return true;
}

void ModalDialog::doDataExchange(DataExchange&) {}

void ModalDialog::onOK()
{
    updateData(true);
    endDialog(IDOK);
}

void ModalDialog::onCancel()
{
    endDialog(IDCANCEL);
}

bool ModalDialog::onMessage(UINT, WPARAM, LPARAM, INT_PTR&)
{
    return false;
}

void ModalDialog::endDialog(INT_PTR result)
{
    EndDialog(m_window, result);
}

INT_PTR CALLBACK ModalDialog::dialogProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    ModalDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<ModalDialog*>(lParam);
        dialog->m_window = window;
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    // Messages that arrive before WM_INITDIALOG (the font, the frame) need no handling of ours.
    if (dialog == nullptr) {
        return FALSE;
    }
    const INT_PTR handled = dialog->handleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        dialog->m_window = nullptr;
    }
    return handled;
}

INT_PTR ModalDialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        return onInitDialog() ? TRUE : FALSE;
    }
    INT_PTR result = 0;
    if (onMessage(message, wParam, lParam, result)) {
        // A few messages return their value straight from the dialog procedure, every other one
        // through the dialog's message result. Not every dialog manager agrees on which, so those
        // few get both.
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result);
        if (message == WM_QUERYDRAGICON || message == WM_CTLCOLORDLG ||
            message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT ||
            message == WM_CTLCOLORBTN) {
            return result;
        }
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            onOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            onCancel();
            return TRUE;
        }
    }
    return FALSE;
}
