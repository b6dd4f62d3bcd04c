// Why a port would not open: the rule from what the system showed to the
// reason line under "Open COM:... failed!".
#include "device/device_texts.h"
#include "device/port_failure.h"

#include <gtest/gtest.h>

namespace {

using namespace zepa;

// Builds PortOpenFacts by hand, passes them to portOpenFailureReason and compares the returned
// line word for word, so no real port is opened. looked() describes a device file that was
// examined, comPort() a port without one, and named() turns either into a port the user gave by
// name. The rows of kCases pair such facts with the expected line for one parameterized test. Two
// plain tests then check the framed dialog texts.
struct ReasonCase {
    const char* name;
    PortOpenFacts facts;
    std::string reason;
    // Named by its row: printed as raw bytes, the facts' padding is read unset.
    friend void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }
};

// A device the discovery found, of a group that may read and write it unless told.
PortOpenFacts looked(PortOpenError reported, bool exists, bool readWrite, std::string group = "dialout",
                     bool groupMayReadWrite = true)
{
    PortOpenFacts facts;
    facts.portWasFound = true;
    facts.groupMayReadWrite = groupMayReadWrite;
    facts.reported = reported;
    // Both builders use these words. Rows with PortOpenError::Other expect them back unchanged and
    // the others expect a line without them, so a wrong fall-through to the port's text shows up.
    facts.reportedText = "Some words of the port";
    facts.device = "/dev/ttyUSB0";
    facts.deviceLookedAt = true;
    facts.deviceExists = exists;
    facts.readWriteAllowed = readWrite;
    facts.ownerGroup = std::move(group);
    return facts;
}

// Works on a copy, so it can wrap looked() or comPort(). For NotFound the cleared flag changes the
// answer: COM7 "is gone" when found, but "there is no device COM7" when named.
PortOpenFacts named(PortOpenFacts facts)
{
    facts.portWasFound = false;
    return facts;
}

// Leaves the device-file fields as PortOpenFacts sets them. PermissionDenied alone must therefore
// give the busy line here, while facts from looked() need readWriteAllowed to tell busy from a
// missing right.
PortOpenFacts comPort(PortOpenError reported)
{
    PortOpenFacts facts;
    facts.portWasFound = true;
    facts.reported = reported;
    facts.reportedText = "Some words of the port";
    facts.device = "COM7";
    return facts;
}

const std::string kVanished =
    "No such file or directory: /dev/ttyUSB0 is gone. Plug the tester in again, then try again.";
const std::string kBusy = "Device or resource busy: another program holds /dev/ttyUSB0. Close it, then try again.";
const std::string kNotInDialout =
    "Permission denied: /dev/ttyUSB0 belongs to the group \"dialout\", and this user is not in it. "
    "Add the user to \"dialout\" (sudo adduser $USER dialout), then log out and in again.";

// Three rows expect this line: group root without access, root with access, and dialout without
// access. The adduser advice needs both a group other than root and groupMayReadWrite.
const std::string kOnlyTheOwner =
    "Permission denied: only the owner of /dev/ttyUSB0 may use it. A udev rule that gives it to the "
    "distribution's serial group (such as \"dialout\") lets this user in; then log out and in again.";
const std::string kNoSuchDevice =
    "No such file or directory: there is no device /dev/ttyUSB0. Check the port's name, or plug the tester in, then "
    "try again.";

// Existence outranks the reported error: the first row says PermissionDenied for a missing file
// and still expects the vanished line. The rows copy the strings above, which are ready because
// globals of one file are initialized from top to bottom.
const ReasonCase kCases[] = {
    {"GoneWhateverThePortSaid", looked(PortOpenError::PermissionDenied, false, false), kVanished},
    {"GoneAndNotFound", looked(PortOpenError::NotFound, false, false), kVanished},
    // The serial port says "permission" for both: the device file tells them apart.
    {"NotInTheOwningGroup", looked(PortOpenError::PermissionDenied, true, false), kNotInDialout},
    {"LockedByAnotherProgram", looked(PortOpenError::PermissionDenied, true, true), kBusy},
    {"OwningGroupUnknown", looked(PortOpenError::PermissionDenied, true, false, ""),
     "Permission denied: this user may not use /dev/ttyUSB0. Ask for access to it, then log out and in again."},
    {"OtherGroup", looked(PortOpenError::PermissionDenied, true, false, "uucp"),
     "Permission denied: /dev/ttyUSB0 belongs to the group \"uucp\", and this user is not in it. "
     "Add the user to \"uucp\" (sudo adduser $USER uucp), then log out and in again."},
    // A group is worth joining only when it may use the device, and root never is.
    {"OwnedByRootWithoutGroupAccess", looked(PortOpenError::PermissionDenied, true, false, "root", false),
     kOnlyTheOwner},
    {"GroupRootEvenWithGroupAccess", looked(PortOpenError::PermissionDenied, true, false, "root", true), kOnlyTheOwner},
    {"GroupWithoutReadAndWrite", looked(PortOpenError::PermissionDenied, true, false, "dialout", false), kOnlyTheOwner},
    // A name the user gave that is not there may never have existed.
    {"NamedPortMissing", named(looked(PortOpenError::NotFound, false, false)), kNoSuchDevice},
    {"NamedComPortNotFound", named(comPort(PortOpenError::NotFound)),
     "No such file or directory: there is no device COM7. Check the port's name, or plug the tester in, then try "
     "again."},
    {"SomethingElseInThePortsWords", looked(PortOpenError::Other, true, true), "Some words of the port"},
    {"ComPortNotFound", comPort(PortOpenError::NotFound),
     "No such file or directory: COM7 is gone. Plug the tester in again, then try again."},
    {"ComPortRefusedIsHeldElsewhere", comPort(PortOpenError::PermissionDenied),
     "Device or resource busy: another program holds COM7. Close it, then try again."},
    {"ComPortOtherError", comPort(PortOpenError::Other), "Some words of the port"},
};

class PortFailureReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(PortFailureReason, SaysWhyAndWhatToDo)
{
    EXPECT_EQ(portOpenFailureReason(GetParam().facts), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortFailureReason, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenPortFailedText, KeepsTheProgramsLineAndPutsTheReasonOnTheNext)
{
    const PortId port{7, {}};
    EXPECT_EQ(openPortFailedText(port), "\n     Open COM:7 failed!     \n");
    // The optional reason gets its own line in the same five-blank frame, and the first line stays
    // unchanged.
    EXPECT_EQ(openPortFailedText(port, "Why."), "\n     Open COM:7 failed!     \n     Why.     \n");
}

// How an upload ended without results, in the dialog's words.
TEST(UploadErrorText, EachEndHasItsMessage)
{
    const PortId port{0, "/dev/ttyUSB0"};
    EXPECT_EQ(uploadErrorText(UploadError::NoWorker, port), "\n     Please refresh device!     \n");
    EXPECT_EQ(uploadErrorText(UploadError::ReceiveError, port), "\n     Device receive error!     \n");
    EXPECT_EQ(uploadErrorText(UploadError::Busy, port), "\n     Device is busying...    \n");
    EXPECT_EQ(uploadErrorText(UploadError::Timeout, port), "\n  Receive timeout, Please refresh device!  \n");
    EXPECT_EQ(uploadErrorText(UploadError::PortGone, port),
              "\n  Receive timeout, Please refresh device!  \n"
              "  The tester's port /dev/ttyUSB0 went away. Plug the tester in again, then refresh the device.  \n");
    // Offset 45 is the start of the second line, after a line break, 2 blanks, 39 characters, 2
    // blanks and a line break. The 26 characters from there end one letter past "COM7 ", which
    // checks the name made from number 7.
    EXPECT_EQ(uploadErrorText(UploadError::PortGone, PortId{7, {}}).substr(45, 26), "  The tester's port COM7 w");
    EXPECT_EQ(commErrorText(9), "\n     Other error:9!     \n");
}

}   // namespace
