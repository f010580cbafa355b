// The texts TestCorvexCom shows and passes on, kept in one place so the program and its driven
// tests agree on them to the character.
#ifndef CORVEX_TESTAPP_TESTMESSAGES_H
#define CORVEX_TESTAPP_TESTMESSAGES_H

// Caption of the program's message boxes: the application's title.
constexpr wchar_t kApplicationTitle[] = L"TestCorvexCom";

// The class the program creates. Created by its CLSID only, never linked: the component must be
// registered on the machine.
constexpr wchar_t kCorvexComClsid[] = L"{5B0C7E21-3A94-4D6F-9E12-7C48A1D3F260}";

// Both path fields start with this file; the output is fixed. Both are relative to the current
// directory of the process.
constexpr wchar_t kDefaultInputFile[] = L"../5pages.pdf";
constexpr wchar_t kOutputFile[] = L"../append-out.pdf";

// Shown after each press: first file, second file (shown only, never passed on), output file, then
// the component's result string (empty when the append succeeded). Formatted in UTF-8.
constexpr char kAppendMessageFormat[] = "Append file: %s, %s to %s\n\n%s";

// Texts for a COM error that the system cannot describe.
constexpr char kIDispatchErrorFormat[] = "IDispatch error #%d";
constexpr char kUnknownErrorFormat[] = "Unknown error 0x%0lX";

// Settings of the Open File dialog behind both Browse buttons.
constexpr wchar_t kOpenFileFilter[] = L"File *.*\0*.*\0";
constexpr wchar_t kOpenFileTitle[] = L"Open file";
constexpr wchar_t kOpenFileDefaultExtension[] = L"DATA";

#endif
