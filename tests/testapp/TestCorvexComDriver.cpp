// Drives TestCorvexCom.exe from outside, as a user would: finds its dialog, types into the edits,
// presses the buttons and reads what the message boxes say. Runs under Wine beside the program
// (headless, with Wine's null graphics driver) and reports in the manner of Wine's own tests: one
// line per failed check with file and line, then a count.
//
//   TestCorvexComDriver <TestCorvexCom.exe> unregistered
//   TestCorvexComDriver <TestCorvexCom.exe> appends <input.pdf> <second.pdf>
//   TestCorvexComDriver <TestCorvexCom.exe> dialog <browse.pdf>
//   TestCorvexComDriver <TestCorvexCom.exe> resources
//
// Each runs the program in the driver's current directory; the program's relative paths
// ("../5pages.pdf", "../append-out.pdf") point to its parent, where the test script keeps the
// input files. The appends run leaves "../append-out.pdf" for the script to judge with qpdf.//
// The parts: DriverSupport.h (ok(), window lookups, the driven Program),
// TestCorvexComDriver_dialog.cpp, TestCorvexComDriver_resources.cpp; the presses of the test button
// are here.
#include "DriverSupport.h"

#include <cstdio>
#include <string>

namespace driver {

void testUnregistered(const char* programPath)
{
    Program program(programPath);
    ok(program.dialog() != nullptr, "main dialog not found");
    if (program.dialog() == nullptr) {
        return;
    }
    ok(program.text(kFileEdit) == kMissingInput, "first field starts as \"%s\"",
       program.text(kFileEdit).c_str());
    ok(program.text(kSecondFileEdit) == kMissingInput, "second field starts as \"%s\"",
       program.text(kSecondFileEdit).c_str());

    // The system's own text for "class not registered", or the fallback where it has none.
    std::string systemText;
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(kClassNotRegistered), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (buffer != nullptr) {
        systemText.assign(buffer, length);
        LocalFree(buffer);
        while (!systemText.empty() && (systemText.back() == '\n' || systemText.back() == '\r')) {
            systemText.pop_back();
        }
    }
    const std::string expected = systemText.empty() ? "Unknown error 0x80040154" : systemText;
    const std::string message = program.pressTest();
    ok(message == expected, "unregistered: \"%s\", expected \"%s\"", visible(message).c_str(),
       expected.c_str());
    ok(!fileExists(kOutput), "unregistered: an output was written");
    // The dialog stays open after the failure.
    ok(IsWindow(program.dialog()) && IsWindowVisible(program.dialog()), "dialog closed");
    checkEndsCleanly(program);
}

// The component's answers to presses of the test button; needs the component registered.
void testAppends(const char* programPath, const std::string& input, const std::string& secondInput)
{
    Program program(programPath);
    ok(program.dialog() != nullptr, "main dialog not found");
    if (program.dialog() == nullptr) {
        return;
    }

    // Default fields, no input and no output: the failed copy comes back as the result.
    ok(!fileExists(kMissingInput) && !fileExists(kOutput), "unexpected files beside the run");
    std::string message = program.pressTest();
    std::string expected = appendMessage(kMissingInput, kMissingInput,
                                         "Error opening input file: '../5pages.pdf', err no: 2");
    ok(message == expected, "missing input: \"%s\", expected \"%s\"", visible(message).c_str(),
       visible(expected).c_str());
    ok(!fileExists(kOutput), "missing input: an output was written");

    // Two presses with a real file: the first copies it, the second appends it again. The second
    // field is shown in the message but never appended (the script counts the pages).
    program.setText(kFileEdit, input);
    program.setText(kSecondFileEdit, secondInput);
    for (int press = 1; press <= 2; ++press) {
        message = program.pressTest();
        expected = appendMessage(input, secondInput, "");
        ok(message == expected, "press %d: \"%s\", expected \"%s\"", press,
           visible(message).c_str(), visible(expected).c_str());
        ok(fileExists(kOutput), "press %d: no output", press);
    }

    // A missing input with an existing output: the component's error follows the blank line.
    program.setText(kFileEdit, kMissingInput);
    message = program.pressTest();
    expected =
        appendMessage(kMissingInput, secondInput, "Can't open file: '../5pages.pdf', err no: 2");
    ok(message == expected, "failed append: \"%s\", expected \"%s\"", visible(message).c_str(),
       visible(expected).c_str());

    // A name outside the ANSI code page reaches the component as it was typed, and comes back in
    // the result string as it was: a third append, then a missing file.
    const struct
    {
        const char* input;
        const char* result;
    } namedCases[] = {
        {kUnicodeInput, ""},
        {kMissingUnicodeInput, "Can't open file: '../λείπει-😀.pdf', err no: 2"},
    };
    for (const auto& named : namedCases) {
        program.setText(kFileEdit, named.input);
        message = program.pressTest();
        expected = appendMessage(named.input, secondInput, named.result);
        ok(message == expected, "\"%s\", expected \"%s\"", visible(message).c_str(),
           visible(expected).c_str());
    }
    checkEndsCleanly(program);
}
} // namespace driver

using namespace driver;

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "unregistered") {
        testUnregistered(argv[1]);
    } else if (mode == "appends" && argc > 4) {
        testAppends(argv[1], argv[3], argv[4]);
    } else if (mode == "resources") {
        testResources(argv[1]);
    } else if (mode == "dialog" && argc > 3) {
        testDialog(argv[1], argv[3]);
    } else {
        std::printf("usage: %s program.exe unregistered | appends input second | dialog browse | "
                    "resources\n",
                    argv[0]);
        return 2;
    }
    std::printf("TestCorvexComDriver %s: %d tests executed, %d failures\n", mode.c_str(),
                wineok::checks, wineok::failures);
    return wineok::failures == 0 ? 0 : 1;
}
