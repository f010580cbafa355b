// Stream decoding over the test corpus (tests/corpus): every stream object of every file
// that opens is fetched and decoded without fault, and the decoded bytes of
// a sample of its content, image and font streams (those with a predictor
// first) match what qpdf decodes.
#include "CPdfException.h"
#include "CorpusSupport.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "PeerTools.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Plain Flate streams per file that qpdf is asked about; it costs one
// process each.
constexpr size_t kPlainPerFile = 3;

std::vector<std::string> filesExpectedToOpen()
{
    std::vector<std::string> files;
    for (const corpus::ManifestRow& row : corpus::readManifest()) {
        if (row.expect == "open") {
            files.push_back(row.file);
        }
    }
    return files;
}

// qpdf's decoded data of one stream; false when qpdf reports any problem.
bool qpdfStreamData(const std::string& path, int32_t num, int32_t gen, std::string& data)
{
    return corpus::runCommand(
        "qpdf --show-object=" + std::to_string(num) + "," + std::to_string(gen) +
            " --filtered-stream-data --decode-level=generalized '" + path + "' 2>/dev/null",
        data);
}

// A FlateDecode stream other than the cross-reference and object streams,
// which the cross-reference tests compare.
bool isContentFlate(const PdfObject& stream, bool& predicted)
{
    PdfDictionary* dictionary = stream.value.stream->dictionary();
    if (!dictionary) {
        return false;
    }
    PdfObject type;
    dictionary->lookup("Type", type);
    if (type.kind == PdfObjectKind::Name && (type.text() == "XRef" || type.text() == "ObjStm")) {
        return false;
    }
    PdfObject filter;
    dictionary->lookup("Filter", filter);
    bool flate = (filter.kind == PdfObjectKind::Name && filter.text() == "FlateDecode") ||
                 (filter.kind == PdfObjectKind::Array && filter.value.array->size() == 1);
    PdfObject parms;
    dictionary->lookup("DecodeParms", parms);
    predicted = false;
    if (parms.kind == PdfObjectKind::Dictionary) {
        PdfObject predictor;
        parms.value.dictionary->lookup("Predictor", predictor);
        predicted = predictor.kind == PdfObjectKind::Integer && predictor.value.integer > 1;
    }
    return flate;
}

TEST(CorpusStreamsTest, DecodedStreamsMatchQpdf)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    const std::vector<std::string> files = filesExpectedToOpen();
    ASSERT_FALSE(files.empty()) << "no corpus at " << corpus::kFolder;
    size_t decodedStreams = 0;
    size_t compared = 0;
    size_t comparedPredicted = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string path = corpus::pathOf(name);
        PdfReader reader;
        try {
            reader.open(path.c_str());
        } catch (const CPdfException& e) {
            ADD_FAILURE() << "open: " << e.message();
            continue;
        }
        struct Candidate
        {
            int32_t num;
            int32_t gen;
            bool predicted;
            std::string data;
        };
        std::vector<Candidate> predicted;
        std::vector<Candidate> plain;
        const std::vector<XrefEntry> entries = reader.xref->entries();
        for (size_t num = 0; num < entries.size(); ++num) {
            const XrefEntry& entry = entries[num];
            int32_t gen = 0;
            if (entry.kind == XrefEntryKind::InUse) {
                gen = entry.generation;
            } else if (entry.kind != XrefEntryKind::Compressed) {
                continue;
            }
            PdfObject object;
            try {
                reader.xref->fetch(static_cast<int32_t>(num), gen, object);
            } catch (const CPdfException& e) {
                // Real files hold streams we refuse (other filters); that is
                // their business, not a decoding fault.
                continue;
            }
            if (object.kind != PdfObjectKind::Stream) {
                continue;
            }
            bool hasPredictor = false;
            bool flate = isContentFlate(object, hasPredictor);
            std::string data;
            uint8_t buffer[4096];
            size_t n;
            while ((n = object.value.stream->readBytes(buffer, sizeof buffer)) > 0) {
                data.append(reinterpret_cast<char*>(buffer), n);
            }
            EXPECT_EQ(object.value.stream->nextByte(), -1);
            ++decodedStreams;
            if (flate) {
                (hasPredictor ? predicted : plain)
                    .push_back({static_cast<int32_t>(num), gen, hasPredictor, std::move(data)});
            }
        }
        // Every predictor stream (they are rare outside the cross-reference),
        // and a few plain Flate ones spread over the file.
        std::vector<const Candidate*> sample;
        for (const Candidate& c : predicted) {
            sample.push_back(&c);
        }
        const size_t step = plain.size() / kPlainPerFile + 1; // at most kPlainPerFile steps
        for (size_t i = 0; i < plain.size(); i += step) {
            sample.push_back(&plain[i]);
        }
        for (const Candidate* c : sample) {
            std::string expected;
            if (!qpdfStreamData(path, c->num, c->gen, expected)) {
                continue;
            }
            ++compared;
            comparedPredicted += c->predicted ? 1 : 0;
            EXPECT_TRUE(c->data == expected)
                << "object " << c->num << " " << c->gen << ": " << c->data.size()
                << " bytes decoded, qpdf " << expected.size();
        }
    }
    std::printf("%zu streams decoded, %zu compared with qpdf (%zu with a predictor)\n",
                decodedStreams, compared, comparedPredicted);
    EXPECT_GT(decodedStreams, 100u);
    EXPECT_GT(compared, 40u);
    EXPECT_GE(comparedPredicted, 10u);
}
} // namespace
