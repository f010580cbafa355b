// PdfReader: one opened input file. Opening finds the "%PDF-" marker and the
// last "startxref", and loads the cross-reference along the Prev chain. A
// file whose cross-reference data cannot be read or does not hold up is
// repaired: its table is rebuilt from a scan of the file (XrefTable::
// loadRepaired); one that cannot be repaired is refused with the message of
// its damage. An encrypted file opens when its password, or the empty one,
// opens it, and its objects then read decrypted; other encrypted files are
// refused with a CPdfException. The reader owns the file's one handle (its
// InputSource): the parsed reads and the merge's raw reads both go through it.
#ifndef CORVEX_PDF_PDFREADER_H
#define CORVEX_PDF_PDFREADER_H

#include "InputSource.h"

#include <string>

class FileWindowStream;
class XrefTable;

// What opening does with damaged cross-reference data: repair it, or refuse
// the file with the message of the damage (for tests of the reader's
// messages and for telling whether a file opens as it stands).
enum class XrefRecovery
{
    Repair,
    Refuse,
};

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
    void open(const char* path, const std::string& password = std::string(),
              XrefRecovery recovery = XrefRecovery::Repair);
    // Opens a file that this process is writing, a list join's output so
    // far: no cross-reference is read, the caller fills the table
    // (XrefTable::adoptWritten) and it starts at byte 0.
    void openWritten(const char* path);
    // Safe on a closed or half-opened reader.
    void close();

    // The opened file, for reads by position; closed while the reader is.
    InputSource& source() { return input; }

    // Why the table was rebuilt from a scan of the file (the message of the
    // damage); empty when the file opened as it stands.
    const std::string& repairReason() const { return damageRepaired; }

    bool isOpen = false;
    XrefTable* xref = nullptr; // valid from open until close

private:
    XrefTable* loadTable(const std::string& password, XrefRecovery recovery);

    InputSource input;
    std::string damageRepaired;
    FileWindowStream* window = nullptr; // the whole file, starting at the "%PDF-" marker
};

#endif
