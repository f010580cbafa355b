// PdfReader: one opened input file. Opening finds the "%PDF-" marker and the
// last "startxref", and loads the cross-reference along the Prev chain. An
// encrypted file opens when its password, or the empty one, opens it, and its
// objects then read decrypted; other encrypted files and damaged ones are
// refused with a CPdfException; nothing is repaired. The reader owns the
// file's one handle (its InputSource): the parsed reads and the merge's raw
// reads both go through it.
#ifndef CORVEX_PDF_PDFREADER_H
#define CORVEX_PDF_PDFREADER_H

#include "InputSource.h"

#include <string>

class FileWindowStream;
class XrefTable;

class PdfReader
{
public:
    PdfReader();
    ~PdfReader();
    PdfReader(const PdfReader&) = delete;
    PdfReader& operator=(const PdfReader&) = delete;

    // Throws CPdfException; a failed open leaves the reader closed and
    // holding nothing. password is tried on an encrypted file as the owner's
    // and as the user's password; the empty one opens files that ask none.
    void open(const char* path, const std::string& password = std::string());
    // Opens a file that this process is writing, a list join's output so
    // far: no cross-reference is read, the caller fills the table
    // (XrefTable::adoptWritten) and it starts at byte 0.
    void openWritten(const char* path);
    // Safe on a closed or half-opened reader.
    void close();

    // The opened file, for reads by position; closed while the reader is.
    InputSource& source() { return input; }

    bool isOpen = false;
    XrefTable* xref = nullptr; // valid from open until close

private:
    InputSource input;
    FileWindowStream* window = nullptr; // the whole file, starting at the "%PDF-" marker
};

#endif
