#include "files/result_file.h"

#include <algorithm>
#include <cstring>

namespace zepa {
namespace {

std::uint32_t readLittleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

}   // namespace

ReadOutcome parseResultFile(std::span<const std::uint8_t> bytes, ResultSet& set)
{
    if (bytes.size() < kResultFileHeaderSize || std::memcmp(bytes.data(), kResultFileMagic, kResultFileMagicSize) != 0)
        return ReadOutcome::FormatError;

    const std::uint32_t length = readLittleEndian32(bytes.data() + kResultFileMagicSize);
    if (length == 0 || length > kResultSetSize)
        return ReadOutcome::FormatError;

    // The body is what the length names, as far as the file holds it.
    const std::span<const std::uint8_t> body =
        bytes.subspan(kResultFileHeaderSize).first(std::min<std::size_t>(length, bytes.size() - kResultFileHeaderSize));
    if (body.empty() || body[0] > kRecordSlots)
        return ReadOutcome::FormatError;
    // Never show a record the file did not hold in full.
    if (body.size() < 1 + kRecordSize * body[0])
        return ReadOutcome::FormatError;

    std::memcpy(&set, body.data(), body.size());
    return ReadOutcome::Opened;
}

ReadOutcome readResultFile(const std::filesystem::path& path, ResultSet& set, FileReadFailure* failure)
{
    // Nothing after the longest possible body can matter.
    const FileRead read = readRegularFile(path, kResultFileMaxSize);
    if (failure != nullptr)
        *failure = read.failure;
    if (read.failure != FileReadFailure::None)
        return ReadOutcome::OpenFailed;
    return parseResultFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()),
        set);
}

std::string writeResultFile(const ResultSet& set)
{
    // A count above 100 cannot come from the tester or a file; stay inside the set anyway.
    const std::size_t records = std::min<std::size_t>(set.count, kRecordSlots);
    const auto length = std::uint32_t(1 + kRecordSize * records);

    std::string bytes(kResultFileMagic, kResultFileMagicSize);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char(std::uint8_t(length >> shift)));
    const auto body = bytesOf(set).first(length);
    bytes.append(reinterpret_cast<const char*>(body.data()), body.size());
    return bytes;
}

}   // namespace zepa
