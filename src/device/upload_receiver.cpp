#include "device/upload_receiver.h"

#include "device/upload_protocol.h"

#include <algorithm>
#include <cstring>

namespace zepa {

void UploadReceiver::begin()
{
    std::memset(&set_, 0, 64);
    expectedCount_ = 0;
    received_ = 0;
    active_ = true;
}

UploadReceiver::Outcome UploadReceiver::feed(std::span<const std::uint8_t> bytes)
{
    if (!active_ || bytes.empty())
        return {};
    if (received_ == 0 && bytes[0] > kRecordSlots) {
        active_ = false;
        return {Status::Error, 0};
    }
    // The count byte is valid from here on, so a whole reply fits; surplus of
    // the completing read beyond the set is dropped.
    auto room = bytesOf(set_).subspan(received_);
    const std::size_t stored = std::min(room.size(), bytes.size());
    std::copy_n(bytes.begin(), stored, room.begin());
    if (received_ == 0)
        expectedCount_ = set_.count;
    received_ += stored;
    const std::size_t records = (received_ - 1) / kRecordSize;
    if (records >= expectedCount_) {
        active_ = false;
        verifyChecksums(set_);
        return {Status::Complete, 0};
    }
    if (stored < bytes.size()) {   // more than a set can hold: never the case with a valid count
        active_ = false;
        return {Status::Error, 0};
    }
    return {Status::Progress, int(20 * records / expectedCount_)};
}

}   // namespace zepa
