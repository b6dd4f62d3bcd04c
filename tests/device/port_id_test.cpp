// Port names as the user gives them (zepa-cli upload --port).

#include "device/port_id.h"

#include <gtest/gtest.h>

namespace {

using zepa::PortId;

struct NameCase {
    const char* name;
    PortId port;
};

TEST(PortFromName, ComNamesInAnyCaseAreNumberedPortsAndTheRestDevices)
{
    const NameCase cases[] = {
        {"COM7", {7, {}}},
        {"com7", {7, {}}},
        {"Com12", {12, {}}},
        {"cOM254", {254, {}}},
        {"COM007", {7, {}}},
        {"COM999", {255, {}}},   // beyond the one-byte number: no port
        {"COM", {0, "COM"}},
        {"COM1234", {0, "COM1234"}},
        {"COM7:", {0, "COM7:"}},
        {"xCOM7", {0, "xCOM7"}},
        {"CON7", {0, "CON7"}},
        {"/dev/ttyUSB0", {0, "/dev/ttyUSB0"}},
        {"/dev/pts/3", {0, "/dev/pts/3"}},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(zepa::portFromName(c.name), c.port) << c.name;
}

}   // namespace
