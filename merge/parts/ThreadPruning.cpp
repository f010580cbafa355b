#include "parts/ThreadPruning.h"

#include "io/MergeInput.h"

#include <utility>

using namespace ObjectTextScanner;

namespace {
// Beads of one thread followed at most: a thread of a bead per page of
// the longest documents, and more.
constexpr size_t MaxBeads = 1000000;

struct Bead
{
    int32_t number;
    PartValue dictionary;
    int32_t next = 0;
    int32_t previous = 0;
};

int32_t referenceTo(const PartValue& dictionary, const char* key)
{
    Value value;
    return findPartEntry(dictionary, key, value) && value.isReference ? value.reference.number : 0;
}

// What a selection does to one thread.
struct ThreadCut
{
    Value span; // in /Threads
    PartValue thread;
    std::vector<Bead> kept;
    size_t beads = 0;
};

// The beads of a thread on pages taken, in their order from its first;
// seen: beads met in any thread, so a ring is followed once.
void readBeads(PartReader& reader, const std::vector<bool>& taken, std::vector<bool>& seen,
               ThreadCut& cut)
{
    int32_t n = referenceTo(cut.thread, "/F");
    Bead bead;
    while (n > 0 && static_cast<size_t>(n) < seen.size() && !seen[n] && cut.beads < MaxBeads &&
           reader.readObject(n, bead.dictionary) && bead.dictionary.isDictionary()) {
        seen[n] = true;
        ++cut.beads;
        bead.number = n;
        bead.next = referenceTo(bead.dictionary, "/N");
        bead.previous = referenceTo(bead.dictionary, "/V");
        int32_t page = referenceTo(bead.dictionary, "/P");
        if (page > 0 && static_cast<size_t>(page) < taken.size() && taken[page]) {
            cut.kept.push_back(bead);
        }
        n = bead.next;
    }
}

// The beads that stay, linked in a ring of their own.
void relink(PartReader& reader, ShapeEdits& edits, const ThreadCut& cut)
{
    MergeInput& input = reader.source();
    size_t count = cut.kept.size();
    for (size_t i = 0; i < count; ++i) {
        const Bead& bead = cut.kept[i];
        int32_t next = cut.kept[(i + 1) % count].number;
        int32_t previous = cut.kept[(i + count - 1) % count].number;
        if (bead.next != next) {
            edits.setEntry(bead.dictionary, "/N", input.referenceTo(next));
        }
        if (bead.previous != previous) {
            edits.setEntry(bead.dictionary, "/V", input.referenceTo(previous));
        }
    }
    const Bead& first = cut.kept.front();
    if (first.number != referenceTo(cut.thread, "/F")) {
        edits.setEntry(cut.thread, "/F", input.referenceTo(first.number));
        // The first bead names its thread.
        Value thread;
        if (cut.span.isReference && !findPartEntry(first.dictionary, "/T", thread)) {
            edits.setEntry(first.dictionary, "/T", input.referenceTo(cut.span.reference.number));
        }
    }
}
} // namespace

bool pruneThreads(PartReader& reader, const PartValue& catalog, const std::vector<bool>& taken,
                  ShapeEdits& edits, ShapeReport& report)
{
    Value entry;
    PartValue threads;
    if (!findPartEntry(catalog, "/Threads", entry) || reader.namesNothing(entry)) {
        return true;
    }
    if (!reader.resolve(catalog, entry, threads) || !threads.isArray()) {
        return false;
    }
    std::vector<bool> seen(static_cast<size_t>(std::max(reader.source().count(), 0)));
    std::vector<ThreadCut> cuts;
    forEachElement(threads, [&](const Value& span) {
        ThreadCut cut;
        cut.span = span;
        if (reader.resolve(threads, span, cut.thread) && cut.thread.isDictionary()) {
            readBeads(reader, taken, seen, cut);
            cuts.push_back(std::move(cut));
        }
    });
    size_t left = cuts.size();
    for (const ThreadCut& cut : cuts) {
        report.beadsDropped += static_cast<int64_t>(cut.beads - cut.kept.size());
        if (cut.kept.empty() && cut.beads > 0) {
            ++report.threadsDropped;
            --left;
        }
    }
    if (left == 0 && !cuts.empty()) {
        edits.removeEntry(catalog, "/Threads");
        return true;
    }
    for (const ThreadCut& cut : cuts) {
        if (cut.kept.empty() && cut.beads > 0) {
            edits.removeElement(threads, cut.span);
        } else if (cut.kept.size() < cut.beads) {
            relink(reader, edits, cut);
        }
    }
    return true;
}
