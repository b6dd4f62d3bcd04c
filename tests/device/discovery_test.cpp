// The discovery rule over fake bridges and a fake registry.

#include "device/discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zepa;

// The defaults make a bridge that opens and has an accepted vendor, so a test changes only the
// field it is about. An empty optional stands for an id that cannot be read.
struct FakeBridge {
    std::optional<std::uint16_t> vendor = kBridgeVendorId;
    std::optional<std::uint16_t> product = 0xEA60;
    std::string serial = "0001";
    std::string device;
    bool opens = true;
};

// Handles are the index plus 100. An index passed where a handle belongs therefore falls outside
// the list in at(), and the vector throws instead of quietly answering for the wrong bridge.
class FakeBridges final : public BridgeSource {
public:
    bool countFails = false;
    std::vector<FakeBridge> bridges;
    // A multiset keeps a second open of the same handle visible: erase in closeBridge then returns
    // 2, not 1, and the expectation there fails.
    std::multiset<Handle> open;
    int serialReads = 0;
    int closes = 0;

    std::optional<std::uint32_t> bridgeCount() override
    {
        // A count that cannot be read is nullopt, which the caller can tell from a count of zero.
        if (countFails)
            return std::nullopt;
        return std::uint32_t(bridges.size());
    }
    std::optional<Handle> openBridge(std::uint32_t index) override
    {
        // A failed open enters nothing in the open set, so a later close of that bridge would be
        // reported as an error.
        if (index >= bridges.size() || !bridges[index].opens)
            return std::nullopt;
        open.insert(index + 100);
        return index + 100;
    }
    std::optional<std::uint16_t> vendorId(Handle h) override { return at(h).vendor; }
    std::optional<std::uint16_t> productId(Handle h) override { return at(h).product; }
    std::string serialText(Handle h) override
    {
        ++serialReads;
        return at(h).serial;
    }
    std::string deviceName(Handle h) override { return at(h).device; }
    void closeBridge(Handle h) override
    {
        ++closes;
        EXPECT_EQ(open.erase(h), 1u) << "closed a bridge that was not open";
    }

private:
    FakeBridge& at(Handle h) { return bridges.at(h - 100); }
};

// Device keys by path; a key maps to its "PortName", or nullopt when it has none.
class FakeRegistry final : public PortRegistry {
public:
    bool rootOpens = true;
    std::map<std::string, std::optional<std::u16string>> keys;
    std::vector<std::string> asked;
    // Successful opens less closes. It must end at 0; closing after a failed open would take it to
    // -1.
    int openRoots = 0;

    bool openUsbEnum() override
    {
        if (rootOpens)
            ++openRoots;
        return rootOpens;
    }
    void closeUsbEnum() override { --openRoots; }
    bool hasKey(const std::string& path) override
    {
        // Noted before the answer, so paths that miss are recorded too, in the order they were
        // tried.
        asked.push_back(path);
        return keys.count(path) > 0;
    }
    // Throws for a path that is not registered, so a lookup has to ask hasKey first.
    std::optional<std::u16string> portName(const std::string& path) override { return keys.at(path); }
};

std::string firstPath(std::uint16_t vid, std::uint16_t pid, const std::string& serial)
{
    return interfaceKeyPath(vid, pid, serial);
}

struct Registered {
    std::string path;
    std::optional<std::u16string> portName;
};

// The port is what the finder leaves in PortId::number, checked even when nothing is found: COM1
// leaves 1 yet does not count.
struct DiscoveryCase {
    const char* name;
    std::vector<FakeBridge> bridges;
    std::vector<Registered> keys;
    bool found;
    std::uint8_t port;
    bool rootOpens = true;
    bool countFails = false;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failures
    // instead of its raw bytes.
    friend void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << c.name; }
};

// These strings are built at start-up in the order they are written, so they must stay above
// kCases, which copies them.
const std::string kOne = firstPath(kBridgeVendorId, 0xEA60, "0001");
const std::string kTwo = firstPath(kBridgeVendorId, 0xEA60, "0002");
const std::string kOneSecond = deviceKeyPath(kBridgeVendorId, 0xEA60, "0001");

FakeBridge bridge(std::string serial, std::uint16_t vendor = kBridgeVendorId)
{
    FakeBridge b;
    b.vendor = vendor;
    b.serial = std::move(serial);
    return b;
}

// The two trailing flags are rootOpens and countFails, both left out where the defaults serve. A
// lookup that fails gives 255, and so does COM300, which cut to a byte would have passed as 44.
// With several bridges the last one that counts wins, and a later one without a key does not
// disturb it.
const DiscoveryCase kCases[] = {
    {"noBridge", {}, {}, false, 0},
    {"countUnavailable", {bridge("0001")}, {{kOne, u"COM5"}}, false, 0, true, true},
    {"altVendorCom5",
     {bridge("0001", kAltBridgeVendorId)},
     {{firstPath(kAltBridgeVendorId, 0xEA60, "0001"), u"COM5"}},
     true,
     5},
    {"com1DoesNotCount", {bridge("0001")}, {{kOne, u"COM1"}}, false, 1},
    {"com10", {bridge("0001")}, {{kOne, u"COM10"}}, true, 10},
    {"com254", {bridge("0001")}, {{kOne, u"COM254"}}, true, 254},
    {"com255IsNone", {bridge("0001")}, {{kOne, u"COM255"}}, false, 255},
    {"com300TooWideForAByte", {bridge("0001")}, {{kOne, u"COM300"}}, false, 255},
    {"noDigitsGivesZero", {bridge("0001")}, {{kOne, u"COMX"}}, false, 0},
    {"otherVendorSkipped", {bridge("0001", 0x0403)}, {{kOne, u"COM5"}}, false, 0},
    {"firstKeyWithoutPortNameEndsLookup", {bridge("0001")}, {{kOne, std::nullopt}, {kOneSecond, u"COM4"}}, false, 255},
    {"secondKeyUsedWhenFirstMissing", {bridge("0001")}, {{kOneSecond, u"COM7"}}, true, 7},
    {"registryUnavailable", {bridge("0001")}, {{kOne, u"COM5"}}, false, 255, false},
    {"laterBridgeWithoutKeyKeepsTheOneThatCounted", {bridge("0001"), bridge("0002")}, {{kOne, u"COM5"}}, true, 5},
    {"lastOfTwoThatCount", {bridge("0001"), bridge("0002")}, {{kOne, u"COM5"}, {kTwo, u"COM6"}}, true, 6},
};

class DiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, FindsThePortByTheRule)
{
    const DiscoveryCase& c = GetParam();
    FakeBridges bridges;
    bridges.bridges = c.bridges;
    bridges.countFails = c.countFails;
    FakeRegistry registry;
    registry.rootOpens = c.rootOpens;
    for (const auto& key : c.keys)
        registry.keys[key.path] = key.portName;
    RegistryPortLocator locator(registry);
    BridgePortFinder finder(bridges, locator);

    // No row expects 77, so the number check also proves that the finder wrote the field when it
    // found nothing.
    PortId port{77, {}};
    EXPECT_EQ(finder.findDevice(port), c.found);
    EXPECT_EQ(port.number, c.port);
    EXPECT_TRUE(port.deviceName.empty());
    EXPECT_TRUE(bridges.open.empty()) << "every opened bridge is closed";
    EXPECT_EQ(registry.openRoots, 0) << "every registry key is closed";
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bridges, DiscoveryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Discovery, KeyPathsOfTheWorkedExample)
{
    FakeRegistry registry;
    std::string serial = "AB 12";
    // With no keys registered, both paths are tried and recorded. The serial is changed in place,
    // its space becoming an underscore.
    lookupPortNumber(registry, 0x10C4, 0x0002, serial);
    EXPECT_EQ(serial, "AB_12");
    ASSERT_EQ(registry.asked.size(), 2u);
    EXPECT_EQ(registry.asked[0], "Vid_10c4&Pid_0002&Mi_00\\AB_12_00\\Device Parameters\\");
    EXPECT_EQ(registry.asked[1], "Vid_10c4&Pid_0002\\AB_12\\Device Parameters\\");
    // Only the second path is registered, so the 7 below can come only from the fallback.
    registry.keys[registry.asked[1]] = u"COM7";
    // The first lookup rewrote the string, so the space is put back to start from the same input.
    serial = "AB 12";
    EXPECT_EQ(lookupPortNumber(registry, 0x10C4, 0x0002, serial), 7);
}

TEST(Discovery, SkippedBridgesAreNeitherReadNorLeftOpen)
{
    FakeBridges bridges;
    FakeBridge closedShop = bridge("0001");
    closedShop.opens = false;
    FakeBridge noProduct = bridge("0002");
    noProduct.product = std::nullopt;
    // One bridge fails to open, one has no product id and one has a foreign vendor. Only the last
    // two were opened, hence two closes, and none gets as far as having its serial read.
    bridges.bridges = {closedShop, noProduct, bridge("0003", 0x0403)};
    FakeRegistry registry;
    RegistryPortLocator locator(registry);
    PortId port;
    EXPECT_EQ(countBridges(bridges, locator, port), 0u);
    EXPECT_EQ(bridges.serialReads, 0);
    EXPECT_EQ(bridges.closes, 2) << "a bridge that failed to open is not closed";
    EXPECT_TRUE(registry.asked.empty());
}

TEST(Discovery, LongSerialTextIsCutToTheBuffer)
{
    FakeBridges bridges;
    // Of the 80 characters only 63 may reach the key path.
    bridges.bridges = {bridge(std::string(80, 'S'))};
    FakeRegistry registry;
    RegistryPortLocator locator(registry);
    PortId port;
    countBridges(bridges, locator, port);
    ASSERT_FALSE(registry.asked.empty());
    EXPECT_EQ(registry.asked[0], firstPath(kBridgeVendorId, 0xEA60, std::string(63, 'S')));
}

TEST(Discovery, OnLinuxAnAcceptedBridgeCountsByItsDevice)
{
    FakeBridges bridges;
    FakeBridge plain = bridge("0001");
    FakeBridge withDevice = bridge("0002", kAltBridgeVendorId);
    withDevice.device = "ttyUSB0";
    FakeBridge foreign = bridge("0003", 0x0403);
    foreign.device = "ttyUSB1";
    // Order matters: the bridge without a device name comes after the good one and must not wipe
    // its result, and the foreign one comes last, where it would win if its vendor were accepted.
    bridges.bridges = {withDevice, plain, foreign};
    DeviceNamePortLocator locator;
    BridgePortFinder finder(bridges, locator);
    PortId port;
    EXPECT_TRUE(finder.findDevice(port));
    EXPECT_EQ(port.deviceName, "ttyUSB0");
    EXPECT_EQ(portLabel(port), "ttyUSB0");

    // The same PortId is used again, so the number check shows that a search without a find resets
    // it.
    bridges.bridges = {plain};
    EXPECT_FALSE(finder.findDevice(port));
    EXPECT_EQ(port.number, kNoPortNumber);
}

}   // namespace
