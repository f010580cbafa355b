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
#include <memory>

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

bool isEncryptionRefusal(const CPdfException& error)
{
    return std::strcmp(error.message(), PdfMessages::FileEncrypted) == 0;
}

} // namespace

PdfReader::PdfReader() = default;

PdfReader::~PdfReader()
{
    close();
}

void PdfReader::open(const char* path, const std::string& password, XrefRecovery recovery)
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
        xref = loadTable(password, recovery);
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

// A file's own table is kept whenever it holds up. A repair is kept when the
// file's table cannot be read at all, or when the repaired table holds up
// where the file's did not; otherwise the file's table stays and the merge
// meets its damage as before. A refusal for a password is never repaired.
XrefTable* PdfReader::loadTable(const std::string& password, XrefRecovery recovery)
{
    std::unique_ptr<XrefTable> table(new XrefTable());
    std::string damage;
    std::unique_ptr<CPdfException> refusal;
    try {
        table->load(window, password);
        if (recovery == XrefRecovery::Refuse) {
            return table.release();
        }
    } catch (const CPdfException& error) {
        if (recovery == XrefRecovery::Refuse || isEncryptionRefusal(error)) {
            throw;
        }
        damage = error.message();
        refusal.reset(new CPdfException(error));
        table.reset();
    }
    if (table) {
        // A catalog that cannot be parsed is damage like one that cannot
        // be fetched; the file's own table stays if the repair fares no better.
        try {
            damage = table->findDamage();
        } catch (const CPdfException& error) {
            damage = error.message();
        }
    }
    if (damage.empty()) {
        return table.release();
    }
    std::unique_ptr<XrefTable> repaired(new XrefTable());
    try {
        repaired->loadRepaired(window, password);
        if (!table || repaired->findDamage().empty()) {
            damageRepaired = damage;
            return repaired.release();
        }
    } catch (const CPdfException& error) {
        if (!table) {
            if (isEncryptionRefusal(error)) {
                throw;
            }
            throw CPdfException(*refusal);
        }
    }
    return table.release();
}

void PdfReader::close()
{
    damageRepaired.clear();
    delete xref;
    xref = nullptr;
    if (window != nullptr) {
        window->release();
        window = nullptr;
    }
    input.close();
    isOpen = false;
}
