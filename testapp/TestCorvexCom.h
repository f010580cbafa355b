// TestCorvexCom: a small dialog program that creates the Corvex component through COM, appends a
// chosen PDF file to a fixed output file and shows the result string the component gives back.
#ifndef CORVEX_TESTAPP_TESTCORVEXCOM_H
#define CORVEX_TESTAPP_TESTCORVEXCOM_H

#include <windows.h>

class ModalDialog;

// The application object: it runs the main dialog modally and ends with it.
class TestProgramApp
{
public:
    // False: the program ends when the dialog closes.
    bool initInstance(HINSTANCE instance);

    ModalDialog* mainWindow() const { return m_mainWindow; }

private:
    ModalDialog* m_mainWindow = nullptr;
};

#endif
