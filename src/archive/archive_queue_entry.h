#pragma once
// One upload waiting in the local queue for its archive: where it is headed,
// who took it and when, and the result set as a result file's bytes. Written
// before the upload is stored and removed after, so a crash in between leaves
// it to be stored at the next start (a repeat is harmless: lot and content
// hash make it one upload).
//
// The file: the line "ZEPA-k archive queue 1", then fields each written as
// "<name> <byte count>\n<bytes>\n", in the order below. Any byte may appear in
// a value; a file that does not follow this exactly is not an entry.

#include "archive/archive_upload.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zepa {

// The identity keeps the reference of the moment, its record too, so that the
// verdicts come out the same when the upload is stored later.
struct QueuedUpload {
    std::string archive;   // the archive it is headed for, as its location was given
    UploadIdentity identity;
    ResultSet set{};
};

std::string encodeQueuedUpload(const QueuedUpload& upload);
std::optional<QueuedUpload> decodeQueuedUpload(std::string_view bytes);

// The entry's file name: its time and content hash, so names sort oldest first
// and the same upload queued twice is one file.
std::string queueEntryName(const QueuedUpload& upload);

// A test's serial that the archive could not take when it was typed, waiting
// beside the uploads; an empty serial takes the stored one away. Every serial
// typed is one entry, and entries are stored oldest first, so the last one
// typed for a test is the one it keeps.
//
// The file: the line "ZEPA-k archive queue serial 1", then the fields archive,
// upload, slot and serial, written as an upload entry's are.
struct QueuedSerial {
    std::string archive;   // the archive it is headed for, as its location was given
    std::int64_t uploadId = 0;
    int slot = 0;
    std::string serial;
};

std::string encodeQueuedSerial(const QueuedSerial& serial);
std::optional<QueuedSerial> decodeQueuedSerial(std::string_view bytes);

// The entry's file name, "<milliseconds>-<hash>.serial": names sort in the
// order `sequence` gives them (a time that never goes back within a run).
std::string queuedSerialName(const QueuedSerial& serial, std::int64_t sequence);

}   // namespace zepa
