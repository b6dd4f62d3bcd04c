/*
 * Turns a waiting upload or a waiting serial into the bytes of its queue file and back, and builds
 * the names of those files. The encoders start with a header line and append fields through
 * putField; the decoders compare that header and take the fields in the same order through
 * takeField, so a change on one side needs its match on the other. Nothing is kept between calls,
 * and touching the disk is left to the callers.
 */
#include "archive/archive_queue_entry.h"

#include "files/result_file.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace zepa {
namespace {

constexpr std::string_view kHeader = "ZEPA-k archive queue 1\n";
constexpr std::string_view kSerialHeader = "ZEPA-k archive queue serial 1\n";

// The byte count stands ahead of the value, so a value needs no escaping even when it holds
// newlines: lot "A7" becomes "lot 2\nA7\n".
void putField(std::string& out, std::string_view name, std::string_view value)
{
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += '\n';
    out += value;
    out += '\n';
}

// Reads the field `name` at the front of `rest`, moving past it.
std::optional<std::string> takeField(std::string_view& rest, std::string_view name)
{
    // The blank after the name must match too, which keeps "reference" from being taken at the
    // front of "reference-rule".
    if (rest.size() <= name.size() || rest.substr(0, name.size()) != name || rest[name.size()] != ' ')
        return std::nullopt;
    rest.remove_prefix(name.size() + 1);
    const std::size_t lineEnd = rest.find('\n');
    // A count has 1 to 12 characters; a missing newline or an overlong count is refused before a
    // number is parsed.
    if (lineEnd == std::string_view::npos || lineEnd == 0 || lineEnd > 12)
        return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + lineEnd, size);
    if (error != std::errc() || end != rest.data() + lineEnd)
        return std::nullopt;
    rest.remove_prefix(lineEnd + 1);
    // The value and its closing newline must both be there: with a count of 2, at least 3 bytes
    // have to remain and the third must be the newline.
    if (rest.size() < size + 1 || rest[size] != '\n')
        return std::nullopt;
    std::string value(rest.substr(0, size));
    rest.remove_prefix(size + 1);
    return value;
}

// The whole of `text` as a number, or nullopt.
template <typename Number>
std::optional<Number> numberOf(const std::string& text)
{
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character it cannot use, so the end is compared as well: "-5"
    // passes for a signed type, while " 5", "5s" and a number too large for the type do not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}   // namespace

std::string encodeQueuedUpload(const QueuedUpload& upload)
{
    std::string out(kHeader);
    putField(out, "archive", upload.archive);
    putField(out, "lot", upload.identity.lot);
    putField(out, "operator", upload.identity.operatorName);
    putField(out, "station", upload.identity.station);
    putField(out, "source", upload.identity.source);
    putField(out, "taken-at", std::to_string(upload.identity.takenAt));
    putField(out, "version", upload.identity.programVersion);
    const ArchivedReference& reference = upload.identity.reference;
    putField(out, "reference", reference.name);
    putField(out, "reference-rule", referenceKindWord(reference.kind));
    const auto record = bytesOf(reference.record);
    // Record bytes are written for a test reference alone; other kinds get a field of length 0,
    // which decodeQueuedUpload insists on.
    putField(out, "reference-record",
             reference.kind == ArchivedReference::Kind::Test
                 ? std::string_view(reinterpret_cast<const char*>(record.data()), record.size())
                 : std::string_view());
    putField(out, "results", writeResultFile(upload.set));
    return out;
}

std::optional<QueuedUpload> decodeQueuedUpload(std::string_view bytes)
{
    if (bytes.substr(0, kHeader.size()) != kHeader)
        return std::nullopt;
    std::string_view rest = bytes.substr(kHeader.size());
    QueuedUpload upload;
    const auto archive = takeField(rest, "archive");
    const auto lot = takeField(rest, "lot");
    const auto operatorName = takeField(rest, "operator");
    const auto station = takeField(rest, "station");
    const auto source = takeField(rest, "source");
    const auto takenAt = takeField(rest, "taken-at");
    const auto version = takeField(rest, "version");
    const auto reference = takeField(rest, "reference");
    const auto rule = takeField(rest, "reference-rule");
    const auto referenceRecord = takeField(rest, "reference-record");
    const auto results = takeField(rest, "results");
    if (!results || !rest.empty())   // every field before it was read, or it was not reached
        return std::nullopt;
    const std::optional<std::int64_t> seconds = numberOf<std::int64_t>(*takenAt);
    if (!seconds)
        return std::nullopt;
    const std::vector<std::uint8_t> fileBytes(results->begin(), results->end());
    if (parseResultFile(fileBytes, upload.set) != ReadOutcome::Opened)
        return std::nullopt;
    const std::optional<ArchivedReference::Kind> kind = referenceKindOfWord(*rule);
    const bool isTest = kind == ArchivedReference::Kind::Test;
    // The record's length has to fit the kind, kRecordSize for a test and 0 otherwise; the memcpy
    // below relies on it.
    if (!kind || referenceRecord->size() != (isTest ? kRecordSize : 0))
        return std::nullopt;
    upload.archive = *archive;
    upload.identity = {*lot, *operatorName, *station, *source, *seconds, *version, {*kind, {}, *reference}};
    if (isTest)
        std::memcpy(&upload.identity.reference.record, referenceRecord->data(), kRecordSize);
    return upload;
}

std::string queueEntryName(const QueuedUpload& upload)
{
    char time[32];
    // Zero padding makes text order follow time order for times of up to 12 digits: 1700000000
    // becomes "001700000000". With the time in the name, the same set queued with another takenAt
    // gets a file of its own.
    std::snprintf(time, sizeof time, "%012lld", static_cast<long long>(upload.identity.takenAt));
    // The lot is part of the key: the same set in two lots is two uploads.
    std::string key = upload.identity.lot;
    key += '\n';
    key += upload.archive;
    key += '\n';
    key += hexText(contentHashOf(upload.set));
    const std::vector<std::uint8_t> keyBytes(key.begin(), key.end());
    // Operator, station and reference do not enter the name, so entries that differ just there
    // share one file.
    return std::string(time) + '-' + hexText(sha256(keyBytes)).substr(0, 24) + ".upload";
}

std::string encodeQueuedSerial(const QueuedSerial& serial)
{
    std::string out(kSerialHeader);
    putField(out, "archive", serial.archive);
    putField(out, "upload", std::to_string(serial.uploadId));
    putField(out, "slot", std::to_string(serial.slot));
    // An empty serial is written with length 0 and read back as an empty string, so the request to
    // take a stored serial away survives the queue.
    putField(out, "serial", serial.serial);
    return out;
}

std::optional<QueuedSerial> decodeQueuedSerial(std::string_view bytes)
{
    if (bytes.substr(0, kSerialHeader.size()) != kSerialHeader)
        return std::nullopt;
    std::string_view rest = bytes.substr(kSerialHeader.size());
    const auto archive = takeField(rest, "archive");
    const auto upload = takeField(rest, "upload");
    const auto slot = takeField(rest, "slot");
    const auto serial = takeField(rest, "serial");
    if (!serial || !rest.empty())   // every field before it was read, or it was not reached
        return std::nullopt;
    const std::optional<std::int64_t> uploadId = numberOf<std::int64_t>(*upload);
    const std::optional<int> slotNumber = numberOf<int>(*slot);
    if (!uploadId || !slotNumber)
        return std::nullopt;
    return QueuedSerial{*archive, *uploadId, *slotNumber, *serial};
}

std::string queuedSerialName(const QueuedSerial& serial, std::int64_t sequence)
{
    char order[32];
    std::snprintf(order, sizeof order, "%015lld", static_cast<long long>(sequence));
    // The hash covers the whole entry, so different serials queued under one sequence number still
    // get names of their own.
    const std::string entry = encodeQueuedSerial(serial);
    const std::vector<std::uint8_t> bytes(entry.begin(), entry.end());
    return std::string(order) + '-' + hexText(sha256(bytes)).substr(0, 16) + ".serial";
}

}   // namespace zepa
