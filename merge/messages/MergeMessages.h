// The fixed texts of the merge engine: the messages of the CPdfException it
// throws and the console lines it prints. Texts with a conversion are
// formatted (formatMessage) before they are thrown or printed.
#ifndef CORVEX_MERGE_MESSAGES_MERGEMESSAGES_H
#define CORVEX_MERGE_MESSAGES_MERGEMESSAGES_H

namespace MergeMessages {
// Thrown by the job frame and the merge passes
constexpr const char* WrongOutputArgument =
    "Wrong program parameteres in output file, must precede with -o";
constexpr const char* FileOutputError = "File output error: '%s', err no: %d";
constexpr const char* FindInFileError = "FindInFile error\r\n";
// Refusals and failures this engine adds to the ones above
constexpr const char* OutputIsInput =
    "Output file is one of the input files: '%s'; nothing was written";
constexpr const char* OutputWriteError = "Write error on output file: '%s', err no: %d";
constexpr const char* TemporaryFileError = "Unable to create temporary file: '%s', err no: %d";
constexpr const char* NoPageTree = "Catalog has no page tree reference: '%s'";
constexpr const char* PageTreeRootUnusable =
    "Page tree root has no Kids array or Count to join to: '%s'";
constexpr const char* OutputTooLarge = "Output file too large: '%s'";
constexpr const char* AssemblyNotPermitted = "PDF file does not permit assembly: '%s'";
constexpr const char* FileDamaged = "PDF file was damaged: '%s'";
// A file that the join would replace by a new one and so change: its other
// names would keep the old content, a read-only one is not to be written.
constexpr const char* HardLinkedFile =
    "File has other hard links, which replacing it would split: '%s'; nothing was written";
constexpr const char* ReadOnlyTarget =
    "Unable to remove file: '%s', code: -1 - The path specifies a read-only file.";
constexpr const char* ListWithSecondInput =
    "A list file takes no second input file: '%s'; nothing was written";
constexpr const char* PageNotInFile = "Page %lld is not a page of file: '%s'";
// Refusals of a join of many inputs before anything is written
constexpr const char* PageRangeBeyondFile =
    "Page range '%s' names page %s, which file '%s' does not have (it has %lld pages)";
constexpr const char* PageRangeEmpty = "Page range '%s' selects no page of file: '%s'";
constexpr const char* OutputNotAFile =
    "Output is no plain file, which a join of many inputs reads back: '%s'; nothing was written";
constexpr const char* NothingJoined = "No input file could be joined; nothing was written: '%s'";
constexpr const char* CompressionFailed = "Unable to compress the output's object streams";
// An update that failed could not be cut off the target again.
constexpr const char* CutBackError =
    "Unable to cut file: '%s' back to its length before the join, err no: %d\r\n";

// Console text of a job (standard output)
constexpr const char* AppendingFile = "\r\nAppending file: ";
constexpr const char* FirstAndFile = "%s and file: ";
constexpr const char* ToOutputFile = "'%s' to output file: '%s'\r\n";
constexpr const char* Processing = "Processing";
constexpr const char* ProgressDot = ".";
constexpr const char* Done = ".\r\nDone.\r\n";
constexpr const char* FileDoesNotExist = "File doesn't exist: '%s'\r\n";
constexpr const char* RepairedFile = "Repaired the cross-reference data of file: '%s'\r\n";

// File utilities
constexpr const char* CopyInputError = "Error opening input file: '%s', err no: %d\n";
constexpr const char* CopyOutputError = "Error opening output file: '%s', err no: %d\n";
constexpr const char* CopyWriteError = "Error writing output file: '%s', err no: %d\n";
constexpr const char* Copied = "Copied file '%s' to '%s'\r\n";
constexpr const char* RenameError = "Unable to rename file: '%s' to '%s', code: %d";
constexpr const char* RenameReasonAccess =
    " - File or directory specified by newname already exists or could not be created "
    "(invalid path); or oldname is a directory and newname specifies a different path.";
constexpr const char* RenameReasonNotFound = " - File or path specified by oldname not found.";
constexpr const char* RenameReasonInvalid = " - Name contains invalid characters.";
constexpr const char* RenameErrorTail = "rename error: '%s', %ld\r\n";
constexpr const char* LineEnd = "\n";

// Result strings of the runner
constexpr const char* ListOpenError = "Unable to open file list: '%s'\r\n";
constexpr const char* UnexpectedException = "Unexpected exception";
} // namespace MergeMessages

#endif
