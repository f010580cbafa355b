// The work the hardening tests run on one input, inside a limited child (see
// LimitedRun.h): reading it whole through the reader, and merging it with a
// plain file through the component's work. Each gives "" or the message of
// the failure; a message must be one of the system's own texts.
#ifndef CORVEX_TESTS_HARDENING_HARDENINGSUPPORT_H
#define CORVEX_TESTS_HARDENING_HARDENINGSUPPORT_H

#include "CPdfException.h"
#include "DamagedFileMessages.h"
#include "PdfMessages.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "XrefTable.h"
#include "job/JobRunner.h"
#include "messages/MergeMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hardening {

// Opens the file, fetches every object of its table and reads every stream
// to its end; "" or the first failure's message.
inline std::string readWhole(const std::string& path)
{
    try {
        PdfReader reader;
        reader.open(path.c_str());
        XrefTable& xref = *reader.xref;
        std::vector<uint8_t> chunk(64 * 1024);
        for (size_t n = 0; n < xref.entries().size(); ++n) {
            const XrefEntry entry = xref.entries()[n];
            if (entry.kind == XrefEntryKind::Free) {
                continue;
            }
            int32_t number = static_cast<int32_t>(n);
            PdfObject object;
            xref.fetch(number, entry.kind == XrefEntryKind::Compressed ? 0 : entry.generation,
                       object);
            if (object.kind == PdfObjectKind::Stream) {
                PdfStream& stream = *object.value.stream;
                stream.rewind();
                while (stream.readBytes(chunk.data(), chunk.size()) == chunk.size()) {
                }
            }
            if (entry.kind == XrefEntryKind::Compressed) {
                int32_t length = 0;
                xref.compressedObjectBytes(number, 0, length);
            }
        }
        return std::string();
    } catch (const CPdfException& failure) {
        return failure.message();
    }
}

// One quiet two-input job; "" or its result text.
inline std::string mergeJob(const std::string& first, const std::string& second,
                            const std::string& output)
{
    JobRunner core;
    core.setQuiet(true);
    return core.getCorvexFile(first, second, output);
}

// Whether text is what format gives for some values of its conversions
// (%s any text, %d and %ld a decimal number).
inline bool matchesFormat(const char* format, const char* text)
{
    while (*format != '\0') {
        if (format[0] == '%' && format[1] == 's') {
            for (const char* rest = text;; ++rest) {
                if (matchesFormat(format + 2, rest)) {
                    return true;
                }
                if (*rest == '\0') {
                    return false;
                }
            }
        }
        if (format[0] == '%' && (format[1] == 'd' || (format[1] == 'l' && format[2] == 'd'))) {
            format += format[1] == 'd' ? 2 : 3;
            if (*text == '-') {
                ++text;
            }
            if (*text < '0' || *text > '9') {
                return false;
            }
            while (*text >= '0' && *text <= '9') {
                ++text;
            }
            continue;
        }
        if (*format != *text) {
            return false;
        }
        ++format;
        ++text;
    }
    return *text == '\0';
}

// Whether a result is "" or one of the messages a failed read or job gives.
// "Unexpected exception" and the internal decoder text are no such message:
// they mean that something other than the system's own failure escaped.
inline bool isSystemResult(const std::string& result)
{
    static const char* const otherFormats[] = {
        PdfMessages::FilterNotSupported,     PdfMessages::CantOpenFile,
        PdfMessages::FileEncrypted,          PdfMessages::CorruptedType2,
        MergeMessages::FileOutputError,      MergeMessages::FindInFileError,
        MergeMessages::OutputWriteError,     MergeMessages::NoPageTree,
        MergeMessages::PageTreeRootUnusable, MergeMessages::OutputTooLarge,
        MergeMessages::AssemblyNotPermitted, MergeMessages::FileDamaged,
    };
    auto matchesOneOf = [&result](const auto& formats) {
        for (const char* format : formats) {
            if (matchesFormat(format, result.c_str())) {
                return true;
            }
        }
        return false;
    };
    return result.empty() || matchesOneOf(pdftest::kDamagedFileMessages) ||
           matchesOneOf(otherFormats);
}

} // namespace hardening

#endif
