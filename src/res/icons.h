#pragma once
// The program's pictures: the program icon and the six tool bar pictures,
// 32 x 32 drawings embedded in the program.

#include <QIcon>

enum class ZepaIcon {
    Program = 128,
    Open = 131,
    Save = 132,
    Print = 133,
    Upload = 134,
    About = 137,
    Exit = 138,
};

// The picture `icon`; loads the embedded resources on first use, so that every
// program and test linking the Qt layer finds them.
QIcon zepaIcon(ZepaIcon icon);
