// The fixed message texts of the PDF reader. Every CPdfException the reader
// throws is built from one of these, so tests and callers can compare the
// exact text. Texts with a conversion are formatted before the throw.
#ifndef CORVEX_PDF_PDFMESSAGES_H
#define CORVEX_PDF_PDFMESSAGES_H

namespace PdfMessages {
// Parser
constexpr const char* MissingEndstream = "Missing 'endstream'";

// Stream filters
constexpr const char* FilterNotSupported = "Stream filter not supported";

// Document open: format with the path and errno
constexpr const char* CantOpenFile = "Can't open file: '%s', err no: %d";
constexpr const char* FileDamaged = "PDF file was damaged";
constexpr const char* FileEncrypted = "PDF file is encrypted";

// Cross-reference sections
constexpr const char* CantParseXref = "Couldn't parse an xref";
constexpr const char* CantParseXrefStream = "Couldn't parse an xref stream";
constexpr const char* CantParseXrefTable = "Couldn't parse an xref table";
constexpr const char* TrailerWrongType = "Trailer dictionary is wrong type";
constexpr const char* XrefStreamSizeWrongType = "Size of xref Stream is wrong type";
constexpr const char* XrefStreamWWrongType = "W item of xref Stream is wrong type";
constexpr const char* XrefStreamWWrongLength = "W item of xref Stream is wrong length";
constexpr const char* XrefStreamIndexWrongType = "Index item of xref Stream is wrong type";
constexpr const char* XrefStreamUnexpectedEof = "Unexpected EOF while reading xref stream section";
constexpr const char* XrefStreamWrongEntryType =
    "Wrong type of xref entry while reading xref stream section";

// Why a table was repaired, when no section failed to read (corvex --check
// shows them): format EntryMisplaced with the object number
constexpr const char* PrevChainLoops = "The Prev chain of the cross-reference sections loops";
constexpr const char* EntryMisplaced = "Object %d is not at the offset its cross-reference entry gives";
constexpr const char* CatalogUnreadable = "The catalog or its page tree root cannot be read";

// Object streams
constexpr const char* CorruptedType2 = "Corrupted PDF file type 2";
} // namespace PdfMessages

#endif
