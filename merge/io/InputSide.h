// InputSide: which input of a join a value cut out of its text comes from,
// which says how its references are written.
#ifndef CORVEX_MERGE_IO_INPUTSIDE_H
#define CORVEX_MERGE_IO_INPUTSIDE_H

enum class InputSide
{
    First,  // its references are the output's already: written as it is
    Second, // written renumbered (writeRenumberedValue)
};

#endif
