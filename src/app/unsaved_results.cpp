/*
 * Keeps track of where the shown results came from and whether an upload has been kept anywhere
 * yet. Opening or uploading starts a new state, and later marks move an upload on from there. The
 * question before discarding and the origin texts are both worked out from that state.
 */
#include "app/unsaved_results.h"

#include "results/local_time.h"

#include <utility>

namespace zepa {

// The upload time may stay as it was, since origin() returns before reading it for a file.
void UnsavedResults::markOpened(std::string origin)
{
    kept_ = Kept::FromFile;
    count_ = 0;
    device_.clear();
    openedOrigin_ = std::move(origin);
}

void UnsavedResults::markUploaded(int count, std::string device, std::int64_t seconds)
{
    kept_ = Kept::NotYet;
    count_ = count;
    device_ = std::move(device);
    uploadedAt_ = seconds;
}

void UnsavedResults::markSaved()
{
    // Results from a file keep their file origin; an upload becomes Saved from any state, even
    // Archived.
    if (kept_ != Kept::FromFile)
        kept_ = Kept::Saved;
}

void UnsavedResults::markArchived()
{
    // A Saved upload stays Saved.
    if (kept_ == Kept::NotYet || kept_ == Kept::Queued)
        kept_ = Kept::Archived;
}

void UnsavedResults::markQueued()
{
    // Only a fresh upload can become Queued, so a late call cannot undo Saved or Archived.
    if (kept_ == Kept::NotYet)
        kept_ = Kept::Queued;
}

bool UnsavedResults::mustAskBeforeDiscarding() const
{
    // An upload of no results leaves nothing to lose.
    return (kept_ == Kept::NotYet || kept_ == Kept::Queued) && count_ > 0;
}

std::string UnsavedResults::discardQuestion() const
{
    std::string question =
        "Discard the " + std::to_string(count_) + (count_ == 1 ? " uploaded result?" : " uploaded results?");
    if (kept_ == Kept::Queued)
        question += " A copy waits in the local queue and goes into the archive when it can.";
    return question;
}

std::string UnsavedResults::originText() const
{
    return origin(true);
}

std::string UnsavedResults::originShortText() const
{
    return origin(false);
}

// For an opened file both forms are the same text. An upload reads like "Uploaded from X at 14:05,
// not saved", and the short form drops "from X".
std::string UnsavedResults::origin(bool withDevice) const
{
    if (kept_ == Kept::FromFile)
        return openedOrigin_;
    std::string text = "Uploaded";
    if (withDevice && !device_.empty())
        text += " from " + device_;
    const std::string time = formatLocalTime(uploadedAt_, "%H:%M");
    // A time that cannot be formatted is left out along with its "at".
    if (!time.empty())
        text += " at " + time;
    switch (kept_) {
    case Kept::NotYet:
        return text + ", not saved";
    case Kept::Queued:
        return text + ", waiting for the archive";
    case Kept::Saved:
        return text + ", saved";
    case Kept::Archived:
        return text + ", archived";
    case Kept::FromFile:
        break;
    }
    return text;
}

}   // namespace zepa
