#pragma once
// Collects the tester's reply into a result set, piece by piece, whatever the
// pieces: a count byte, then that many records. It never stores beyond the set.

#include "results/result_record.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zepa {

class UploadReceiver {
public:
    enum class Status { Waiting, Progress, Complete, Error };
    struct Outcome {
        Status status = Status::Waiting;
        int value = 0;   // progress 0..19
    };

    UploadReceiver() = default;

    // Starts a reply: clears the set's first 64 bytes; later slots keep what an
    // earlier exchange left there.
    void begin();
    // Takes the bytes of one read. Progress after every read that leaves the
    // reply unfinished; Complete (records checked, damaged ones marked 255) on
    // the read that brings the last record; Error for a count over 100. After
    // Complete or Error, or before begin(), bytes are ignored (Waiting).
    Outcome feed(std::span<const std::uint8_t> bytes);

    const ResultSet& received() const { return set_; }
    std::uint8_t expectedCount() const { return expectedCount_; }
    std::size_t receivedBytes() const { return received_; }

private:
    ResultSet set_{};
    std::uint8_t expectedCount_ = 0;
    std::size_t received_ = 0;
    bool active_ = false;
};

}   // namespace zepa
