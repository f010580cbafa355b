// Indirect stream Lengths: a Length stored as a plain object or in an object
// stream is resolved, while a Length that names another stream gives no
// stream (and does not build that stream in turn).
#include "CPdfException.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

using namespace pdfbuilder;

namespace {

// The data of stream object 4, "(no stream)", or the reader's message.
std::string streamData(const std::string& pdf)
try {
    FixtureFile file(pdf);
    PdfReader reader;
    reader.open(file.path.c_str());
    PdfObject object;
    reader.xref->fetch(4, 0, object);
    if (object.kind != PdfObjectKind::Stream) {
        return "(no stream)";
    }
    std::string data;
    for (int c = object.value.stream->nextByte(); c >= 0; c = object.value.stream->nextByte()) {
        data += static_cast<char>(c);
    }
    return data;
} catch (const CPdfException& failure) {
    return failure.message();
}

TEST(StreamLength, IndirectLengthsAreResolvedWhereverTheyAre)
{
    const std::string stream =
        "4 0 obj\n<< /Length 5 0 R >>\nstream\nabcdefgh\nendstream\nendobj\n";
    struct Case
    {
        const char* name;
        std::string pdf;
        std::string data;
    } cases[] = {
        {"plain object",
         withClassicXref(minimalBody() + stream + "5 0 obj\n8\nendobj\n", "/Root 1 0 R"),
         "abcdefgh"},
        {"in an object stream",
         withStreamXref(minimalBody() + stream +
                            "6 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length 5 >>\nstream\n5 0 "
                            "8\nendstream\nendobj\n",
                        9, "/Root 1 0 R", {{5, {6, 0}}}),
         "abcdefgh"},
        {"another stream",
         withClassicXref(minimalBody() + stream +
                             "5 0 obj\n<< /Length 4 0 R >>\nstream\nxyz\nendstream\nendobj\n",
                         "/Root 1 0 R"),
         "(no stream)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streamData(c.pdf), c.data) << c.name;
    }
}

} // namespace
