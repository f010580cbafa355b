// The reader over the test corpus (tests/corpus) of real files, judged by its manifest
// and by qpdf as an independent reader: which files open or are refused,
// the cross-reference entries, and the decoded data of every
// cross-reference stream and object stream.
#include "CPdfException.h"
#include "CorpusSupport.h"
#include "DamagedFileMessages.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "PeerTools.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using corpus::ManifestRow;
using corpus::pathOf;
using corpus::readManifest;

// Standard output of a shell command, byte for byte.
std::string commandOutput(const std::string& command)
{
    std::string output;
    corpus::runCommand(command, output);
    return output;
}

// The lines qpdf --show-xref prints for the same entries.
std::string showXref(const XrefTable& xref)
{
    std::string text;
    const std::vector<XrefEntry>& entries = xref.entries();
    for (size_t num = 0; num < entries.size(); ++num) {
        const XrefEntry& entry = entries[num];
        if (entry.kind == XrefEntryKind::InUse) {
            text += std::to_string(num) + "/" + std::to_string(entry.generation) +
                    ": uncompressed; offset = " + std::to_string(entry.offset) + "\n";
        } else if (entry.kind == XrefEntryKind::Compressed) {
            text += std::to_string(num) +
                    "/0: compressed; stream = " + std::to_string(entry.offset) +
                    ", index = " + std::to_string(entry.generation) + "\n";
        }
    }
    return text;
}

std::set<std::string> lines(const std::string& text)
{
    std::set<std::string> result;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        result.insert(line);
    }
    return result;
}

// Where our entries and qpdf's differ by design: qpdf keeps every
// generation of a reused object number that some section lists, while the
// table holds one entry per number, the newest section's (objects 4 and 107
// were deleted and reused with generation 1).
const std::map<std::string, std::set<std::string>> kOnlyInQpdf = {
    {"incr-3sections-gen1.pdf", {"4/0: uncompressed; offset = 307"}},
    {"reuse-generation1.pdf", {"107/0: uncompressed; offset = 13484"}},
};

std::string streamType(const PdfObject& stream)
{
    PdfDictionary* dictionary = stream.value.stream->dictionary();
    PdfObject type;
    if (dictionary != nullptr) {
        dictionary->lookup("Type", type);
    }
    return type.text();
}

std::string decoded(PdfStream& stream)
{
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = stream.readBytes(reinterpret_cast<uint8_t*>(buffer), sizeof buffer)) > 0) {
        bytes.append(buffer, n);
    }
    return bytes;
}

const std::set<std::string> kReaderMessages(std::begin(pdftest::kDamagedFileMessages),
                                            std::end(pdftest::kDamagedFileMessages));

} // namespace

TEST(CorpusTest, OpensOrRefusesAsTheManifestSays)
{
    std::vector<ManifestRow> rows = readManifest();
    ASSERT_GT(rows.size(), 50u) << "corpus manifest not found under " << corpus::kFolder;
    for (const ManifestRow& row : rows) {
        // As the file stands: the manifest's verdict.
        std::string message;
        try {
            PdfReader asItStands;
            asItStands.open(pathOf(row.file).c_str(), std::string(), XrefRecovery::Refuse);
        } catch (const CPdfException& error) {
            message = error.message();
        }
        if (row.expect == "open") {
            EXPECT_EQ(message, "") << row.file;
        } else if (row.expect == "encrypted") {
            EXPECT_EQ(message, "PDF file is encrypted") << row.file;
        } else {
            EXPECT_EQ(kReaderMessages.count(message), 1u) << row.file << ": " << message;
        }
        // Opened as the merge opens it: every damaged file of the corpus is
        // repaired, and a file that opens as it stands is not.
        PdfReader reader;
        try {
            reader.open(pathOf(row.file).c_str());
        } catch (const CPdfException& error) {
            EXPECT_EQ(row.expect, "encrypted") << row.file << ": " << error.message();
        }
        if (!reader.isOpen) {
            continue;
        }
        EXPECT_EQ(reader.repairReason(), row.expect == "damaged" ? message : std::string()) << row.file;
        // Every object can be fetched, or fails only for a filter the reader
        // does not decode; every compressed object has its text.
        XrefTable& xref = *reader.xref;
        PdfObject root;
        xref.fetch(xref.rootNum, xref.rootGen, root);
        EXPECT_EQ(root.kind, PdfObjectKind::Dictionary) << row.file;
        for (size_t num = 0; num < xref.entries().size(); ++num) {
            const XrefEntry entry = xref.entries()[num];
            if (entry.kind == XrefEntryKind::Free) {
                continue;
            }
            int32_t gen = entry.kind == XrefEntryKind::InUse ? entry.generation : 0;
            PdfObject object;
            try {
                xref.fetch(int32_t(num), gen, object);
            } catch (const CPdfException& error) {
                // A repaired file's objects may carry damage of their own (a
                // stream Length that overruns its data), as peers find too.
                if (row.expect != "damaged" ||
                    std::string(error.message()) != "Missing 'endstream'") {
                    EXPECT_STREQ(error.message(), "Stream filter not supported")
                        << row.file << " object " << num;
                }
            }
            if (entry.kind == XrefEntryKind::Compressed) {
                EXPECT_NE(object.kind, PdfObjectKind::Null) << row.file << " object " << num;
                int32_t length = 0;
                EXPECT_NE(xref.compressedObjectBytes(int32_t(num), 0, length), nullptr)
                    << row.file << " object " << num;
            }
        }
    }
}

TEST(CorpusTest, CrossReferenceAgreesWithQpdf)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    int compared = 0;
    for (const ManifestRow& row : readManifest()) {
        if (row.expect != "open" || row.qpdfCheck != "ok") {
            continue;
        }
        PdfReader reader;
        reader.open(pathOf(row.file).c_str());
        std::set<std::string> ours = lines(showXref(*reader.xref));
        std::set<std::string> theirs =
            lines(commandOutput("qpdf --show-xref '" + pathOf(row.file) + "'"));
        auto expected = kOnlyInQpdf.find(row.file);
        if (expected != kOnlyInQpdf.end()) {
            for (const std::string& line : expected->second) {
                EXPECT_EQ(theirs.erase(line), 1u) << row.file << ": " << line;
            }
        }
        EXPECT_EQ(ours, theirs) << row.file;
        ++compared;
    }
    EXPECT_GT(compared, 40);
}

TEST(CorpusTest, DecodedStreamsAgreeWithQpdf)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    std::map<std::string, int> streamsByType;
    for (const ManifestRow& row : readManifest()) {
        if (row.expect != "open") {
            continue;
        }
        PdfReader reader;
        reader.open(pathOf(row.file).c_str());
        XrefTable& xref = *reader.xref;
        for (size_t num = 0; num < xref.entries().size(); ++num) {
            const XrefEntry entry = xref.entries()[num];
            if (entry.kind != XrefEntryKind::InUse) {
                continue;
            }
            PdfObject object;
            try {
                xref.fetch(int32_t(num), entry.generation, object);
            } catch (const CPdfException&) {
                continue; // a filter that is not decoded: neither kind below
            }
            if (object.kind != PdfObjectKind::Stream) {
                continue;
            }
            std::string type = streamType(object);
            if (type != "XRef" && type != "ObjStm") {
                continue;
            }
            std::string qpdfData = commandOutput("qpdf '" + pathOf(row.file) +
                                                 "' --show-object=" + std::to_string(num) +
                                                 " --filtered-stream-data 2>/dev/null");
            EXPECT_TRUE(decoded(*object.value.stream) == qpdfData)
                << row.file << " object " << num << " (" << type << ")";
            ++streamsByType[type];
        }
    }
    EXPECT_GT(streamsByType["XRef"], 20);
    EXPECT_GT(streamsByType["ObjStm"], 20);
}
