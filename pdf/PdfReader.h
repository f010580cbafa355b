// PdfReader: one opened input file. Opening finds the "%PDF-" marker and the
// last "startxref", and loads the cross-reference along the Prev chain.
// Encrypted and damaged files are refused with a CPdfException; nothing is repaired.
#ifndef CORVEX_PDF_PDFREADER_H
#define CORVEX_PDF_PDFREADER_H

#include <cstdio>

class PdfStream;
class XrefTable;

class PdfReader
{
public:
    PdfReader();
    ~PdfReader();
    PdfReader(const PdfReader&) = delete;
    PdfReader& operator=(const PdfReader&) = delete;

    // Throws CPdfException; a failed open leaves the reader closed and holding nothing.
    void open(const char* path);
    // Safe on a closed or half-opened reader.
    void close();

    bool isOpen = false;
    FILE* file = nullptr;
    PdfStream* window = nullptr; // the whole file, starting at the "%PDF-" marker
    XrefTable* xref = nullptr;   // valid from open until close
};

#endif
