// NaturalOrder: file names in the order people number them: "2.pdf" before
// "10.pdf", "page 9" before "page 10". Runs of digits compare as numbers
// (leading zeros aside), other characters without regard to the case of
// ASCII letters; names equal so far compare byte by byte.
#ifndef CORVEX_CLI_NATURALORDER_H
#define CORVEX_CLI_NATURALORDER_H

#include <string>

bool naturalLess(const std::string& a, const std::string& b);

#endif
