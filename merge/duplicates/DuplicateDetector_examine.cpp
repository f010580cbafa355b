// DuplicateDetector: the examinations. They follow references depth first
// over the summaries, kept on an explicit stack since real files chain
// thousands of objects. An object stands replaced when every object it
// refers to does and a written object has its fingerprint with the numbers
// mapped. A failed examination is remembered, keyed by whether an annotation
// led to it, so an object reached along many paths is examined once: the
// record holds only while no object that once failed has since been
// replaced, and only for examinations that met no object still under
// examination further up.
#include "duplicates/DuplicateDetector.h"

#include "io/MergeInput.h"
#include "io/Renumbering.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {
constexpr int32_t NotExamined = -1;
} // namespace

// Starts the examination of n on top of the stack.
DuplicateDetector::Entry DuplicateDetector::enter(int32_t n, bool annotParent)
{
    if (n <= 0 || n >= second->count() || second->isFree(n)) {
        return Entry::Refused;
    }
    if (numbering->isReplaced(n)) {
        if (examinationDepth[n] != NotExamined && !stack.empty()) {
            stack.back().lowestExamined =
                std::min(stack.back().lowestExamined, examinationDepth[n]);
        }
        return Entry::StandsReplaced;
    }
    if (failedAt[annotParent ? 1 : 0][n] == failureEpoch) {
        return Entry::Refused;
    }
    int32_t depth = static_cast<int32_t>(stack.size());
    stack.push_back(Examination{n, depth, annotParent, 0, INT32_MAX});
    numbering->replacements[n].replaced = true;
    examinationDepth[n] = depth;
    const Summary& summary = summaries[n];
    if (!summary.readable || summary.rewritten || (summary.excluded && !annotParent)) {
        return Entry::RefusedAtOnce;
    }
    return Entry::Examining;
}

// Ends the examination on top of the stack.
void DuplicateDetector::finish(bool replaced, int32_t target)
{
    Examination& examination = stack.back();
    int32_t n = examination.number;
    examinationDepth[n] = NotExamined;
    if (replaced) {
        numbering->replacements[n] = ObjectReplacement{target, true};
        if (everFailed[n]) {
            ++failureEpoch; // what failed before may succeed now
        }
    } else {
        numbering->replacements[n].replaced = false;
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
}

// A failure ends every examination on the stack: each parent needs all its
// references replaceable.
bool DuplicateDetector::failAll()
{
    while (!stack.empty()) {
        finish(false, 0);
    }
    return false;
}

bool DuplicateDetector::tryReplace(int32_t start, bool startAnnotParent)
{
    switch (enter(start, startAnnotParent)) {
    case Entry::Refused:
        return false;
    case Entry::StandsReplaced:
        return true;
    case Entry::RefusedAtOnce:
        return failAll();
    case Entry::Examining:
        break;
    }
    while (!stack.empty()) {
        Examination& current = stack.back();
        const Summary& summary = summaries[current.number];
        if (current.nextReference < summary.referenceCount) {
            int32_t m = summaryReferences[summary.firstReference + current.nextReference].number;
            ++current.nextReference;
            Entry entry = enter(m, summary.annotParent);
            if (entry == Entry::Refused || entry == Entry::RefusedAtOnce) {
                return failAll();
            }
            continue;
        }
        // Every reference stands replaced: look for a written object alike.
        TextFingerprint fingerprint;
        int32_t target = 0;
        if (!summary.unmatchable &&
            mappedFingerprint(summary, fingerprint, current.lowestExamined)) {
            addPendingFingerprints(fingerprint.length, summary.generation, summary.stream);
            target = fingerprints.find(fingerprint.count, fingerprint.crc, summary.generation,
                                       fingerprint.length);
            if (target != 0 && !revoked.empty() && revoked.count(target) != 0) {
                target = 0;
            }
        }
        if (target == 0) {
            return failAll();
        }
        finish(true, target);
    }
    return true;
}

// The fingerprint of a summarised text with every reference number mapped
// to its output number; none while a reference names an object still under
// examination (it has no final number yet).
bool DuplicateDetector::mappedFingerprint(const Summary& summary, TextFingerprint& fingerprint,
                                          int32_t& lowestExamined) const
{
    fingerprint = TextFingerprint();
    char digits[16];
    for (uint32_t i = 0; i < summary.referenceCount; ++i) {
        const SummaryReference& reference = summaryReferences[summary.firstReference + i];
        int32_t m = reference.number;
        if (m >= 0 && m < second->count() && examinationDepth[m] != NotExamined) {
            lowestExamined = std::min(lowestExamined, examinationDepth[m]);
            return false;
        }
        fingerprint.append(reference.segment);
        std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, numbering->mapSecondNumber(m));
        fingerprint.append(digits, static_cast<size_t>(written.ptr - digits));
    }
    fingerprint.append(summary.tail);
    return true;
}
