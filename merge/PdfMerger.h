// PdfMerger: the frame of one join. It chooses where the join is written
// (the output path, or a temporary file in the current folder that then
// replaces an in-place target), stands a copy in for the join when an
// in-place target does not exist yet, runs the join (MergeJob) and removes
// what a failed join leaves. Failures of the join are thrown as
// CPdfException; the few problems that are only printed (a failed copy or
// replacement) make appendFiles return false, with their text in problem().
#ifndef CORVEX_MERGE_PDFMERGER_H
#define CORVEX_MERGE_PDFMERGER_H

#include "FileHandle.h"
#include "JobConsole.h"
#include "MergeRequest.h"

#include <string>

class PdfMerger
{
public:
    explicit PdfMerger(bool quiet) : console(quiet) {}

    bool appendFiles(const MergeRequest& request);

    // The printed text of the problem that made appendFiles return false,
    // without its final line end.
    const std::string& problem() const { return console.problem(); }

    // The in-place form's temporary file, made in the current folder (name
    // gets its path); throws when none can be made.
    static FileHandle makeTemporary(std::string& name);
    // Replaces target by the temporary file in one step; a failure is
    // reported on console and gives false.
    static bool replaceWithTemporary(JobConsole& console, const std::string& target,
                                     const std::string& temporary);

private:
    bool copyFile(const std::string& destination, const std::string& source);
    void runJob(const MergeRequest& request, const std::string& outputPath, FileHandle temporary);

    JobConsole console;
};

#endif
