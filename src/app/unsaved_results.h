#pragma once
// Whether the shown results exist anywhere but in the window. Results read from
// a file do; an upload's exist only here until they are saved or archived, and
// replacing or closing them first needs the user's word.

#include <cstdint>
#include <string>

namespace zepa {

class UnsavedResults {
public:
    // The window now shows results kept elsewhere, in a file or in the archive:
    // nothing to lose. `origin` names where, for the status bar ("Archived
    // upload 12, lot WO-4711"); a file's path is in the path row already.
    void markOpened(std::string origin = {});
    // The window now shows `count` results just uploaded from `device` at `seconds` (since 1970).
    void markUploaded(int count, std::string device, std::int64_t seconds);
    // The shown results were written by Save.
    void markSaved();
    // The shown results were kept in the archive.
    void markArchived();
    // The shown upload waits in the local queue for the archive (it is on the disk).
    void markQueued();

    // True while replacing the shown results would lose an upload.
    bool mustAskBeforeDiscarding() const;
    // "Discard the 100 uploaded results?" ("result" for one)
    std::string discardQuestion() const;
    // Where the shown results came from, for the status bar: "Uploaded from
    // /dev/ttyUSB0 at 10:42, not saved"; the origin given to markOpened otherwise.
    std::string originText() const;
    // The same without the port, for a narrow status bar: "Uploaded at 20:34, not saved".
    std::string originShortText() const;

private:
    enum class Kept { FromFile, NotYet, Queued, Saved, Archived };

    std::string origin(bool withDevice) const;

    Kept kept_ = Kept::FromFile;
    int count_ = 0;
    std::string device_;
    std::string openedOrigin_;
    std::int64_t uploadedAt_ = 0;
};

}   // namespace zepa
