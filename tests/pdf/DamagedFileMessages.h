// The messages with which the reader refuses a damaged file (not a missing,
// encrypted or unsupported one): what a test of damaged input may expect.
#ifndef CORVEX_TESTS_PDF_DAMAGEDFILEMESSAGES_H
#define CORVEX_TESTS_PDF_DAMAGEDFILEMESSAGES_H

#include "PdfMessages.h"

namespace pdftest {

constexpr const char* kDamagedFileMessages[] = {
    PdfMessages::FileDamaged,
    PdfMessages::CantParseXref,
    PdfMessages::CantParseXrefStream,
    PdfMessages::CantParseXrefTable,
    PdfMessages::TrailerWrongType,
    PdfMessages::XrefStreamSizeWrongType,
    PdfMessages::XrefStreamWWrongType,
    PdfMessages::XrefStreamWWrongLength,
    PdfMessages::XrefStreamIndexWrongType,
    PdfMessages::XrefStreamUnexpectedEof,
    PdfMessages::XrefStreamWrongEntryType,
    PdfMessages::MissingEndstream,
};

} // namespace pdftest

#endif
