// Objects stored in object streams: fetch, which parses a member from the
// decoded stream, and the raw member text that the merge engine copies.
#include "CPdfException.h"
#include "Deflate.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfTestSupport.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace pdfbuilder;

namespace {

// Object stream 4 holds objects 5 and 6 (or what a case puts there); the
// document's cross-reference stream is object 9.
const std::string kHeader = "5 0 6 15 ";
const std::string kMembers = "<< /Type /A >> [1 2 3]";
const CompressedEntries kFiveAndSix = {{5, {4, 0}}, {6, {4, 1}}};

std::string streamEntries(const std::string& header, const std::string& more = "")
{
    return "/Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " " + more;
}

std::string document(const std::string& entries, const std::string& data,
                     const CompressedEntries& compressed = kFiveAndSix,
                     const std::string& moreObjects = "")
{
    std::string body = minimalBody() + moreObjects + streamObject(4, entries, data);
    return withStreamXref(body, 9, "/Root 1 0 R", compressed);
}

struct Opened
{
    explicit Opened(const std::string& bytes) : file(bytes) { reader.open(file.path.c_str()); }
    XrefTable& xref() { return *reader.xref; }
    std::string fetched(int32_t num, int32_t gen = 0)
    {
        PdfObject object;
        xref().fetch(num, gen, object);
        return pdftest::describe(object);
    }
    // The member text, or "none".
    std::string bytes(int32_t num, int32_t gen = 0)
    {
        int32_t length = -1;
        const uint8_t* text = xref().compressedObjectBytes(num, gen, length);
        return text ? std::string(reinterpret_cast<const char*>(text), size_t(length)) : "none";
    }

    FixtureFile file;
    PdfReader reader;
};

} // namespace

TEST(ObjectStreamTest, FetchesMembersAndTheirText)
{
    for (bool compressed : {false, true}) {
        std::string data = kHeader + kMembers;
        std::string entries = streamEntries(kHeader);
        if (compressed) {
            data = testsupport::deflate(data);
            entries += "/Filter /FlateDecode";
        }
        Opened doc(document(entries, data));
        EXPECT_EQ(doc.fetched(5), "<<Type=N:A>>") << compressed;
        EXPECT_EQ(doc.fetched(6), "[I:1 I:2 I:3]") << compressed;
        EXPECT_EQ(doc.bytes(5), "<< /Type /A >> ") << compressed;
        EXPECT_EQ(doc.bytes(6), "[1 2 3]") << compressed;
    }
}

TEST(ObjectStreamTest, OneDecodingServesFetchesAndTexts)
{
    std::string second = streamObject(8, "/Type /ObjStm /N 1 /First 4", "7 0 (seven)\n");
    Opened doc(document(streamEntries(kHeader), kHeader + kMembers,
                        {{5, {4, 0}}, {6, {4, 1}}, {7, {8, 0}}}, second));
    // Streams 4, 8, 4 in turn: each member is parsed from its stream's slice.
    EXPECT_EQ(doc.fetched(5), "<<Type=N:A>>");
    EXPECT_EQ(doc.fetched(7), "S:seven");
    EXPECT_EQ(doc.fetched(6), "[I:1 I:2 I:3]");
    // A member's text stays valid while objects of other streams are fetched.
    int32_t length = 0;
    const uint8_t* text = doc.xref().compressedObjectBytes(5, 0, length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(doc.fetched(7), "S:seven");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), size_t(length)), "<< /Type /A >> ");
    EXPECT_EQ(doc.bytes(7), "(seven)\n");
    EXPECT_EQ(doc.bytes(6), "[1 2 3]");
    // The merge's form appends the text; objects that are not compressed,
    // or outside the table, give none and leave the text as it was.
    std::string out = "6 0 obj\r";
    EXPECT_TRUE(doc.xref().compressedObjectText(6, out));
    EXPECT_EQ(out, "6 0 obj\r[1 2 3]");
    for (int32_t num : {1, -1, 400}) {
        EXPECT_FALSE(doc.xref().compressedObjectText(num, out)) << num;
    }
    EXPECT_EQ(out, "6 0 obj\r[1 2 3]");
}

TEST(ObjectStreamTest, MembersThatCannotBeHad)
{
    struct Case
    {
        const char* name;
        std::string entries;
        std::string data;
        CompressedEntries compressed;
        int32_t num;
        int32_t gen;
        std::string fetched;
        std::string bytes;
    };
    const std::string data = kHeader + kMembers;
    const std::string entries = streamEntries(kHeader);
    const std::vector<Case> cases = {
        {"generation 1", entries, data, kFiveAndSix, 5, 1, "null", "none"},
        {"index at N", entries, data, {{5, {4, 2}}}, 5, 0, "null", "none"},
        {"recorded number differs", entries, "9 0 6 15 " + kMembers, kFiveAndSix, 5, 0, "null",
         "none"},
        {"no N", "/First 9", data, kFiveAndSix, 6, 0, "null", "none"},
        {"N 0", "/N 0 /First 9", data, kFiveAndSix, 6, 0, "null", "none"},
        {"N a name", "/N /Two /First 9", data, kFiveAndSix, 6, 0, "null", "none"},
        {"First missing", "/N 2", data, kFiveAndSix, 6, 0, "null", "none"},
        {"header pair with a name", entries, "5 0 6 /X " + kMembers, kFiveAndSix, 5, 0, "null",
         "none"},
        {"N beyond the header", "/N 3 /First 9", data, kFiveAndSix, 5, 0, "null", "none"},
        {"stream not a stream", entries, data, {{5, {3, 0}}}, 5, 0, "null", "none"},
        {"stream number beyond the table", entries, data, {{5, {400, 0}}}, 5, 0, "null", "none"},
        // The stream is itself stored in an object stream.
        {"compressed object stream",
         entries,
         data,
         {{4, {4, 0}}, {5, {4, 0}}},
         5,
         0,
         "null",
         "none"},
        // N, First and Length that lead back into the stream being built.
        {"N leads into the stream", "/N 6 0 R /First 9", "5 0 6 15 << /Type /A >> 2", kFiveAndSix,
         5, 0, "null", "none"},
        {"Length leads into the stream", entries + "/Length 6 0 R",
         "5 0 6 15 << /Type /A >> 47     ", kFiveAndSix, 5, 0, "null", "none"},
    };
    for (const Case& c : cases) {
        Opened doc(document(c.entries, c.data, c.compressed));
        EXPECT_EQ(doc.fetched(c.num, c.gen), c.fetched) << c.name;
        EXPECT_EQ(doc.bytes(c.num, c.gen), c.bytes) << c.name;
        // The other form reached first gives the same answer.
        Opened again(document(c.entries, c.data, c.compressed));
        EXPECT_EQ(again.bytes(c.num, c.gen), c.bytes) << c.name;
        EXPECT_EQ(again.fetched(c.num, c.gen), c.fetched) << c.name;
    }
}

namespace {

// Flate data of the text followed by fill spaces, deflated piece by piece so
// that the whole text is never in memory.
std::string deflateWithFill(const std::string& text, size_t fill)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    std::string out;
    const std::string spaces(1024 * 1024, ' ');
    auto feed = [&](const std::string& piece, int flush) {
        std::string chunk(64 * 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.data(), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(text, Z_NO_FLUSH);
    for (size_t done = 0; done < fill; done += spaces.size()) {
        feed(spaces.substr(0, std::min(spaces.size(), fill - done)), Z_NO_FLUSH);
    }
    feed("", Z_FINISH);
    deflateEnd(&stream);
    return out;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// What a file's object streams hold at once is bounded, the streams kept
// and the one being decoded together; for a file this small the bound is
// 12 MiB. A Flate bomb, a small stream whose data decodes to more than that
// on its own, is unreadable, and reading it costs no more memory than the
// bound; data just within the bound is read.
TEST(ObjectStreamTest, DataBeyondTheBoundIsUnreadable)
{
    const std::string entries = streamEntries(kHeader) + "/Filter /FlateDecode";
    const size_t bound = 12 * 1024 * 1024;
    {
        Opened doc(document(entries, deflateWithFill(kHeader + kMembers, 4 * bound)));
        const long before = peakResidentKiB();
        // Compared, not printed: a failure would show 48 MiB of text.
        EXPECT_TRUE(doc.bytes(6) == "none");
        EXPECT_TRUE(doc.fetched(6) == "null");
        EXPECT_LT(peakResidentKiB() - before, 48 * 1024);
    }
    const size_t fill = bound - kHeader.size() - kMembers.size();
    {
        Opened doc(document(entries, deflateWithFill(kHeader + kMembers, fill)));
        EXPECT_EQ(doc.bytes(6).size(), 7 + fill);
        EXPECT_EQ(doc.fetched(6), "[I:1 I:2 I:3]");
    }
    // Streams that together decode to more than the bound, hundreds of times
    // the file's size, are all read: the one decoded makes room by dropping
    // the other, which is decoded again when it is asked for again.
    const size_t most = bound * 6 / 10;
    const std::string other = streamObject(7, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
                                           deflateWithFill("8 0 << /B 1 >>", most));
    Opened doc(document(entries, deflateWithFill(kHeader + kMembers, most),
                        {{5, {4, 0}}, {6, {4, 1}}, {8, {7, 0}}}, other));
    EXPECT_EQ(doc.fetched(6), "[I:1 I:2 I:3]");
    EXPECT_EQ(doc.bytes(8).size(), 10 + most);
    EXPECT_EQ(doc.fetched(8), "<<B=I:1>>");
    EXPECT_EQ(doc.bytes(6).size(), 7 + most);
}

// The work repeated on a file's object streams (a stream decoded again once
// the cache has dropped it, a member of one decoded earlier parsed again) is
// bounded per file, 32 MiB for a small one; the first decoding of each stream
// is not. Once the bound is spent, no stream is decoded again and no member
// parsed again.
TEST(ObjectStreamTest, RepeatedDecodingStopsOnceItsBoundIsSpent)
{
    // Forty streams of one member each that decode to 1.5 MiB: 60 MiB in all.
    std::string streams;
    CompressedEntries compressed = kFiveAndSix;
    for (int32_t n = 10; n < 50; ++n) {
        const std::string header = std::to_string(n + 100) + " 0 ";
        streams += streamObject(n,
                                "/Type /ObjStm /N 1 /First " + std::to_string(header.size()) +
                                    " /Filter /FlateDecode",
                                deflateWithFill(header + "<< >>", 1536 * 1024));
        compressed[n + 100] = {n, 0};
    }
    Opened doc(document(streamEntries(kHeader), kHeader + kMembers, compressed, streams));
    EXPECT_EQ(doc.fetched(5), "<<Type=N:A>>");
    for (int32_t n = 110; n < 150; ++n) {
        EXPECT_EQ(doc.fetched(n), "<<>>") << n;
    }
    // Asked for again, in the same order: the streams dropped are decoded
    // again until the bound is spent, and the rest are no longer read.
    int32_t readAgain = 0;
    for (int32_t n = 110; n < 150; ++n) {
        readAgain += doc.fetched(n) == "<<>>" ? 1 : 0;
    }
    EXPECT_GT(readAgain, 10);
    EXPECT_LT(readAgain, 30);
    EXPECT_EQ(doc.fetched(149), "null");
    EXPECT_EQ(doc.fetched(5), "null");
}

// A caller that keeps a dictionary fetched is told whether a fetch would
// give it again: always for an object in the file; for a member only while
// the decoding it came from is kept, which a later decoding of the same
// stream, after the cache dropped it, is not.
TEST(ObjectStreamTest, RepeatsOfAFetchAreToldApart)
{
    // Two streams that decode to 5 MiB each: the second drops the first.
    const std::string entries = streamEntries(kHeader) + "/Filter /FlateDecode";
    const size_t most = 5 * 1024 * 1024;
    const std::string other = streamObject(7, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
                                           deflateWithFill("8 0 << /B 1 >>", most));
    Opened doc(document(entries, deflateWithFill(kHeader + kMembers, most),
                        {{5, {4, 0}}, {6, {4, 1}}, {8, {7, 0}}}, other));
    XrefTable& xref = doc.xref();
    ASSERT_EQ(doc.fetched(1), "<<Pages=Ref:2 0 Type=N:Catalog>>");
    EXPECT_EQ(xref.memberSource(1), 0u);
    EXPECT_TRUE(xref.fetchRepeats(1, 0, 0));
    EXPECT_FALSE(xref.fetchRepeats(1, 1, 0));

    ASSERT_EQ(doc.fetched(5), "<<Type=N:A>>");
    const uint64_t source = xref.memberSource(5);
    ASSERT_NE(source, 0u);
    EXPECT_TRUE(xref.fetchRepeats(5, 0, source));
    EXPECT_FALSE(xref.fetchRepeats(5, 0, 0));
    EXPECT_FALSE(xref.fetchRepeats(1, 0, source));
    EXPECT_FALSE(xref.fetchRepeats(9999, 0, source));

    ASSERT_EQ(doc.fetched(8), "<<B=I:1>>");
    EXPECT_EQ(xref.memberSource(5), 0u);
    EXPECT_FALSE(xref.fetchRepeats(5, 0, source));
    ASSERT_EQ(doc.fetched(5), "<<Type=N:A>>");
    const uint64_t again = xref.memberSource(5);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, source);
    EXPECT_FALSE(xref.fetchRepeats(5, 0, source));
    EXPECT_TRUE(xref.fetchRepeats(5, 0, again));
}

TEST(ObjectStreamTest, HeaderOffsetsAndSlices)
{
    struct Case
    {
        const char* name;
        std::string entries;
        std::string data;
        std::string fetched5;
        std::string fetched6;
        std::string bytes5;
        std::string bytes6;
    };
    const std::vector<Case> cases = {
        {"first offset 5", "/N 2 /First 8", "5 5 6 9 junk (a) (b)  ", "S:a", "S:b", "(a) ",
         "(b)  "},
        {"N and First indirect", "/N 12 0 R /First 11 0 R", "5 0 6 15 << /Type /A >> [1 2 3]",
         "<<Type=N:A>>", "[I:1 I:2 I:3]", "<< /Type /A >> ", "[1 2 3]"},
        // Each member is parsed from its own slice: 5 ends before "0 R".
        {"slice stops the look-ahead", "/N 2 /First 8", "5 0 6 2 7 0 R", "I:7", "I:0", "7 ", "0 R"},
        // Offsets that go down: no text for 5; the parsed 5 runs to the end
        // and 6 is then at the end of the data.
        {"offsets not ascending", "/N 2 /First 8", "5 4 6 0 (b) (a)", "S:a", "EOF", "none",
         "(b) (a)"},
    };
    for (const Case& c : cases) {
        std::string more = "11 0 obj\n9\nendobj\n12 0 obj\n2\nendobj\n";
        Opened doc(document(c.entries, c.data, kFiveAndSix, more));
        EXPECT_EQ(doc.fetched(5), c.fetched5) << c.name;
        EXPECT_EQ(doc.fetched(6), c.fetched6) << c.name;
        EXPECT_EQ(doc.bytes(5), c.bytes5) << c.name;
        EXPECT_EQ(doc.bytes(6), c.bytes6) << c.name;
    }
}

TEST(ObjectStreamTest, NumbersOutsideTheTableAreCorrupted)
{
    Opened doc(document(streamEntries(kHeader), kHeader + kMembers));
    int32_t size = int32_t(doc.xref().entries().size());
    for (int32_t num : {-1, size}) {
        int32_t length = 0;
        try {
            doc.xref().compressedObjectBytes(num, 0, length);
            ADD_FAILURE() << num;
        } catch (const CPdfException& error) {
            EXPECT_STREQ(error.message(), "Corrupted PDF file type 2") << num;
        }
    }
    // An entry that is not compressed names no object stream.
    EXPECT_EQ(doc.bytes(1), "none");
}

// Streams decoded ahead of their use on other threads give the members that
// decoding at their use gives, whatever the order ahead and whether a
// member is first had as a text or fetched: streams taken ahead, with data
// that breaks off and a broken header, and streams that are not: a Length
// in an object of its own or kept in an object stream, no filter.
TEST(ObjectStreamTest, DecodingAheadGivesWhatDecodingAtUseGives)
{
    // The entries of stream num, which holds member num + 1.
    auto objectStream = [](int32_t num, const std::string& filter, const std::string& more = "") {
        std::string header = std::to_string(num + 1) + " 0 ";
        return "/Type /ObjStm /N 1 /First " + std::to_string(header.size()) + filter + more;
    };
    auto dataOf = [](int32_t num, const std::string& text) {
        return testsupport::deflate(std::to_string(num + 1) + " 0 " + text);
    };
    const std::string flate = " /Filter /FlateDecode";
    std::string cut = dataOf(18, "(nineteen, cut short)");
    cut.resize(cut.size() / 2);
    // Stream 14's Length is member 11, kept in stream 10.
    const std::string fifteen = dataOf(14, "(fifteen)");
    std::string objects =
        streamObject(10, objectStream(10, flate), dataOf(10, std::to_string(fifteen.size()))) +
        streamObject(12, objectStream(12, flate, " /Length 30 0 R"), dataOf(12, "(thirteen)")) +
        streamObject(14, objectStream(14, flate, " /Length 11 0 R"), fifteen) +
        streamObject(16, objectStream(16, ""), "17 0 (seventeen)") +
        streamObject(18, objectStream(18, flate), cut) +
        streamObject(20, "/Type /ObjStm /N 3 /First 5" + flate, dataOf(20, "(twenty-one)")) +
        "30 0 obj\n" + std::to_string(dataOf(12, "(thirteen)").size()) + "\nendobj\n";
    const CompressedEntries members = {{11, {10, 0}}, {13, {12, 0}}, {15, {14, 0}},
                                       {17, {16, 0}}, {19, {18, 0}}, {21, {20, 0}}};
    const std::string pdf = withStreamXref(minimalBody() + objects, 40, "/Root 1 0 R", members);
    const std::vector<int32_t> used = {11, 13, 15, 17, 19, 21};
    Opened plain(pdf);
    std::vector<std::string> wanted;
    for (int32_t num : used) {
        wanted.push_back(plain.bytes(num) + " / " + plain.fetched(num));
    }
    EXPECT_EQ(wanted, (std::vector<std::string>{
                          std::to_string(fifteen.size()) + " / I:" + std::to_string(fifteen.size()),
                          "(thirteen) / S:thirteen", "(fifteen) / S:fifteen",
                          "(seventeen) / S:seventeen", wanted[4], "none / null"}));
    const std::vector<std::vector<int32_t>> orders = {
        {10, 12, 14, 16, 18, 20}, {20, 18, 16, 14, 12, 10}, {20, 99, 10, 3, -1, 12}, {}};
    for (const std::vector<int32_t>& order : orders) {
        Opened ahead(pdf);
        ahead.xref().decodeAhead(order, 2);
        for (size_t i = 0; i < used.size(); ++i) {
            EXPECT_EQ(ahead.bytes(used[i]) + " / " + ahead.fetched(used[i]), wanted[i])
                << used[i] << " with " << order.size() << " streams ahead";
        }
        ahead.xref().stopDecodingAhead();
    }
}
