/*
 * Looks up a command's frame; the span views a constant array.
 */
#include "device/upload_protocol.h"

namespace zepa {

std::span<const std::uint8_t> requestFrame(std::uint8_t command)
{
    if (command == kUploadCommand)
        return kUploadRequestFrame;
    return {};
}

}   // namespace zepa
