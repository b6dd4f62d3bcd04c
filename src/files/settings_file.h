#pragma once
// The user's settings file (~/.config/zepak/zepa.conf): whether it may be
// read and written at all.

// QSettings reads the file with a plain open, which a FIFO (or a device) in
// its place would hold for ever: such a file is left alone, and the settings
// are then neither read nor kept. False only for a file that is there and is
// not a regular file.
bool settingsFileUsable();
