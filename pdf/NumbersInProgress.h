// NumbersInProgress: the objects whose fetch or decoding is under way, kept
// as a list so that a file whose objects lead back to themselves (a /Length
// that is its own stream, object streams listing each other) is caught
// instead of recursing without end.
#ifndef CORVEX_PDF_NUMBERSINPROGRESS_H
#define CORVEX_PDF_NUMBERSINPROGRESS_H

#include <algorithm>
#include <cstdint>
#include <vector>

// Pushes a number onto a list of work in progress and pops it on every way out.
class InProgress
{
public:
    InProgress(std::vector<int32_t>& list, int32_t number) : list(list) { list.push_back(number); }
    ~InProgress() { list.pop_back(); }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

private:
    std::vector<int32_t>& list;
};

inline bool contains(const std::vector<int32_t>& list, int32_t number)
{
    return std::find(list.begin(), list.end(), number) != list.end();
}

#endif
