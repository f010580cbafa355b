// The parts of TestCorvexCom that a run under Wine cannot show: the position of the icon that a
// minimised dialog draws, and the texts for COM errors that the system has no description for.
#include "ComErrorText.h"
#include "IconPlacement.h"
#include "TestMessages.h"
#include "TextFormat.h"

#include <gtest/gtest.h>

#include <string>

TEST(IconPlacement, CentresTheIconWithTheOddPixelRightAndBelow)
{
    struct Case
    {
        int clientWidth, clientHeight, iconWidth, iconHeight, x, y;
    };
    const Case cases[] = {
        {160, 120, 32, 32, 64, 44}, // even differences: exactly centred
        {161, 121, 32, 32, 65, 45}, // odd differences: the spare pixel goes before the icon
        {32, 32, 32, 32, 0, 0},     // client exactly the icon's size
        {33, 16, 32, 16, 1, 0},
        {0, 0, 32, 32, -15, -15}, // a client smaller than the icon: it overhangs both sides
    };
    for (const Case& test : cases) {
        const IconOrigin origin =
            centredIconOrigin(test.clientWidth, test.clientHeight, test.iconWidth, test.iconHeight);
        EXPECT_EQ(origin.x, test.x) << test.clientWidth << "x" << test.clientHeight;
        EXPECT_EQ(origin.y, test.y) << test.clientWidth << "x" << test.clientHeight;
    }
}

TEST(ComErrorText, FallbackTextsNameTheCode)
{
    struct Case
    {
        uint32_t hresult;
        const char* text;
    };
    const Case cases[] = {
        {0x80040200u, "IDispatch error #0"},
        {0x80040201u, "IDispatch error #1"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x800401FFu, "Unknown error 0x800401FF"}, // just below the IDispatch range
        {0x80050000u, "Unknown error 0x80050000"}, // just above it
        {0x80040154u, "Unknown error 0x80040154"}, // class not registered
        {0x00000001u, "Unknown error 0x1"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(comErrorFallbackText(test.hresult), test.text) << std::hex << test.hresult;
    }
}

TEST(ComErrorText, SystemTextLosesOnlyItsTrailingLineBreaks)
{
    EXPECT_EQ(withoutTrailingLineBreak("Class not registered\r\n"), "Class not registered");
    EXPECT_EQ(withoutTrailingLineBreak("two\r\nlines\r\n\r\n"), "two\r\nlines");
    EXPECT_EQ(withoutTrailingLineBreak("\r\n"), "");
    EXPECT_EQ(withoutTrailingLineBreak("no break"), "no break");
}

TEST(TextFormat, AppendMessageIsNeverCut)
{
    // Paths and results far longer than any fixed buffer the message could have had.
    const std::string path(1000, 'p');
    const std::string result(600, 'r');
    const std::string text = formatText(kAppendMessageFormat, path.c_str(), path.c_str(),
                                        "../append-out.pdf", result.c_str());
    EXPECT_EQ(text, "Append file: " + path + ", " + path + " to ../append-out.pdf\n\n" + result);
    EXPECT_EQ(formatText("%s", ""), "");
}
