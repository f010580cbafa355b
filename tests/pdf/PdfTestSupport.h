// Small fixtures for the reader's unit tests: byte strings as files, token
// and object descriptions to compare in tables.
#ifndef CORVEX_TESTS_PDF_PDFTESTSUPPORT_H
#define CORVEX_TESTS_PDF_PDFTESTSUPPORT_H

#include "FileWindowStream.h"
#include "InputSource.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfStream.h"

#include <stdexcept>
#include <string>

namespace pdftest {
// A temporary file holding the given bytes, opened as an input source (which
// is closed before the file is removed).
class TempFile : public pdfbuilder::FixtureFile
{
public:
    explicit TempFile(const std::string& bytes) : FixtureFile(bytes)
    {
        if (source.open(path.c_str()) != 0) {
            throw std::runtime_error("cannot open a temporary file");
        }
    }

    // A window over the whole file, as the document window is made.
    FileWindowStream* openWhole()
    {
        return new FileWindowStream(source, 0, 0, PdfObject(), WindowEnd::EndOfFile);
    }

    InputSource source;
};

// Every byte up to the end, through nextByte.
inline std::string drain(PdfStream& stream)
{
    std::string bytes;
    for (int c = stream.nextByte(); c >= 0; c = stream.nextByte()) {
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

// A compact text for a token or object: I:42, R:1.5, S:abc, N:Type, K:<<,
// B:1, null, Err, EOF, Ref:1 2, [..], <<key=value ..>>, Stream.
inline std::string describe(const PdfObject& object)
{
    switch (object.kind) {
    case PdfObjectKind::Boolean:
        return "B:" + std::to_string(object.value.boolean);
    case PdfObjectKind::Integer:
        return "I:" + std::to_string(object.value.integer);
    case PdfObjectKind::Real: {
        char text[64];
        std::snprintf(text, sizeof text, "R:%g", object.value.real);
        return text;
    }
    case PdfObjectKind::String:
        return "S:" + object.text();
    case PdfObjectKind::Name:
        return "N:" + object.text();
    case PdfObjectKind::Keyword:
        return "K:" + object.text();
    case PdfObjectKind::Null:
        return "null";
    case PdfObjectKind::Error:
        return "Err";
    case PdfObjectKind::EndOfFile:
        return "EOF";
    case PdfObjectKind::None:
        return "None";
    case PdfObjectKind::Reference:
        return "Ref:" + std::to_string(object.value.reference.num) + " " +
               std::to_string(object.value.reference.gen);
    case PdfObjectKind::Stream:
        return "Stream";
    case PdfObjectKind::Array: {
        std::string text = "[";
        const PdfArray& array = *object.value.array;
        for (int32_t i = 0; i < array.size(); ++i) {
            text += (i ? " " : "") + describe(array.at(i));
        }
        return text + "]";
    }
    case PdfObjectKind::Dictionary: {
        std::string text = "<<";
        bool first = true;
        for (const auto& item : object.value.dictionary->sortedItems()) {
            text += (first ? "" : " ") + item.first + "=" + describe(item.second);
            first = false;
        }
        return text + ">>";
    }
    }
    return "?";
}
} // namespace pdftest

#endif
