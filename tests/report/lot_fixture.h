#pragma once
// A small lot of two uploads for the report's tests, made from named wirings:
// upload 1 holds eight tests (test 1 the known-good sample, one open, one
// miswired, one empty), upload 2 three more (a retest of the open cable that
// now passes, a good one and a short). With the serials below, cable SN6 fails
// its first test and passes its retest: the first-pass yield is 6 of 9 cables,
// the final yield 7 of 9.

#include "files/result_file.h"
#include "record_builder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zepa::test {

inline ResultRecord lotGood()
{
    return RecordBuilder().pins(8).straight().sealed();
}

inline ResultRecord lotOpen()
{
    RecordBuilder builder = RecordBuilder().pins(8);
    for (int pin = 1; pin <= 8; ++pin)
        if (pin != 6)
            builder.link(pin, pin);
    return builder.sealed();
}

inline ResultRecord lotMiswired()
{
    return RecordBuilder()
        .pins(8)
        .link(1, 1)
        .link(2, 2)
        .link(3, 4)
        .link(4, 3)
        .link(5, 5)
        .link(6, 6)
        .link(7, 7)
        .link(8, 8)
        .sealed();
}

inline ResultRecord lotShort()
{
    return RecordBuilder().pins(8).straight().link(2, 3).link(3, 2).sealed();
}

inline ResultSet lotFirstUpload()
{
    ResultSet set{};
    const ResultRecord records[] = {lotGood(), lotGood(), lotGood(),      lotGood(),
                                    lotGood(), lotOpen(), ResultRecord{}, lotMiswired()};
    set.count = std::uint8_t(std::size(records));
    for (std::size_t i = 0; i < std::size(records); ++i)
        set.records[i] = records[i];
    return set;
}

inline ResultSet lotSecondUpload()
{
    // Test 1 is the retested cable SN6 (the sample for this upload too), test 2 SN9, test 3 SN10.
    ResultSet set{};
    set.count = 3;
    set.records[0] = lotGood();
    set.records[1] = lotGood();
    set.records[2] = lotShort();
    return set;
}

inline const char* kFirstSerials = "SN1\nSN2\nSN3\nSN4\nSN5\nSN6\n\nSN8\n";
inline const char* kSecondSerials = "SN6\r\nSN9\r\nSN10";

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline void writeResults(const QString& path, const ResultSet& set)
{
    writeBytes(path, QByteArray::fromStdString(writeResultFile(set)));
}

}   // namespace zepa::test
