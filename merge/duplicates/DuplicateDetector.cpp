// DuplicateDetector: the fingerprints of the written objects, and the run
// over the second input that marks its duplicates.
#include "duplicates/DuplicateDetector.h"

#include "duplicates/SecondInputWatcher.h"
#include "duplicates/TargetObjects.h"
#include "io/MergeInput.h"
#include "io/Renumbering.h"

namespace {
// A written object whose body is at least this long gets its fingerprint
// only when a second-input object of the same body length is compared.
constexpr uint64_t LazyFingerprintLength = 256;
constexpr int32_t NotExamined = -1;
} // namespace

void DuplicateDetector::recordWritten(int32_t number, const ObjectText& text)
{
    uint64_t bodyLength = text.bodyLength();
    writtenBodyLengths.add(bodyLength, text.header.generation);
    // Longer bodies (stream data above all) cost the most to fingerprint, and
    // only a second-input object of the same body length and generation can
    // match them, which few have: their fingerprint is taken when such a
    // candidate is first compared (see addPendingFingerprints), so most of
    // them are never looked at twice. The outcome is the same, since the
    // table's answer for a key does not depend on the order of adding.
    if (bodyLength >= LazyFingerprintLength) {
        pendingFingerprints[BodyLengths::key(bodyLength, text.header.generation)].push_back(number);
        return;
    }
    addFingerprint(number, text);
}

void DuplicateDetector::addFingerprint(int32_t number, const ObjectText& text)
{
    TextFingerprint fingerprint;
    text.forEachPiece(text.bodyStart(), [&fingerprint](const uint8_t* piece, size_t length) {
        fingerprint.append(piece, length);
    });
    fingerprints.add(fingerprint.count, fingerprint.crc, text.header.generation, fingerprint.length,
                     number);
}

void DuplicateDetector::compareTarget(TargetObjects& objects)
{
    target = &objects;
    writtenBodyLengths.setOthers([&objects](uint64_t length, int32_t generation) {
        return objects.mayHold(length, generation);
    });
}

void DuplicateDetector::addPendingFingerprints(uint64_t bodyLength, int32_t generation,
                                               bool stream)
{
    if (target != nullptr) {
        addTargetFingerprints(bodyLength, generation, stream);
    }
    auto pending = pendingFingerprints.find(BodyLengths::key(bodyLength, generation));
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
        if (revoked.count(n) == 0 &&
            first->readObjectText(n, text, nullptr, StreamData::MayStayInFile)) {
            addFingerprint(n, text);
        }
    }
}

// The target's objects that may have this body length, read now, each of
// them once: its fingerprint is then taken whatever its length, so that it
// is found by the candidates of its own. Those the update writes again
// (revoked) and object streams stand for nothing.
void DuplicateDetector::addTargetFingerprints(uint64_t bodyLength, int32_t generation, bool stream)
{
    std::vector<int32_t> numbers;
    target->takeCandidates(bodyLength, generation, stream, numbers);
    ObjectText text;
    for (int32_t n : numbers) {
        if (revoked.count(n) == 0 &&
            first->readObjectText(n, text, nullptr, StreamData::MayStayInFile) &&
            !text.isObjectStream()) {
            addFingerprint(n, text);
        }
    }
}

SecondInputWatcher::~SecondInputWatcher() = default;

void DuplicateDetector::matchDuplicates(MergeInput& secondInput, Renumbering& secondNumbering,
                                        JobConsole& console, SecondInputWatcher* textWatcher)
{
    second = &secondInput;
    numbering = &secondNumbering;
    watcher = textWatcher;
    summariseSecondInput(secondInput, console);
    if (watcher != nullptr) {
        watcher->sweepDone(secondInput);
        for (int32_t n = 1; n < secondInput.count(); ++n) {
            summaries[n].rewritten = watcher->rewrites(n);
        }
    }
    size_t count = static_cast<size_t>(secondInput.count());
    examinationDepth.assign(count, NotExamined);
    failedAt[0].assign(count, -1);
    failedAt[1].assign(count, -1);
    everFailed.assign(count, 0);
    failureEpoch = 0;

    for (int32_t n = 1; n < secondInput.count(); ++n) {
        if (!secondInput.isFree(n) && !secondNumbering.isReplaced(n)) {
            tryReplace(n, false);
        }
    }

    // The object that holds the second input's page count is always written
    // as its own object: the merged root's count is computed from it.
    int32_t q = secondInput.referenceIn(secondInput.pagesRoot(), "Count");
    if (q > 0 && q < secondInput.count()) {
        secondNumbering.replacements[q] = ObjectReplacement{q, false};
    }
    shared = Shared();
    for (int32_t n = 1; n < secondInput.count(); ++n) {
        if (secondNumbering.isReplaced(n)) {
            const Summary& summary = summaries[n];
            ++shared.objects;
            shared.bytes += summary.tail.length;
            for (uint32_t r = 0; r < summary.referenceCount; ++r) {
                shared.bytes += summaryReferences[summary.firstReference + r].segment.length;
            }
        }
    }
    releaseExaminations();
}

void DuplicateDetector::releaseExaminations()
{
    std::vector<Examination>().swap(stack);
    std::vector<int32_t>().swap(examinationDepth);
    std::vector<int32_t>().swap(failedAt[0]);
    std::vector<int32_t>().swap(failedAt[1]);
    std::vector<uint8_t>().swap(everFailed);
    std::vector<Summary>().swap(summaries);
    std::vector<SummaryReference>().swap(summaryReferences);
    second = nullptr;
    numbering = nullptr;
    watcher = nullptr;
}
