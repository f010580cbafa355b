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
// written objects sit in one hash table; the lowest output number wins.
//
// Examinations follow references depth first (kept on an explicit stack,
// since real files chain thousands of objects). A failed examination is
// remembered, keyed by whether an annotation led to it, so an object reached
// along many paths is examined once: the record holds only while no object
// that once failed has since been replaced, and only for examinations that
// met no object still under examination further up.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "MergeMessages.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

using namespace ObjectTextScanner;

namespace
{
constexpr int32_t NotExamined = -1;
// Texts whose presence keeps an object from being replaced (unless an
// annotation leads to it): pages and page trees, object streams, anything
// with a parent, TrueType font programs.
constexpr const char* Exclusions[] = {"/Page", "/Pages", "/ObjStm", "/Parent", "/FontFile2"};

struct Examination
{
    int32_t number;
    int32_t depth;
    bool annotParent;      // how it was reached: decides the exclusions
    bool childAnnotParent; // its text contains "Annot"
    size_t nextReference = 0;
    int32_t lowestExamined = INT32_MAX; // shallowest object under examination met below
    ObjectText text;
};
} // namespace

void PdfMerger::recordFingerprint(int32_t number, const ObjectText& text)
{
    int32_t count = 0;
    uint32_t crc = 0;
    int32_t unused = INT32_MAX;
    textFingerprint(text, false, count, crc, unused);
    OutputEntry& entry = outputEntries[number];
    entry.significantCount = count;
    entry.fingerprint = crc;
    fingerprints.add(count, crc, text.header.generation, number);
}

// The fingerprint of a text from its body start. With mapReferences, each
// reference number is replaced by its output number first; a reference to an
// object still under examination (no final number yet) gives no fingerprint.
bool PdfMerger::textFingerprint(const ObjectText& text, bool mapReferences, int32_t& count,
                                uint32_t& crc, int32_t& lowestExamined) const
{
    const uint8_t* bytes = text.data();
    size_t cursor = text.bodyStart();
    uLong sum = crc32(0L, Z_NULL, 0);
    count = 0;
    auto addBytes = [&](const uint8_t* from, size_t length) {
        sum = crc32(sum, from, static_cast<uInt>(length));
        count += countSignificant(from, length);
    };
    if (mapReferences) {
        for (const Reference& reference : text.head.references) {
            if (reference.numberBegin < cursor) {
                continue;
            }
            int32_t m = reference.number;
            if (m >= 0 && m < count2 && examinationDepth[m] != NotExamined) {
                lowestExamined = std::min(lowestExamined, examinationDepth[m]);
                return false;
            }
            addBytes(bytes + cursor, reference.numberBegin - cursor);
            std::string digits = std::to_string(mapSecondNumber(m));
            addBytes(reinterpret_cast<const uint8_t*>(digits.data()), digits.size());
            cursor = reference.numberEnd;
        }
    }
    addBytes(bytes + cursor, text.size() - cursor);
    crc = static_cast<uint32_t>(sum);
    return true;
}

void PdfMerger::matchDuplicates()
{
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
    examinationDepth.clear();
    examinationDepth.shrink_to_fit();
}

bool PdfMerger::tryReplace(int32_t start, bool startAnnotParent)
{
    std::vector<Examination> stack;

    // Starts the examination of n below the top of the stack. Returns 1 when
    // n stands replaced (or is under examination), 0 when it cannot be, and
    // 2 when its examination was pushed and goes on.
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
        const XrefEntry& entry = (*secondEntries)[n];
        if (entry.kind == XrefEntryKind::InUse &&
            static_cast<uint64_t>(static_cast<uint32_t>(secondXref->headerOffset)) +
                    static_cast<uint32_t>(entry.offset) >
                inputFile2.size()) {
            fail(MergeMessages::FindInFileError);
        }
        stack.emplace_back();
        Examination& examination = stack.back();
        examination.number = n;
        examination.depth = static_cast<int32_t>(stack.size()) - 1;
        examination.annotParent = annotParent;
        replacements[n].replaced = 1;
        examinationDepth[n] = examination.depth;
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

    int first = enter(start, startAnnotParent);
    if (first != 2) {
        return first == 1;
    }
    bool result = false;
    // Set when the examination on top has just been pushed.
    bool fresh = true;
    while (!stack.empty()) {
        Examination& top = stack.back();
        if (fresh) {
            fresh = false;
            bool usable = readObjectText(inputFile2, top.number, secondXref, *secondEntries,
                                         top.text);
            const uint8_t* body = top.text.data();
            size_t from = top.text.bodyStart();
            size_t end = top.text.size();
            if (usable && !top.annotParent) {
                for (const char* exclusion : Exclusions) {
                    if (findInText(body, from, end, exclusion) != 0) {
                        usable = false;
                        break;
                    }
                }
            }
            if (!usable) {
                // A failure ends every examination on the stack: each parent
                // needs all its references replaceable.
                while (!stack.empty()) {
                    finish(false, 0);
                }
                result = false;
                break;
            }
            top.childAnnotParent = findInText(body, from, end, "Annot") != 0;
        }
        Examination& current = stack.back();
        if (current.nextReference < current.text.head.references.size()) {
            int32_t m = current.text.head.references[current.nextReference++].number;
            int outcome = enter(m, current.childAnnotParent);
            if (outcome == 2) {
                fresh = true;
            } else if (outcome == 0) {
                while (!stack.empty()) {
                    finish(false, 0);
                }
                result = false;
            }
            continue;
        }
        // Every reference stands replaced: look for a written object alike.
        int32_t count = 0;
        uint32_t crc = 0;
        int32_t target = 0;
        if (textFingerprint(current.text, true, count, crc, current.lowestExamined)) {
            target = fingerprints.find(count, crc, current.text.header.generation);
        }
        if (target == 0) {
            while (!stack.empty()) {
                finish(false, 0);
            }
            result = false;
            break;
        }
        finish(true, target);
        result = true;
    }
    return result;
}
