// The encrypted fixtures of tests/fixtures/encryption (made by qpdf from
// plain.pdf, see make-fixtures.py) as the reader's and the merge's tests use
// them: their paths, what each holds in the clear, and variants made by an
// update that appends objects, so that a fixture's own bytes stay as qpdf
// wrote them. A test target that includes this defines
// CORVEX_ENCRYPTION_FIXTURES as the folder.
#ifndef CORVEX_TESTS_SUPPORT_ENCRYPTEDFIXTURES_H
#define CORVEX_TESTS_SUPPORT_ENCRYPTEDFIXTURES_H

#include "PdfBuilder.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace encryptedfixtures {

// What every fixture holds in the clear: the Info title and the page's content.
const std::string kTitle = "Corvex encryption fixture";
const std::string kContent = "BT /F1 18 Tf 20 40 Td (Encrypted hello) Tj ET\n";
const std::string kMetadataStart = "<?xpacket begin=";

inline std::string path(const std::string& name)
{
    return std::string(CORVEX_ENCRYPTION_FIXTURES) + "/" + name + ".pdf";
}

inline std::string bytesOf(const std::string& name)
{
    std::ifstream in(path(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        throw std::runtime_error("no fixture " + path(name));
    }
    return bytes;
}

// The fixture with an update that adds the objects of text (each "N 0 obj"
// at the start of a line) and a section listing numbers, its trailer the
// fixture's own (ID and Encrypt) with a Prev. With encrypt given ("/Encrypt
// N 0 R"), the update's trailer names that object as the encryption
// dictionary instead.
inline std::string withUpdate(const std::string& name, const std::string& text,
                              const std::vector<int32_t>& numbers,
                              const std::string& encrypt = std::string())
{
    std::string bytes = bytesOf(name);
    std::smatch trailer;
    if (!std::regex_search(bytes, trailer,
                           std::regex("trailer <<(.*)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"))) {
        throw std::runtime_error(name + " has no classic trailer at its end");
    }
    std::string entries = std::regex_replace(trailer.str(1), std::regex("/Size \\d+"), "");
    if (!encrypt.empty()) {
        entries = std::regex_replace(entries, std::regex("/Encrypt \\d+ 0 R"), encrypt);
    }
    pdfbuilder::PdfBuilder document(bytes);
    document.text(text);
    return document.classicXref(entries + " /Prev " + trailer.str(2), numbers).bytes();
}

// The raw bytes of the fixture's encrypted title, as its hexadecimal string.
inline std::string encryptedTitle(const std::string& name)
{
    std::string bytes = bytesOf(name);
    std::smatch title;
    if (!std::regex_search(bytes, title, std::regex("/Title (<[0-9a-f]+>)"))) {
        throw std::runtime_error(name + " has no title in hexadecimal");
    }
    return title.str(1);
}

} // namespace encryptedfixtures

#endif
