// HostileDocuments: the generated files of the hostile-input cases: small
// documents with one attack each on the reader's and the engine's limits.
#ifndef CORVEX_TESTS_HOSTILEDOCUMENTS_H
#define CORVEX_TESTS_HOSTILEDOCUMENTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostile {

// Filler that makes an input as large as the memory bound speaks of.
constexpr size_t kLargestSmallInput = 1000 * 1024;

// The ID of every encrypted fixture (qpdf wrote them with a fixed one),
// which the keys of revisions 2 to 4 are made from.
constexpr const char* kFixtureId =
    "[<31415926535897932384626433832795><31415926535897932384626433832795>]";

// A one-page document; object 5 is extra, listed in the page's /Annots so
// that it belongs to the document, and holds whatever the case puts there.
std::string pageBody(const std::string& extra);

std::string classic(const std::string& extra, const std::string& trailer = "/Root 1 0 R");

// The document whose table gives object 5 at the offset given.
std::string misplacedObjectFive(int64_t offset);

// The document with one edit of its objects' text, made before its table.
std::string edited(const std::string& from, const std::string& to,
                   const std::string& extra = "<< >>");

std::string repeated(const std::string& piece, size_t times);

// The document with a cross-reference stream whose dictionary and data the
// case gives (object 6, at the end); startxref points at it.
std::string withRawXrefStream(const std::string& body, const std::string& entries,
                              const std::string& data);

// The entries of a cross-reference stream for pageBody (W [1 4 2]), the
// stream itself (object 6) right after the body.
std::string pageEntries(const std::string& body);

// A classic section whose subsection line the case gives.
std::string withSubsection(const std::string& subsection);

// Two classic sections whose Prev entries the case gives, where @OLDER and
// @NEWER stand for the offsets of the sections: the older lists objects 0 to
// 5, the newer only object 5 again.
std::string withPrevChain(const std::string& olderPrev, const std::string& newerPrev);

// Object stream 7 holding objects 8 and 9; its dictionary entries are the
// case's (N, First, Length may lead back into it). Objects 8 and 9 are listed
// as compressed in stream streamOfMembers, and stream 7 itself as in use or,
// with selfCompressed, as compressed in itself.
std::string withObjectStream(const std::string& dictionary, int32_t streamOfMembers,
                             bool selfCompressed);

// The body followed by a comment line of filler that brings it to about
// kLargestSmallInput bytes, so that its bounds are those of a 1 MiB file.
std::string paddedToLargestSmallInput(const std::string& body);

// A flate object stream of one object padded with white space: 64 KiB
// that decode to 64 MiB.
std::string objectStreamBomb();

// A file just under 1 MiB with eight object streams of one member each,
// every one decoding to 8 MiB: each is within what one stream of such a file
// could be, together they claim 64 MiB.
std::string objectStreamsBeyondTheFile();

// A file just under 1 MiB with an object stream whose data fills a predictor
// row of 16 million bytes.
std::string objectStreamOfHugeRows();

// A file just under 1 MiB whose objects 20 on alternate between object
// streams that each decode to decodedBytes (within what the file's streams
// may decode to together), so that no cache of a few streams holds the next
// one asked for. With lengths, a stream object follows for each of those
// objects, its Length naming it.
std::string alternatingObjectStreams(int32_t streamCount, size_t decodedBytes, int32_t objects,
                                     bool lengths);

// A content stream with the predictor parameters given.
std::string predicted(const std::string& parameters);

// The same parameters on the cross-reference stream, which is decoded at open.
std::string predictedXrefStream(const std::string& parameters);

std::string xrefStream(const std::string& entries);

// A document whose objects 6 to 6 + count - 1 form a chain, each holding a
// reference to the next where the link text has "@"; the last holds none.
// Object 5 starts it. All links have one text, so that, merged after a copy
// of itself, every link of the second copy is a duplicate.
std::string chain(int32_t count, const std::string& link);

// A document with an outline of one item (object 7) whose root names the
// given numbers as its first and last items.
std::string outlined(const std::string& first, const std::string& last);

// A document whose catalog names object n as its outline root.
std::string outlinedRoot(const std::string& n);

// Two objects that refer to each other, with texts that equal those of the
// first input's own copy: duplicate detection meets the cycle.
std::string referenceCycle();

// A one-page document whose catalog has the entries given, with the objects
// given after its own (numbered from 6); its annotation links to the named
// destination (a), so that a join renames the use when it renames the name.
std::string withCatalogParts(const std::string& entries, const std::string& objects);

// A destination name tree of count names in leaves of a thousand, under one
// root (object 6): the leaves are objects 7 on.
std::string manyNames(int32_t count);
// A structure tree whose root (object 6) is also its parent tree's, of
// count keys in leaves of a thousand.
std::string manyParentTreeKeys(int32_t count);

// A one-page tagged document: its structure tree root is object 6 with the
// entries given, the objects given follow (numbered from 7); its page has
// parent tree key 0, its annotation (object 5) key 1; its catalog has the
// entries given besides.
std::string withStructure(const std::string& rootEntries, const std::string& objects,
                          const std::string& catalogEntries = "");

// The encryption dictionary of an encrypted fixture, with the first match of
// pattern replaced (an empty pattern changes nothing).
std::string fixtureDictionary(const std::string& name, const char* pattern = "",
                              const std::string& replacement = "");

// The document with object 6 as its encryption dictionary (a sound one
// opens it, whose strings and streams are then read as encrypted).
std::string encrypted(const std::string& dictionary, const std::string& id = kFixtureId);

// An object stream (7, unfiltered, object 8 in it) in a file that the
// fixture's dictionary opens: the stream is decrypted before it is read.
std::string encryptedObjectStream(const std::string& fixture);

// Files without a usable table, which the reader scans whole to repair.
// A MiB of object headers, one after another, each of its own number.
std::string headersFillingAMebibyte();

// Object 4's stream data holds a false catalog and trailer, many times over:
// the scan must take neither.
std::string headersInsideStreamData();

// Two object streams, each listing the other among its members.
std::string objectStreamsNamingEachOther();

} // namespace hostile

#endif
