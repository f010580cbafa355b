#include "HostileDocuments.h"

#include "Deflate.h"
#include "EncryptedFixtures.h"
#include "PdfBuilder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <stdexcept>

using namespace pdfbuilder;
using testsupport::deflate;

namespace hostile {

std::string pageBody(const std::string& extra)
{
    return "%PDF-1.5\n"
           "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
           "/Annots [5 0 R] >>\nendobj\n"
           "4 0 obj\n<< /Length 8 >>\nstream\n0 0 m S\n\nendstream\nendobj\n"
           "5 0 obj\n" +
           extra + "\nendobj\n";
}

std::string classic(const std::string& extra, const std::string& trailer)
{
    return withClassicXref(pageBody(extra), trailer);
}

std::string misplacedObjectFive(int64_t offset)
{
    return PdfBuilder(pageBody("<< >>")).inUseEntry(5, offset).classicXref("/Root 1 0 R").bytes();
}

std::string edited(const std::string& from, const std::string& to, const std::string& extra)
{
    return withClassicXref(replaceOnce(pageBody(extra), from, to), "/Root 1 0 R");
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

std::string withRawXrefStream(const std::string& body, const std::string& entries,
                              const std::string& data)
{
    int64_t at = int64_t(body.size());
    return body + streamObject(6, entries, data) + startxref(at);
}

std::string pageEntries(const std::string& body)
{
    PdfBuilder document(body);
    return document.inUseEntry(6, document.here()).xrefStreamData();
}

std::string withSubsection(const std::string& subsection)
{
    std::string body = pageBody("<< >>");
    int64_t at = int64_t(body.size());
    return body + "xref\n" + subsection +
           "\n0000000000 65535 f \ntrailer\n<< /Size 6 /Root 1 0 R >>\n" + startxref(at);
}

std::string withPrevChain(const std::string& olderPrev, const std::string& newerPrev)
{
    PdfBuilder document(pageBody("<< >>"));
    document.classicXref("/Root 1 0 R " + olderPrev);
    int64_t older = document.lastXref();
    document.classicXref("/Root 1 0 R " + newerPrev, {5});
    int64_t newer = document.lastXref();
    // The marks become numbers of their own width, so no offset moves.
    std::string text = document.bytes();
    size_t mark;
    while ((mark = text.find("@OLDER")) != std::string::npos) {
        text.replace(mark, 6, tenDigits(older).substr(4));
    }
    while ((mark = text.find("@NEWER")) != std::string::npos) {
        text.replace(mark, 6, tenDigits(newer).substr(4));
    }
    return text;
}

std::string withObjectStream(const std::string& dictionary, int32_t streamOfMembers,
                             bool selfCompressed)
{
    std::string data = "8 0 9 3 (a) 12";
    std::string body = pageBody("8 0 R") + "7 0 obj\n<< /Type /ObjStm " + dictionary +
                       " >>\nstream\n" + data + "\nendstream\nendobj\n";
    CompressedEntries compressed = {{8, {streamOfMembers, 0}}, {9, {streamOfMembers, 1}}};
    if (selfCompressed) {
        compressed[7] = {7, 2};
    }
    return withStreamXref(body, 10, "/Root 1 0 R", compressed);
}

std::string paddedToLargestSmallInput(const std::string& body)
{
    return body + "%" + std::string(kLargestSmallInput - body.size(), 'x') + "\n";
}

std::string objectStreamBomb()
{
    std::string data = "8 0 " + repeated(" ", 64 * 1024 * 1024);
    std::string body =
        pageBody("8 0 R") +
        streamObject(7, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", deflate(data));
    return withStreamXref(body, 10, "/Root 1 0 R", {{8, {7, 0}}});
}

std::string objectStreamsBeyondTheFile()
{
    std::string extra = "[";
    std::string streams;
    CompressedEntries compressed;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t member = 20 + i;
        const int32_t stream = 30 + i;
        extra += std::to_string(member) + " 0 R ";
        std::string head = std::to_string(member) + " 0 ";
        streams += streamObject(stream,
                                "/Type /ObjStm /N 1 /First " + std::to_string(head.size()) +
                                    " /Filter /FlateDecode",
                                deflate(head + "<< /I " + std::to_string(i) + " >>" +
                                        std::string(8 * 1024 * 1024, ' ')));
        compressed[member] = {stream, 0};
    }
    std::string body = paddedToLargestSmallInput(pageBody(extra + "]") + streams);
    return withStreamXref(body, 40, "/Root 1 0 R", compressed);
}

std::string objectStreamOfHugeRows()
{
    const size_t columns = 16000000;
    std::string row = "8 0 << >>";
    row += std::string(columns - row.size(), ' ');
    std::string body = paddedToLargestSmallInput(
        pageBody("8 0 R") + streamObject(7,
                                         "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode "
                                         "/DecodeParms << /Predictor 12 /Columns " +
                                             std::to_string(columns) + " >>",
                                         deflate('\0' + row)));
    return withStreamXref(body, 10, "/Root 1 0 R", {{8, {7, 0}}});
}

std::string alternatingObjectStreams(int32_t streamCount, size_t decodedBytes, int32_t objects,
                                     bool lengths)
{
    const int32_t firstMember = 20;
    const int32_t firstStream = firstMember + objects;
    std::string body = pageBody("<< >>");
    CompressedEntries compressed;
    for (int32_t s = 0; s < streamCount; ++s) {
        std::string header;
        std::string members;
        int32_t index = 0;
        for (int32_t m = firstMember + s; m < firstStream; m += streamCount) {
            header += std::to_string(m) + " " + std::to_string(members.size()) + " ";
            members += lengths ? "5 " : "<< /N " + std::to_string(m) + " >> ";
            compressed[m] = {firstStream + s, index++};
        }
        std::string data = header + members;
        data += std::string(decodedBytes - data.size(), ' ');
        body += streamObject(firstStream + s,
                             "/Type /ObjStm /N " + std::to_string(index) + " /First " +
                                 std::to_string(header.size()) + " /Filter /FlateDecode",
                             deflate(data));
    }
    int32_t next = firstStream + streamCount;
    for (int32_t m = firstMember; lengths && m < firstStream; ++m) {
        body += streamObject(next++, "/Length " + std::to_string(m) + " 0 R", "xxxxx");
    }
    return withStreamXref(paddedToLargestSmallInput(body), next, "/Root 1 0 R", compressed);
}

std::string predicted(const std::string& parameters)
{
    std::string packed = deflate(std::string(64, '\0'));
    return classic("<< /Filter /FlateDecode /DecodeParms << " + parameters + " >> /Length " +
                   std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
}

std::string predictedXrefStream(const std::string& parameters)
{
    std::string body = pageBody("<< >>");
    std::string packed = deflate(pageEntries(body));
    return withRawXrefStream(body,
                             "/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Filter /FlateDecode "
                             "/DecodeParms << " +
                                 parameters + " >> /Length " + std::to_string(packed.size()),
                             packed);
}

std::string xrefStream(const std::string& entries)
{
    std::string body = pageBody("<< >>");
    return withRawXrefStream(body, "/Type /XRef /Root 1 0 R " + entries, pageEntries(body));
}

std::string chain(int32_t count, const std::string& link)
{
    PdfBuilder document(pageBody("<< /First 6 0 R >>"));
    size_t mark = link.find('@');
    for (int32_t n = 6; n < 6 + count; ++n) {
        document.object(n, n + 1 < 6 + count ? link.substr(0, mark) + std::to_string(n + 1) +
                                                   link.substr(mark + 1)
                                             : std::string("<< /End true >>"));
    }
    return document.classicXref("/Root 1 0 R").bytes();
}

std::string outlined(const std::string& first, const std::string& last)
{
    std::string body =
        replaceOnce(pageBody("<< >>"), "/Type /Catalog", "/Type /Catalog /Outlines 6 0 R");
    body += "6 0 obj\n<< /Type /Outlines /First " + first + " 0 R /Last " + last +
            " 0 R /Count 1 >>\nendobj\n7 0 obj\n<< /Title (a) /Parent 6 0 R >>\nendobj\n";
    return withClassicXref(body, "/Root 1 0 R");
}

std::string outlinedRoot(const std::string& n)
{
    return withClassicXref(
        replaceOnce(pageBody("<< >>"), "/Type /Catalog", "/Type /Catalog /Outlines " + n + " 0 R"),
        "/Root 1 0 R");
}

std::string referenceCycle()
{
    return withClassicXref(pageBody("<< /Next 6 0 R >>") + "6 0 obj\n<< /Next 5 0 R >>\nendobj\n",
                           "/Root 1 0 R");
}

std::string withCatalogParts(const std::string& entries, const std::string& objects)
{
    std::string body =
        replaceOnce(pageBody("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (a) >>"),
                    "/Type /Catalog", "/Type /Catalog " + entries);
    return withClassicXref(body + objects, "/Root 1 0 R");
}

std::string treeOfPairs(int32_t count, const std::string& catalogEntries,
                        const std::string& rootEntries, const char* pairsKey,
                        const std::function<std::string(int32_t)>& pair)
{
    const int32_t perLeaf = 1000;
    int32_t leaves = (count + perLeaf - 1) / perLeaf;
    std::string body =
        replaceOnce(pageBody("<< >>"), "/Type /Catalog", "/Type /Catalog " + catalogEntries);
    auto offsets = findObjects(body);
    std::string table = "xref\n0 " + std::to_string(7 + leaves) + "\n0000000000 65535 f \n";
    for (int32_t n = 1; n <= 5; ++n) {
        table += tenDigits(offsets[n]) + " 00000 n \n";
    }
    std::string kids;
    for (int32_t leaf = 0; leaf < leaves; ++leaf) {
        kids += std::to_string(7 + leaf) + " 0 R ";
    }
    table += tenDigits(int64_t(body.size())) + " 00000 n \n";
    body += "6 0 obj\n<< " + rootEntries + "/Kids [" + kids + "] >>\nendobj\n";
    body.reserve(body.size() + size_t(count) * 14 + size_t(leaves) * 64);
    for (int32_t leaf = 0; leaf < leaves; ++leaf) {
        table += tenDigits(int64_t(body.size())) + " 00000 n \n";
        body += std::to_string(7 + leaf) + " 0 obj\n<< " + pairsKey + " [";
        for (int32_t i = leaf * perLeaf; i < std::min(count, (leaf + 1) * perLeaf); ++i) {
            body += pair(i);
        }
        body += "] >>\nendobj\n";
    }
    int64_t at = int64_t(body.size());
    return body + table + "trailer\n<< /Size " + std::to_string(7 + leaves) + " /Root 1 0 R >>\n" +
           startxref(at);
}

std::string manyNames(int32_t count)
{
    return treeOfPairs(count, "/Names << /Dests 6 0 R >>", "", "/Names", [](int32_t i) {
        char name[16];
        std::snprintf(name, sizeof name, "(n%07d)", i);
        return std::string(name) + "0 ";
    });
}

std::string manyParentTreeKeys(int32_t count)
{
    return treeOfPairs(count, "/StructTreeRoot 6 0 R /MarkInfo << /Marked true >>",
                       "/Type /StructTreeRoot /ParentTree 6 0 R ", "/Nums",
                       [](int32_t i) { return std::to_string(i) + " 5 0 R "; });
}

std::string withStructure(const std::string& rootEntries, const std::string& objects,
                          const std::string& catalogEntries)
{
    std::string body = replaceOnce(
        replaceOnce(pageBody("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /StructParent 1 >>"),
                    "/Type /Catalog", "/Type /Catalog /StructTreeRoot 6 0 R " + catalogEntries),
        "/Annots", "/StructParents 0 /Annots");
    return withClassicXref(body + "6 0 obj\n<< /Type /StructTreeRoot " + rootEntries +
                               " >>\nendobj\n" + objects,
                           "/Root 1 0 R");
}

std::string fixtureDictionary(const std::string& name, const char* pattern,
                              const std::string& replacement)
{
    std::string bytes = encryptedfixtures::bytesOf(name);
    std::smatch number, dictionary;
    std::regex_search(bytes, number, std::regex("/Encrypt (\\d+) 0 R"));
    std::regex_search(bytes, dictionary,
                      std::regex("\n" + number.str(1) + " 0 obj\n(<<.*?>>)\nendobj"));
    std::string text = dictionary.str(1);
    if (*pattern != '\0') {
        std::string edited = std::regex_replace(text, std::regex(pattern), replacement,
                                                std::regex_constants::format_first_only);
        if (edited == text) {
            throw std::runtime_error(std::string("no ") + pattern + " in " + name);
        }
        text = edited;
    }
    return text;
}

std::string encrypted(const std::string& dictionary, const std::string& id)
{
    return withClassicXref(pageBody("<< /T (abc) /S <0102030405060708090a0b0c0d0e0f1011> >>") +
                               "6 0 obj\n" + dictionary + "\nendobj\n",
                           "/Root 1 0 R /Encrypt 6 0 R" + (id.empty() ? "" : " /ID " + id));
}

std::string encryptedObjectStream(const std::string& fixture)
{
    std::string body = pageBody("8 0 R") + "6 0 obj\n" + fixtureDictionary(fixture) + "\nendobj\n" +
                       streamObject(7, "/Type /ObjStm /N 1 /First 4", "8 0 << /A (b) >>");
    return withStreamXref(body, 10, std::string("/Root 1 0 R /Encrypt 6 0 R /ID ") + kFixtureId,
                          {{8, {7, 0}}});
}

std::string headersFillingAMebibyte()
{
    std::string file = pageBody("<< >>");
    for (int32_t n = 10; file.size() < kLargestSmallInput; ++n) {
        file += std::to_string(n) + " 0 obj\n";
    }
    return file;
}

std::string headersInsideStreamData()
{
    std::string fake = repeated("1 0 obj\n<< /Type /Catalog /Pages 99 0 R >>\nendobj\n"
                                "trailer\n<< /Root 1 0 R >>\n",
                                20000);
    std::string body = replaceOnce(
        pageBody("<< >>"), "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream",
        "<< /Length " + std::to_string(fake.size()) + " >>\nstream\n" + fake + "\nendstream");
    return body + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

std::string objectStreamsNamingEachOther()
{
    return pageBody("<< >>") + "7 0 obj\n<< /Type /ObjStm /N 2 /First 8 /Length 14 >>\nstream\n" +
           "8 0 9 3 (a) 12\nendstream\nendobj\n" +
           "8 0 obj\n<< /Type /ObjStm /N 2 /First 8 /Length 14 >>\nstream\n" +
           "7 0 9 3 (b) 12\nendstream\nendobj\n%%EOF\n";
}

} // namespace hostile
