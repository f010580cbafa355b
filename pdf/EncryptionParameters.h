// EncryptionParameters: the values of an encryption dictionary and the first
// part of the trailer's ID, as plain C++ values, which is all that the
// standard security handler needs. They are read from the reader's objects
// by fromPdf, or written directly (tests, other readers). Nothing here is
// checked beyond its type: the handler judges the values.
#ifndef CORVEX_PDF_ENCRYPTIONPARAMETERS_H
#define CORVEX_PDF_ENCRYPTIONPARAMETERS_H

#include <cstdint>
#include <map>
#include <string>

class PdfObject;

struct EncryptionParameters
{
    // A value the dictionary leaves out.
    static constexpr int32_t kAbsent = -1;

    // One entry of CF: the method (CFM: None, V2, AESV2, AESV3) and its
    // Length, which writers give in bytes or in bits.
    struct CryptFilter
    {
        std::string method = "None";
        int32_t length = kAbsent;
    };

    std::string filter; // the handler's name: "Standard" for the one we have
    int32_t v = 0;      // 0 when absent: an algorithm nobody documented
    int32_t r = kAbsent;
    int32_t length = kAbsent; // the file key's length in bits
    std::string o, u, oe, ue, perms;
    uint32_t p = 0;              // the permission bits, as the 32-bit pattern they are
    bool encryptMetadata = true; // false keeps metadata streams in the clear
    std::map<std::string, CryptFilter> cryptFilters;
    // Crypt filter names of streams, strings and embedded files; an absent
    // StmF or StrF is Identity, an absent EFF follows StmF.
    std::string stmF = "Identity";
    std::string strF = "Identity";
    std::string eff;
    std::string firstId; // the first string of the trailer's ID; empty when it has none
    // False when an entry was of a type no writer gives it (a string O that
    // is a number, say): such a dictionary is refused as malformed.
    bool typesValid = true;

    // The values of encryptDictionary (a Dictionary, references resolved by
    // its resolver) and of the trailer's id (an Array, or anything else when
    // the trailer has none). Odd values are noted in typesValid, never
    // thrown; only resolving a reference can throw.
    static EncryptionParameters fromPdf(const PdfObject& encryptDictionary, const PdfObject& id);
};

#endif
