// DuplicateDetector: finds the second-input objects that repeat an object
// already written. One that repeats an object (the same text, and references
// that lead to the same objects) is left out, and every reference to it names
// the existing object instead. Objects that carry page-tree or structural
// links are never replaced, except where an annotation leads to them.
//
// Format notes: an object is compared by the fingerprint of its text from
// the second byte after its "obj" keyword (TextFingerprint). In a
// second-input text every reference number is first mapped to the output
// number it will have, so a match means the same text and the same
// referenced objects. The fingerprints of the written objects sit in one hash
// table; the lowest output number wins, and only an object of the same
// generation may stand for another, since references keep their generation.
//
// The second input is read once, in file and object-stream order, into
// summaries (DuplicateDetector_summaries.cpp). Examinations then follow
// references depth first over the summaries (DuplicateDetector_examine.cpp).
#ifndef CORVEX_MERGE_DUPLICATES_DUPLICATEDETECTOR_H
#define CORVEX_MERGE_DUPLICATES_DUPLICATEDETECTOR_H

#include "duplicates/FingerprintTable.h"
#include "duplicates/TextFingerprint.h"
#include "text/ObjectText.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class JobConsole;
class MergeInput;
class TargetObjects;
class Renumbering;
class SecondInputWatcher;

class DuplicateDetector
{
public:
    // first: the input whose objects are written before the comparison; its
    // longer objects are read again when a candidate of their length comes.
    explicit DuplicateDetector(MergeInput& first) : first(&first) {}
    DuplicateDetector(const DuplicateDetector&) = delete;
    DuplicateDetector& operator=(const DuplicateDetector&) = delete;

    // Object number n was written with this text and may stand for a
    // second-input object.
    void recordWritten(int32_t number, const ObjectText& text);

    // A list join keeps one detector for all its files: the objects written
    // are read again from here from now on (the list's output so far).
    void readWrittenFrom(MergeInput& written) { first = &written; }
    // Object number n, recorded before, is written again changed by a later
    // file's join: it stands for no second-input object any more. Also for
    // an update's target objects that the update writes again.
    void revoke(int32_t number) { revoked.insert(number); }

    // An update: the first input is its target, whose objects stand written
    // without having been recorded; they are compared as objects lends them
    // (TargetObjects), read when a candidate of their length comes.
    void compareTarget(TargetObjects& objects);

    // Compares every object of second with the objects written and marks in
    // numbering each one that stands replaced, with the object that stands for
    // it. watcher (when given) sees every text read and names the objects
    // that are rewritten as they are copied: those are never replaced.
    void matchDuplicates(MergeInput& second, Renumbering& numbering, JobConsole& console,
                         SecondInputWatcher* watcher = nullptr);

    // What the last matchDuplicates left out: the second-input objects that
    // stand replaced, and the bytes of their texts after the header
    // (reference numbers aside), which the output does not hold again.
    struct Shared
    {
        int64_t objects = 0;
        uint64_t bytes = 0;
    };
    const Shared& lastShared() const { return shared; }

private:
    // What the comparison needs of one second-input object, taken in one
    // sweep over the input so that no object is read twice while the
    // examinations follow references back and forth. The text from the body
    // start is kept as the fingerprints of the pieces between reference
    // numbers, so that the fingerprint with mapped numbers is computed
    // without the text.
    struct Summary
    {
        int32_t generation = 0;
        uint32_t firstReference = 0; // index into references
        uint32_t referenceCount = 0;
        TextFingerprint tail; // the piece after the last reference number
        bool readable = false;
        bool excluded = false;    // holds a text that keeps it from being replaced
        bool annotParent = false; // holds "Annot": its references are reached from an annotation
        bool unmatchable = false; // read without its stream data (ObjectText::bodySkipped)
        bool rewritten = false;   // copied changed by a join: nothing may stand for it
        bool stream = false;
    };
    struct SummaryReference
    {
        int32_t number = 0;      // the referenced object
        TextFingerprint segment; // the piece before this reference's number
    };
    // One object under examination, on the examinations' stack.
    struct Examination
    {
        int32_t number;
        int32_t depth;
        bool annotParent; // how it was reached: decides the exclusions
        uint32_t nextReference;
        int32_t lowestExamined; // shallowest object under examination met below
    };
    // What entering an object's examination comes to.
    enum class Entry
    {
        Refused,        // it cannot be replaced (free, beyond the table, failed before)
        StandsReplaced, // replaced already, or under examination further up
        Examining,      // pushed: its references come next
        RefusedAtOnce,  // pushed, and fails at once (unreadable, rewritten or excluded)
    };

    void addFingerprint(int32_t number, const ObjectText& text);
    // Fingerprints of the written objects of this body length not taken
    // yet; stream: the candidate compared is a stream.
    void addPendingFingerprints(uint64_t bodyLength, int32_t generation, bool stream);
    void addTargetFingerprints(uint64_t bodyLength, int32_t generation, bool stream);

    // DuplicateDetector_summaries.cpp
    void summariseSecondInput(MergeInput& second, JobConsole& console);
    void summarise(int32_t n, const ObjectText& text, JobConsole& console);

    // DuplicateDetector_examine.cpp
    bool tryReplace(int32_t n, bool annotParent);
    Entry enter(int32_t n, bool annotParent);
    void finish(bool replaced, int32_t target);
    bool failAll();
    bool mappedFingerprint(const Summary& summary, TextFingerprint& fingerprint,
                           int32_t& lowestExamined) const;
    void releaseExaminations();

    MergeInput* first;
    TargetObjects* target = nullptr;
    FingerprintTable fingerprints;
    std::unordered_set<int32_t> revoked;
    // Body lengths (and generations) of the objects that may stand for
    // another, whether their fingerprint is taken yet or pending.
    BodyLengths writtenBodyLengths;
    // First-input objects of long bodies whose fingerprint is not taken yet,
    // by BodyLengths::key.
    std::unordered_map<uint64_t, std::vector<int32_t>> pendingFingerprints;

    // State of one matchDuplicates run.
    MergeInput* second = nullptr;
    Renumbering* numbering = nullptr;
    SecondInputWatcher* watcher = nullptr;
    std::vector<Summary> summaries;
    std::vector<SummaryReference> summaryReferences;
    std::vector<Examination> stack;
    std::vector<int32_t> examinationDepth;
    std::vector<int32_t> failedAt[2];
    std::vector<uint8_t> everFailed;
    int32_t failureEpoch = 0;
    Shared shared;
};

#endif
