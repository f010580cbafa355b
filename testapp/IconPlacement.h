// Where a minimised dialog draws its icon: centred in the client area, the odd pixel of an uneven
// difference going to the right and the bottom.
#ifndef CORVEX_TESTAPP_ICONPLACEMENT_H
#define CORVEX_TESTAPP_ICONPLACEMENT_H

struct IconOrigin
{
    int x;
    int y;
};

constexpr int centredIconOffset(int clientExtent, int iconExtent)
{
    return (clientExtent - iconExtent + 1) / 2;
}

constexpr IconOrigin centredIconOrigin(int clientWidth, int clientHeight, int iconWidth,
                                       int iconHeight)
{
    return {centredIconOffset(clientWidth, iconWidth), centredIconOffset(clientHeight, iconHeight)};
}

#endif
