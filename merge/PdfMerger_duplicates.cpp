// Duplicate object detection. Before the second input's objects are
// written, each of them is compared with the objects already written; one
// that repeats an object (the same text, and references that lead to the
// same objects) is left out and every reference to it names the existing
// object instead. Objects that carry page-tree or structural links are never
// replaced, except where an annotation leads to them.
//
// Format notes: an object is compared by a fingerprint of its text from the
// second byte after its "obj" keyword: the count of characters other than
// space, CR and LF, and a CRC-32. In a second-input text every reference
// number is first mapped to the output number it will have, so a match means
// the same text and the same referenced objects. The fingerprints of the
// written objects sit in one hash table; the lowest output number wins, and
// only an object of the same generation may stand for another, since
// references keep their generation.
//
// The second input is read once, in file and object-stream order, into
// summaries (see DuplicateSummary). Examinations then follow references
// depth first over the summaries (kept on an explicit stack, since real
// files chain thousands of objects). A failed examination is remembered,
// keyed by whether an annotation led to it, so an object reached along many
// paths is examined once: the record holds only while no object that once
// failed has since been replaced, and only for examinations that met no
// object still under examination further up.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "MergeMessages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>

using namespace ObjectTextScanner;

namespace {
constexpr int32_t NotExamined = -1;
// A written object whose body is at least this long gets its fingerprint
// only when a second-input object of the same body length is compared.
constexpr uint64_t LazyFingerprintLength = 256;
// Texts whose presence keeps an object from being replaced (unless an
// annotation leads to it): pages and page trees, object streams, anything
// with a parent, TrueType font programs.
constexpr const char* Exclusions[] = {"/Page", "/Pages", "/ObjStm", "/Parent", "/FontFile2"};

// Whether any of the exclusions occurs in the text: one pass over its "/".
bool hasExclusion(const uint8_t* text, size_t from, size_t end)
{
    const uint8_t* p = text + from;
    const uint8_t* limit = text + end;
    while (p < limit) {
        p = static_cast<const uint8_t*>(std::memchr(p, '/', static_cast<size_t>(limit - p)));
        if (p == nullptr) {
            return false;
        }
        size_t left = static_cast<size_t>(limit - p);
        for (const char* exclusion : Exclusions) {
            size_t length = std::strlen(exclusion);
            if (left >= length && std::memcmp(p, exclusion, length) == 0) {
                return true;
            }
        }
        ++p;
    }
    return false;
}

struct Examination
{
    int32_t number;
    int32_t depth;
    bool annotParent; // how it was reached: decides the exclusions
    uint32_t nextReference;
    int32_t lowestExamined; // shallowest object under examination met below
};

// Count and CRC of a piece of text, taken chunk by chunk so that the
// second look at each chunk finds it still in the cache.
void countAndCrc(const uint8_t* bytes, size_t length, int32_t& count, uint32_t& crc)
{
    const size_t chunkSize = 16 * 1024;
    count = 0;
    uLong sum = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < length; done += chunkSize) {
        size_t piece = std::min(chunkSize, length - done);
        count += PdfMerger::countSignificant(bytes + done, piece);
        sum = crc32(sum, bytes + done, static_cast<uInt>(piece));
    }
    crc = static_cast<uint32_t>(sum);
}

uint32_t crcJoin(uint32_t first, uint32_t second, uint64_t secondLength)
{
    // Joining is linear in first, so a zero first (nothing before, or a text
    // whose CRC is zero) gives second unchanged; an empty second piece leaves
    // first. Both are common and spare zlib's costly shift by the length.
    if (first == 0) {
        return second;
    }
    if (secondLength == 0) {
        return first;
    }
    return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}
} // namespace

void PdfMerger::recordFingerprint(int32_t number, const ObjectText& text)
{
    uint64_t bodyLength = text.size() - text.bodyStart();
    uint64_t key = bodyLengthKey(bodyLength, text.header.generation);
    writtenBodyLengths.insert(key);
    // Longer bodies (stream data above all) cost the most to fingerprint, and
    // only a second-input object of the same body length and generation can
    // match them, which few have: their fingerprint is taken when such a
    // candidate is first compared (see addPendingFingerprints), so most of
    // them are never looked at twice. The outcome is the same, since the
    // table's answer for a key does not depend on the order of adding.
    if (bodyLength >= LazyFingerprintLength) {
        pendingFingerprints[key].push_back(number);
        return;
    }
    addFingerprint(number, text);
}

void PdfMerger::addFingerprint(int32_t number, const ObjectText& text)
{
    size_t from = text.bodyStart();
    int32_t count = 0;
    uint32_t crc = 0;
    countAndCrc(text.data() + from, text.size() - from, count, crc);
    OutputEntry& entry = outputEntries[number];
    entry.significantCount = count;
    entry.fingerprint = crc;
    fingerprints.add(count, crc, text.header.generation, text.size() - from, number);
}

void PdfMerger::addPendingFingerprints(uint64_t bodyLength, int32_t generation)
{
    auto pending = pendingFingerprints.find(bodyLengthKey(bodyLength, generation));
    if (pending == pendingFingerprints.end()) {
        return;
    }
    std::vector<int32_t> numbers;
    numbers.swap(pending->second);
    pendingFingerprints.erase(pending);
    // The first input is unchanged since these objects were written, so
    // their texts read again are the texts written.
    ObjectText text;
    for (int32_t n : numbers) {
        if (readObjectText(inputFile1, n, firstXref, *firstEntries, text)) {
            addFingerprint(n, text);
        }
    }
}

void PdfMerger::summarise(int32_t n, const ObjectText& text)
{
    DuplicateSummary& summary = summaries[n];
    summary.readable = 1;
    summary.generation = text.header.generation;
    if (text.bodySkipped) {
        summary.unmatchable = 1;
        return;
    }
    const uint8_t* bytes = text.data();
    size_t from = text.bodyStart();
    size_t end = text.size();
    countSearch(); // the exclusions count as one search toward the progress dots
    summary.excluded = hasExclusion(bytes, from, end) ? 1 : 0;
    summary.annotParent = findInText(bytes, from, end, "Annot") != 0 ? 1 : 0;
    summary.firstReference = static_cast<uint32_t>(summaryReferences.size());
    size_t cursor = from;
    for (const Reference& reference : text.head.references) {
        if (reference.numberBegin < cursor) {
            continue;
        }
        SummaryReference record;
        record.number = reference.number;
        record.segmentLength = reference.numberBegin - cursor;
        countAndCrc(bytes + cursor, reference.numberBegin - cursor, record.segmentCount,
                    record.segmentCrc);
        summaryReferences.push_back(record);
        cursor = reference.numberEnd;
    }
    summary.referenceCount =
        static_cast<uint32_t>(summaryReferences.size()) - summary.firstReference;
    summary.tailLength = end - cursor;
    countAndCrc(bytes + cursor, end - cursor, summary.tailCount, summary.tailCrc);
}

void PdfMerger::summariseSecondInput()
{
    summaries.assign(static_cast<size_t>(count2), DuplicateSummary());
    summaryReferences.clear();
    summaryReferences.reserve(static_cast<size_t>(count2) * 4);
    // File order for objects in the file, stream order for those in object
    // streams, so the file is read forward and each stream decoded once.
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(count2));
    uint64_t headerOffset = static_cast<uint32_t>(secondXref->headerOffset);
    for (int32_t n = 1; n < count2; ++n) {
        const XrefEntry& entry = (*secondEntries)[n];
        if (entry.kind == XrefEntryKind::InUse) {
            // A duplicate examination cannot search an object beyond the file's end.
            if (headerOffset + static_cast<uint32_t>(entry.offset) > inputFile2.size()) {
                fail(MergeMessages::FindInFileError);
            }
            order.push_back(n);
        } else if (entry.kind == XrefEntryKind::Compressed) {
            order.push_back(n);
        }
    }
    const std::vector<XrefEntry>& entries = *secondEntries;
    std::stable_sort(order.begin(), order.end(), [&entries](int32_t a, int32_t b) {
        const XrefEntry& x = entries[a];
        const XrefEntry& y = entries[b];
        if (x.kind != y.kind) {
            return x.kind == XrefEntryKind::InUse;
        }
        if (x.kind == XrefEntryKind::InUse) {
            return static_cast<uint32_t>(x.offset) < static_cast<uint32_t>(y.offset);
        }
        return x.offset != y.offset ? x.offset < y.offset : x.generation < y.generation;
    });
    ObjectText text;
    for (int32_t n : order) {
        if (readObjectText(inputFile2, n, secondXref, *secondEntries, text, true)) {
            summarise(n, text);
        }
    }
}

// The fingerprint of a summarised text with every reference number mapped
// to its output number; none while a reference names an object still under
// examination (it has no final number yet).
bool PdfMerger::mappedFingerprint(const DuplicateSummary& summary, int32_t& count, uint32_t& crc,
                                  uint64_t& bodyLength, int32_t& lowestExamined) const
{
    uint32_t sum = 0;
    count = 0;
    bodyLength = 0;
    char digits[16];
    for (uint32_t i = 0; i < summary.referenceCount; ++i) {
        const SummaryReference& reference = summaryReferences[summary.firstReference + i];
        int32_t m = reference.number;
        if (m >= 0 && m < count2 && examinationDepth[m] != NotExamined) {
            lowestExamined = std::min(lowestExamined, examinationDepth[m]);
            return false;
        }
        sum = crcJoin(sum, reference.segmentCrc, reference.segmentLength);
        count += reference.segmentCount;
        bodyLength += reference.segmentLength;
        // The decimal of the output number; every digit is significant.
        char* end = digits + sizeof digits;
        char* start = end;
        int64_t mapped = mapSecondNumber(m);
        uint64_t magnitude =
            mapped < 0 ? 0 - static_cast<uint64_t>(mapped) : static_cast<uint64_t>(mapped);
        do {
            *--start = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (mapped < 0) {
            *--start = '-';
        }
        size_t length = static_cast<size_t>(end - start);
        sum = static_cast<uint32_t>(
            crc32(sum, reinterpret_cast<const Bytef*>(start), static_cast<uInt>(length)));
        count += static_cast<int32_t>(length);
        bodyLength += length;
    }
    sum = crcJoin(sum, summary.tailCrc, summary.tailLength);
    count += summary.tailCount;
    bodyLength += summary.tailLength;
    crc = sum;
    return true;
}

void PdfMerger::matchDuplicates()
{
    summariseSecondInput();
    replacements.assign(static_cast<size_t>(count2), ObjectReplacement());
    for (int32_t n = 0; n < count2; ++n) {
        replacements[n].target = n;
    }
    examinationDepth.assign(static_cast<size_t>(count2), NotExamined);
    failedAt[0].assign(static_cast<size_t>(count2), -1);
    failedAt[1].assign(static_cast<size_t>(count2), -1);
    everFailed.assign(static_cast<size_t>(count2), 0);
    failureEpoch = 0;

    for (int32_t n = 1; n < count2; ++n) {
        if ((*secondEntries)[n].kind != XrefEntryKind::Free && replacements[n].replaced == 0) {
            tryReplace(n, false);
        }
    }

    // The object that holds the second input's page count is always written
    // as its own object: the merged root's count is computed from it.
    PdfObject root;
    const XrefEntry& entry = (*secondEntries)[secondPagesRoot];
    secondXref->fetch(secondPagesRoot,
                      entry.kind == XrefEntryKind::Compressed ? 0 : entry.generation, root);
    if (root.kind == PdfObjectKind::Dictionary) {
        PdfObject count;
        root.value.dictionary->lookupRaw("Count", count);
        if (count.kind == PdfObjectKind::Reference) {
            int32_t q = count.value.reference.num;
            if (q >= 0 && q < count2) {
                replacements[q] = ObjectReplacement{q, 0};
            }
        }
    }
    std::vector<int32_t>().swap(examinationDepth);
    std::vector<int32_t>().swap(failedAt[0]);
    std::vector<int32_t>().swap(failedAt[1]);
    std::vector<uint8_t>().swap(everFailed);
    std::vector<DuplicateSummary>().swap(summaries);
    std::vector<SummaryReference>().swap(summaryReferences);
    pendingFingerprints.clear();
}

bool PdfMerger::tryReplace(int32_t start, bool startAnnotParent)
{
    std::vector<Examination> stack;

    // Starts the examination of n on top of the stack. Returns 1 when n
    // stands replaced (or is under examination), 0 when it cannot be, and 2
    // when its examination was pushed and goes on.
    auto enter = [&](int32_t n, bool annotParent) -> int {
        if (n <= 0 || n >= count2 || (*secondEntries)[n].kind == XrefEntryKind::Free) {
            return 0;
        }
        if (replacements[n].replaced != 0) {
            if (examinationDepth[n] != NotExamined && !stack.empty()) {
                stack.back().lowestExamined =
                    std::min(stack.back().lowestExamined, examinationDepth[n]);
            }
            return 1;
        }
        if (rememberFailures && failedAt[annotParent ? 1 : 0][n] == failureEpoch) {
            return 0;
        }
        int32_t depth = static_cast<int32_t>(stack.size());
        stack.push_back(Examination{n, depth, annotParent, 0, INT32_MAX});
        replacements[n].replaced = 1;
        examinationDepth[n] = depth;
        const DuplicateSummary& summary = summaries[n];
        if (!summary.readable || (summary.excluded && !annotParent)) {
            return 3; // pushed, and fails at once
        }
        return 2;
    };

    // Ends the examination on top of the stack.
    auto finish = [&](bool replaced, int32_t target) {
        Examination& examination = stack.back();
        int32_t n = examination.number;
        examinationDepth[n] = NotExamined;
        if (replaced) {
            replacements[n] = ObjectReplacement{target, 1};
            if (everFailed[n]) {
                ++failureEpoch; // what failed before may succeed now
            }
        } else {
            replacements[n].replaced = 0;
            everFailed[n] = 1;
            if (examination.lowestExamined >= examination.depth) {
                failedAt[examination.annotParent ? 1 : 0][n] = failureEpoch;
            }
        }
        int32_t lowest = examination.lowestExamined;
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().lowestExamined = std::min(stack.back().lowestExamined, lowest);
        }
    };
    // A failure ends every examination on the stack: each parent needs all
    // its references replaceable.
    auto failAll = [&]() {
        while (!stack.empty()) {
            finish(false, 0);
        }
        return false;
    };

    int outcome = enter(start, startAnnotParent);
    if (outcome == 0 || outcome == 1) {
        return outcome == 1;
    }
    if (outcome == 3) {
        return failAll();
    }
    while (!stack.empty()) {
        Examination& current = stack.back();
        const DuplicateSummary& summary = summaries[current.number];
        if (current.nextReference < summary.referenceCount) {
            int32_t m = summaryReferences[summary.firstReference + current.nextReference].number;
            ++current.nextReference;
            outcome = enter(m, summary.annotParent != 0);
            if (outcome == 0 || outcome == 3) {
                return failAll();
            }
            continue;
        }
        // Every reference stands replaced: look for a written object alike.
        int32_t count = 0;
        uint32_t crc = 0;
        uint64_t bodyLength = 0;
        int32_t target = 0;
        if (!summary.unmatchable &&
            mappedFingerprint(summary, count, crc, bodyLength, current.lowestExamined)) {
            addPendingFingerprints(bodyLength, summary.generation);
            target = fingerprints.find(count, crc, summary.generation, bodyLength);
        }
        if (target == 0) {
            return failAll();
        }
        finish(true, target);
    }
    return true;
}
