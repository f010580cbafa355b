// Byte sources and the decoding chain: file windows, bounded views, Flate
// decoding, PNG and TIFF predictors, and the Filter entry forms.
#include "BoundedStream.h"
#include "CPdfException.h"
#include "Deflate.h"
#include "FileWindowStream.h"
#include "InflateStream.h"
#include "PdfParser.h"
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <zlib.h>

namespace {
using pdftest::drain;
using testsupport::deflate;

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// A pattern that does not repeat at any short period.
std::string pattern(size_t size)
{
    std::string out(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

// One stream object with the given dictionary entries around data, parsed
// from a temporary file that lives as long as the object read from it.
struct ParsedStream
{
    ParsedStream(const std::string& entries, const std::string& data)
        : file("<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
               "\nendstream")
    {
        PdfParser parser(nullptr, file.openWhole());
        parser.getObject(object);
    }

    pdftest::TempFile file;
    PdfObject object;
};

// The decoded bytes of one stream object; "<Error>" when the parser gives an
// Error object, "!" and the message when it throws.
std::string decode(const std::string& entries, const std::string& data)
{
    try {
        ParsedStream parsed(entries, data);
        if (parsed.object.kind == PdfObjectKind::Error) {
            return "<Error>";
        }
        if (parsed.object.kind != PdfObjectKind::Stream) {
            return "<" + pdftest::describe(parsed.object) + ">";
        }
        return drain(*parsed.object.value.stream);
    } catch (const CPdfException& e) {
        return std::string("!") + e.message();
    }
}

struct FilterCase
{
    const char* name;
    std::string entries;
    std::string data;
    std::string expected;
};

TEST(FiltersTest, FilterEntryForms)
{
    const std::string text = "Hello, Flate";
    const std::string flate = deflate(text);
    const FilterCase cases[] = {
        {"no filter", "", "raw bytes", "raw bytes"},
        {"Length 0 without filter: nothing, not the rest of the file", "", "", ""},
        {"name", "/Filter/FlateDecode", flate, text},
        {"short name", "/Filter/Fl", flate, text},
        {"short key", "/F/FlateDecode", flate, text},
        {"one-element array", "/Filter[/FlateDecode]", flate, text},
        {"two filters", "/Filter[/FlateDecode/ASCIIHexDecode]", flate, "<Error>"},
        {"empty array", "/Filter[]", flate, "<Error>"},
        {"array of a non-name", "/Filter[(FlateDecode)]", flate, "<Error>"},
        {"string", "/Filter(FlateDecode)", flate, "<Error>"},
        {"other filter", "/Filter/DCTDecode", flate, "!Stream filter not supported"},
        {"other filter in array", "/Filter[/LZWDecode]", flate, "!Stream filter not supported"},
        {"case matters", "/Filter/flatedecode", flate, "!Stream filter not supported"},
        {"corrupt from the start", "/Filter/FlateDecode", "not zlib data", ""},
        // Decryption comes before the chain: a Crypt filter decodes nothing.
        {"Crypt", "/Filter/Crypt", "raw bytes", "raw bytes"},
        {"Crypt alone in an array", "/Filter[/Crypt]", "raw bytes", "raw bytes"},
        {"Crypt before Flate", "/Filter[/Crypt/FlateDecode]", flate, text},
        {"parameters at the index of their filter",
         "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/Identity>><</Predictor 2/Columns 3>>]",
         deflate(std::string("a\x01\x01")), "abc"},
        {"empty data", "/Filter/FlateDecode", "", ""},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(decode(c.entries, c.data), c.expected) << c.name;
    }
}

TEST(FiltersTest, Predictors)
{
    const FilterCase cases[] = {
        {"PNG Up on the first row adds zeros, then the row above",
         "/DecodeParms<</Predictor 12/Columns 4>>", bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1}),
         bytes({1, 2, 3, 4, 2, 3, 4, 5})},
        {"PNG Sub, None and an unknown tag", "/DecodeParms<</Predictor 12/Columns 4>>",
         bytes({1, 1, 1, 1, 1, 0, 9, 8, 7, 6, 7, 5, 5, 5, 5}),
         bytes({1, 2, 3, 4, 9, 8, 7, 6, 5, 5, 5, 5})},
        {"PNG Average with full-precision sums", "/DecodeParms<</Predictor 15/Columns 2>>",
         bytes({0, 250, 250, 3, 10, 10}), bytes({250, 250, 135, 202})},
        {"PNG Paeth: up wins a tie with upLeft", "/DecodeParms<</Predictor 12/Columns 2>>",
         bytes({0, 10, 2, 4, 4, 1}), bytes({10, 2, 14, 3})},
        {"PNG Sub over 3-byte pixels", "/DecodeParms<</Predictor 11/Columns 2/Colors 3>>",
         bytes({1, 1, 2, 3, 1, 1, 1}), bytes({1, 2, 3, 2, 3, 4})},
        {"PNG with 16-bit samples", "/DecodeParms<</Predictor 12/Columns 1/BitsPerComponent 16>>",
         bytes({2, 1, 2, 2, 1, 1}), bytes({1, 2, 2, 3})},
        {"incomplete last row is dropped", "/DecodeParms<</Predictor 12/Columns 4>>",
         bytes({0, 1, 2, 3, 4, 0, 5, 6}), bytes({1, 2, 3, 4})},
        {"short keys", "/DP<</Predictor 12/Columns 4>>", bytes({0, 1, 2, 3, 4}),
         bytes({1, 2, 3, 4})},
        {"Predictor 12.0 is no predictor", "/DecodeParms<</Predictor 12.0/Columns 4>>",
         bytes({2, 1, 2, 3, 4}), bytes({2, 1, 2, 3, 4})},
        {"DecodeParms array: defaults", "/DecodeParms[<</Predictor 12/Columns 4>>]",
         bytes({2, 1, 2, 3, 4}), bytes({2, 1, 2, 3, 4})},
        {"Predictor 3 cuts rows only", "/DecodeParms<</Predictor 3/Columns 2>>",
         bytes({1, 2, 3, 4, 5}), bytes({1, 2, 3, 4})},
        {"negative Predictor cuts rows only", "/DecodeParms<</Predictor -4>>", bytes({1, 2, 3}),
         bytes({1, 2, 3})},
        {"TIFF 8 bits", "/DecodeParms<</Predictor 2/Columns 4>>", bytes({1, 2, 3, 4, 1, 1, 1, 1}),
         bytes({1, 3, 6, 10, 1, 2, 3, 4})},
        {"TIFF 8 bits, 2 colours", "/DecodeParms<</Predictor 2/Columns 2/Colors 2>>",
         bytes({1, 2, 3, 4}), bytes({1, 2, 4, 6})},
        {"TIFF 1 bit", "/DecodeParms<</Predictor 2/Columns 8/BitsPerComponent 1>>",
         bytes({0x80, 0xA0}), bytes({0xFF, 0xC0})},
        {"TIFF 4 bits, padding kept", "/DecodeParms<</Predictor 2/Columns 3/BitsPerComponent 4>>",
         bytes({0x12, 0x35}), bytes({0x13, 0x65})},
        {"TIFF 16 bits, big-endian", "/DecodeParms<</Predictor 2/Columns 2/BitsPerComponent 16>>",
         bytes({0, 1, 0xFF, 0xFF, 1, 2, 0, 0xFF}), bytes({0, 1, 0, 0, 1, 2, 2, 1})},
        {"Columns 0", "/DecodeParms<</Predictor 12/Columns 0>>", bytes({0, 1, 2}), ""},
        {"negative Colors", "/DecodeParms<</Predictor 2/Colors -1>>", bytes({1, 2}), ""},
        {"BitsPerComponent 0", "/DecodeParms<</Predictor 15/BitsPerComponent 0>>", bytes({0, 1}),
         ""},
        {"rows too large",
         "/DecodeParms<</Predictor 12/Columns 2147483647/Colors 4/BitsPerComponent 16>>",
         bytes({0, 1, 2}), ""},
        {"rows whose bit count passes 64 bits",
         "/DecodeParms<</Predictor 2/Columns 2147483647/Colors 2147483647/BitsPerComponent 32>>",
         bytes({0, 1, 2}), ""},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(decode("/Filter/FlateDecode" + c.entries, deflate(c.data)), c.expected) << c.name;
    }
}

// Peak resident memory of this process so far, in KiB.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A row size that the data never fills (a hostile Columns) costs memory only
// as far as the data goes: each of these streams once took three rows of
// 16 MiB, zeroed, before finding that no row was there.
TEST(FiltersTest, RowsLargerThanTheDataCostNoMemory)
{
    const std::string large = "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 16777000>>";
    const long before = peakResidentKiB();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(decode(large, deflate(bytes({2, 1, 2, 3, 4}))), "");
    }
    EXPECT_LT(peakResidentKiB() - before, 16 * 1024);
    // A row that the data does fill, with the same piecewise first read.
    const std::string row = pattern(200000);
    EXPECT_TRUE(decode("/Filter/FlateDecode/DecodeParms<</Predictor 10/Columns 200000>>",
                       deflate(std::string(1, '\0') + row + std::string(1, '\0') + row)) ==
                row + row);
}

TEST(FiltersTest, PeekMatchesNextOnPredictedStream)
{
    std::string rows;
    for (int r = 0; r < 500; ++r) {
        rows += bytes({r % 5, r, r + 1, r + 2});
    }
    ParsedStream parsed("/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 3>>",
                        deflate(rows));
    ASSERT_EQ(parsed.object.kind, PdfObjectKind::Stream);
    PdfStream& stream = *parsed.object.value.stream;
    size_t count = 0;
    for (;;) {
        int peeked = stream.peekByte();
        int next = stream.nextByte();
        ASSERT_EQ(peeked, next) << count;
        if (next < 0) {
            break;
        }
        ++count;
    }
    EXPECT_EQ(count, 1500u);
    EXPECT_EQ(stream.nextByte(), -1); // the end is sticky
    EXPECT_EQ(stream.peekByte(), -1);
}

// Decompression errors end the data after the last complete inflate step:
// a stored block of 2500 bytes followed by an invalid block gives the bytes
// of the first two 1024-byte steps only.
TEST(FiltersTest, CorruptDataEndsAfterTheLastGoodStep)
{
    std::string content = pattern(2500);
    std::string data =
        bytes({0x78, 0x01, 0x00, 2500 & 0xFF, 2500 >> 8, ~2500 & 0xFF, (~2500 >> 8) & 0xFF}) +
        content + bytes({0x07});
    EXPECT_EQ(decode("/Filter/FlateDecode", data), content.substr(0, 2048));
}

// Damaged data ends exactly where calls of one 1024-byte step each end it
// (a match cut off by the end of the input at a step's end is lost too):
// bytes flipped or cut at many places of a compressed text, against such a
// step-wise reference.
TEST(FiltersTest, DamagedDataEndsWhereStepWiseInflateEnds)
{
    auto stepWise = [](const std::string& data) {
        z_stream z{};
        std::string out;
        if (inflateInit(&z) != Z_OK) {
            return out;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        char step[1024];
        while (z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef*>(step);
            z.avail_out = sizeof step;
            int result = inflate(&z, Z_FINISH);
            size_t produced = sizeof step - z.avail_out;
            if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
                produced == 0) {
                break;
            }
            out.append(step, produced);
            if (result == Z_STREAM_END) {
                break;
            }
        }
        inflateEnd(&z);
        return out;
    };
    std::string content;
    for (int i = 0; i < 4000; ++i) {
        content += "BT /F1 12 Tf " + std::to_string(i * 7 % 613) + " 0 Td (line) Tj ET\n";
    }
    const std::string good = deflate(content);
    ASSERT_EQ(stepWise(good), content);
    for (size_t at = 2; at < good.size(); at += good.size() / 97 + 1) {
        for (int flip : {0x01, 0x5A, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ flip);
            EXPECT_TRUE(decode("/Filter/FlateDecode", bad) == stepWise(bad)) << at << " ^ " << flip;
        }
        std::string cut = good.substr(0, at);
        EXPECT_TRUE(decode("/Filter/FlateDecode", cut) == stepWise(cut)) << "cut at " << at;
    }
}

TEST(FiltersTest, BulkAndByteReadsAgree)
{
    const std::string content = pattern(300000) + std::string(200000, 'z');
    ParsedStream parsed("/Filter/FlateDecode", deflate(content));
    ASSERT_EQ(parsed.object.kind, PdfObjectKind::Stream);
    PdfStream& stream = *parsed.object.value.stream;
    std::string out;
    uint8_t chunk[7777];
    for (int round = 0;; ++round) {
        if (round % 3 == 0) {
            int c = stream.nextByte();
            if (c < 0) {
                break;
            }
            out.push_back(static_cast<char>(c));
        } else {
            size_t n = stream.readBytes(chunk, sizeof chunk);
            out.append(reinterpret_cast<char*>(chunk), n);
            if (n < sizeof chunk) {
                break;
            }
        }
    }
    EXPECT_TRUE(out == content) << out.size();
}

TEST(FiltersTest, LengthBeyondTheFile)
{
    const std::string content = pattern(5000);
    const std::string flate = deflate(content);
    pdftest::TempFile file(flate);
    // Whole data, declared far too long: decoded normally, no giant copy.
    {
        FileWindowStream* window =
            new FileWindowStream(file.source, 0, 0x7FFFFFFF, PdfObject(), WindowEnd::Exact);
        InflateStream stream(window, window->windowLength());
        EXPECT_TRUE(drain(stream) == content);
    }
    // Cut short: the data it held, then whatever zlib makes of the bounded
    // 0xFF padding, then the end.
    {
        pdftest::TempFile half(flate.substr(0, flate.size() / 2));
        FileWindowStream* window =
            new FileWindowStream(half.source, 0, 0x7FFFFFFF, PdfObject(), WindowEnd::Exact);
        PdfStream* stream = new InflateStream(window, window->windowLength());
        std::string out = drain(*stream);
        ASSERT_GE(out.size(), 2048u);
        EXPECT_TRUE(out.substr(0, 2048) == content.substr(0, 2048));
        EXPECT_LT(out.size(), 1024u * 1024u);
        stream->release();
    }
    // A stored block of 1000 bytes of which the file holds 10: zlib copies
    // the padding as data, so it shows. Every padded byte is 0xFF, also those
    // of a copy piece that the file did not fill.
    {
        const std::string data =
            bytes({0x78, 0x01, 0x01, 1000 & 0xFF, 1000 >> 8, ~1000 & 0xFF, (~1000 >> 8) & 0xFF}) +
            "0123456789";
        pdftest::TempFile shortStored(data);
        FileWindowStream* window =
            new FileWindowStream(shortStored.source, 0, static_cast<uint32_t>(data.size() + 990),
                                 PdfObject(), WindowEnd::Exact);
        InflateStream stream(window, window->windowLength());
        EXPECT_TRUE(drain(stream) == "0123456789" + std::string(990, '\xFF'));
    }
}

TEST(FileWindowStreamTest, WindowsShiftsAndSeeks)
{
    const std::string content = pattern(200000);
    pdftest::TempFile file(content);
    FileWindowStream* whole = file.openWhole();
    whole->shiftWindow(5);
    EXPECT_EQ(whole->windowStart(), 5u);
    EXPECT_EQ(whole->nextByte(), static_cast<uint8_t>(content[5]));
    whole->seek(-1023, SEEK_END);
    EXPECT_EQ(whole->position(), 200000u - 1023u);
    EXPECT_EQ(whole->nextByte(), static_cast<uint8_t>(content[200000 - 1023]));
    whole->rewind();
    EXPECT_EQ(whole->position(), 5u);

    // A bounded window delivers exactly its bytes, in bulk or byte by byte,
    // while another window moves the shared file about.
    FileWindowStream* window = whole->openWindow(100, 150000, PdfObject(), WindowEnd::Exact);
    EXPECT_EQ(window->dictionary(), nullptr);
    EXPECT_EQ(window->windowLength(), 150000u);
    std::string out;
    uint8_t chunk[5000];
    while (true) {
        int c = window->nextByte();
        if (c < 0) {
            break;
        }
        out.push_back(static_cast<char>(c));
        whole->nextByte();
        size_t n = window->readBytes(chunk, sizeof chunk);
        out.append(reinterpret_cast<char*>(chunk), n);
        EXPECT_EQ(window->position(), 100u + out.size());
    }
    EXPECT_TRUE(out == content.substr(100, 150000)) << out.size();
    EXPECT_EQ(window->peekByte(), -1);
    window->release();

    // One large read, past the window's end.
    window = whole->openWindow(10, 150000, PdfObject(), WindowEnd::Exact);
    std::string large(200000, '\0');
    EXPECT_EQ(window->nextByte(), static_cast<uint8_t>(content[10]));
    size_t n = window->readBytes(reinterpret_cast<uint8_t*>(&large[0]), large.size());
    EXPECT_EQ(n, 149999u);
    EXPECT_TRUE(large.substr(0, n) == content.substr(11, n));
    EXPECT_EQ(window->position(), 150010u);
    EXPECT_EQ(window->nextByte(), -1);
    window->release();
    whole->release();
}

TEST(BoundedStreamTest, LimitedAndUnlimitedViews)
{
    pdftest::TempFile file("abcdef");
    PdfStream* whole = file.openWhole();
    {
        BoundedStream empty(whole, PdfObject(), true, 0);
        EXPECT_EQ(empty.peekByte(), -1);
        EXPECT_EQ(empty.nextByte(), -1);
    }
    PdfStream* three = new BoundedStream(whole, PdfObject(), true, 3);
    EXPECT_EQ(three->peekByte(), 'a');
    EXPECT_EQ(drain(*three), "abc");
    three->release();
    PdfStream* rest = new BoundedStream(whole, PdfObject(), false, 0);
    uint8_t buffer[10];
    EXPECT_EQ(rest->readBytes(buffer, 2), 2u);
    EXPECT_EQ(drain(*rest), "f");
    rest->release();
    whole->release();
}
} // namespace
