#include "TestCorvexCom.h"

#include "TestCorvexComDlg.h"

// The one application object of the program.
static TestProgramApp theApp;

bool TestProgramApp::initInstance(HINSTANCE instance)
{
    TestDialog dialog(instance);
    m_mainWindow = &dialog;
    dialog.doModal(nullptr);
    m_mainWindow = nullptr;
    return false;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    theApp.initInstance(instance);
    return 0;
}
