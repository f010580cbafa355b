// Resource identifiers of TestCorvexCom. Shared by the resource script and the code, so it holds
// plain #defines only (the resource compiler reads it too).
#ifndef CORVEX_TESTAPP_RESOURCE_H
#define CORVEX_TESTAPP_RESOURCE_H

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TESTCORVEXCOM_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_TEST 1000
#define IDC_FILE 1001
#define IDC_BROWSE_FILE 1003
#define IDC_SECOND_FILE 1004
#define IDC_BROWSE_SECOND_FILE 1005

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
