// PdfReader: opens one input file, finds its "%PDF-" marker and loads its
// cross-reference. A failed open closes everything it made.
#include "PdfReader.h"

#include "CPdfException.h"
#include "FileWindowStream.h"
#include "FormatMessage.h"
#include "PdfMessages.h"
#include "PdfObject.h"
#include "XrefTable.h"

#include <cstdio>
#include <cstring>

namespace {

// The header is looked for in the first bytes of the file only.
constexpr int kHeaderScanLength = 1023;
constexpr char kHeaderMarker[] = "%PDF-";
constexpr int kHeaderMarkerLength = sizeof kHeaderMarker - 1;
// The last place at which a marker is looked for, one short of where it would
// end the scanned bytes: a marker that starts at byte 1018 or later is not
// taken, and its file's offsets count from byte 0.
constexpr int kLastHeaderStart = kHeaderScanLength - kHeaderMarkerLength - 1;

// Bytes before the marker are allowed: the window then starts at the
// marker, and every offset in the file counts from there.
void scanHeader(FileWindowStream& window)
{
    unsigned char buffer[kHeaderScanLength + 1];
    for (int i = 0; i < kHeaderScanLength; ++i) {
        buffer[i] = static_cast<unsigned char>(window.nextByte());
    }
    buffer[kHeaderScanLength] = 0;
    for (int i = 0; i <= kLastHeaderStart; ++i) {
        if (std::memcmp(buffer + i, kHeaderMarker, kHeaderMarkerLength) == 0) {
            window.shiftWindow(i);
            return;
        }
    }
}

} // namespace

PdfReader::PdfReader() = default;

PdfReader::~PdfReader()
{
    close();
}

void PdfReader::open(const char* path, const std::string& password)
{
    close();
    int error = input.open(path);
    if (error != 0) {
        throw CPdfException(formatMessage(PdfMessages::CantOpenFile, path, error));
    }
    try {
        PdfObject noDictionary;
        noDictionary.setNull();
        window = new FileWindowStream(input, 0, 0, noDictionary, WindowEnd::EndOfFile);
        scanHeader(*window);
        xref = new XrefTable();
        xref->load(window, password);
    } catch (...) {
        close();
        throw;
    }
    isOpen = true;
}

void PdfReader::openWritten(const char* path)
{
    close();
    int error = input.open(path);
    if (error != 0) {
        throw CPdfException(formatMessage(PdfMessages::CantOpenFile, path, error));
    }
    PdfObject noDictionary;
    noDictionary.setNull();
    window = new FileWindowStream(input, 0, 0, noDictionary, WindowEnd::EndOfFile);
    xref = new XrefTable();
    xref->adoptWritten(window);
    isOpen = true;
}

void PdfReader::close()
{
    delete xref;
    xref = nullptr;
    if (window != nullptr) {
        window->release();
        window = nullptr;
    }
    input.close();
    isOpen = false;
}
