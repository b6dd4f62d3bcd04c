// Arbitrary replies cut into arbitrary pieces through the upload's receive logic.
// The first bytes of the input choose the cuts; the rest is the reply.
#include "device/upload_receiver.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t cutCount = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::uint8_t* cuts = data + 1;
    std::span<const std::uint8_t> reply(data + 1 + cutCount, size - 1 - cutCount);

    zepa::UploadReceiver receiver;
    receiver.begin();
    std::size_t cut = 0;
    bool finished = false;
    while (!reply.empty()) {
        // Pieces of 1..256 bytes as the cuts say, then whatever is left in one read.
        const std::size_t length =
            cut < cutCount ? std::min<std::size_t>(cuts[cut++] + 1u, reply.size()) : reply.size();
        const auto outcome = receiver.feed(reply.first(length));
        reply = reply.subspan(length);
        using Status = zepa::UploadReceiver::Status;
        if (finished && outcome.status != Status::Waiting)
            __builtin_trap();   // nothing is taken after the end of a reply
        if (outcome.status == Status::Complete || outcome.status == Status::Error)
            finished = true;
        if (outcome.status == Status::Progress && (outcome.value < 0 || outcome.value > 19))
            __builtin_trap();
        if (outcome.status == Status::Complete && receiver.received().count > zepa::kRecordSlots)
            __builtin_trap();
    }
    return 0;
}
