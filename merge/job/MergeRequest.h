// MergeRequest: what one join is asked to do, in one of its two forms.
#ifndef CORVEX_MERGE_JOB_MERGEREQUEST_H
#define CORVEX_MERGE_JOB_MERGEREQUEST_H

#include "parts/InputShape.h"

#include <string>

struct MergeRequest
{
    enum class Form
    {
        // The pages of first, then those of second, written to output.
        TwoInputs,
        // The pages of second appended to first (the target) in place: as an
        // update written after the target's bytes where it can take one,
        // else written whole to a temporary file that then replaces the
        // target; a target that does not exist becomes a copy of second.
        InPlace,
    };

    Form form = Form::TwoInputs;
    std::string first;
    std::string second;
    std::string output; // TwoInputs only
    // Tried on every encrypted input as its owner and as its user password;
    // the empty one opens those that ask for none.
    std::string password;
    // How the input joined (second; a list's first input when it starts a
    // new output) is taken: all of it as it is unless asked otherwise.
    InputShape shape;
    // The output's objects that are no streams go into object streams, its
    // table into a cross-reference stream (MergeOutput::setCompact).
    bool compact = false;
    // InPlace: the whole target rewritten into a new file that replaces it,
    // even where an update appended to it would do (see PairJoin).
    bool rewrite = false;

    static MergeRequest twoInputs(const std::string& first, const std::string& second,
                                  const std::string& output)
    {
        return MergeRequest{Form::TwoInputs, first, second, output, std::string(), InputShape()};
    }
    static MergeRequest inPlace(const std::string& input, const std::string& target)
    {
        return MergeRequest{Form::InPlace, target, input, std::string(), std::string(), InputShape()};
    }
    bool isInPlace() const { return form == Form::InPlace; }
};

#endif
