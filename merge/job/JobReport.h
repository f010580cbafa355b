// JobReport: the account of a join of many inputs that its caller may keep
// (corvex --report): per input what was taken of it and what the join did
// to it, and the inputs skipped with their messages.
#ifndef CORVEX_MERGE_JOB_JOBREPORT_H
#define CORVEX_MERGE_JOB_JOBREPORT_H

#include "parts/InputShape.h"

#include <cstdint>
#include <string>
#include <vector>

struct InputReport
{
    std::string path;
    std::string pagesAsked; // the page range as given; "" for all pages
    int64_t pages = 0;      // pages taken
    bool repaired = false;
    bool decrypted = false;
    struct Rename
    {
        std::string kind; // "destination", "attachment", "field", "font"
        std::string from; // the names' bytes
        std::string to;
    };
    std::vector<Rename> renamed;
    std::vector<std::string> partsLeftOut;
    int64_t sharedObjects = 0; // objects left out as duplicates of written ones
    uint64_t sharedBytes = 0;
    ShapeReport shape;
    bool skipped = false;
    std::string message; // why it was skipped
};

struct JobReport
{
    std::string output;
    bool written = false;
    int64_t pages = 0;
    std::vector<InputReport> inputs; // in order, skipped ones included
};

#endif
