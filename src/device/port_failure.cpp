#include "device/port_failure.h"

namespace zepa {

namespace {

std::string vanished(const std::string& device)
{
    return "No such file or directory: " + device + " is gone. Plug the tester in again, then try again.";
}

std::string noSuchDevice(const std::string& device)
{
    return "No such file or directory: there is no device " + device
           + ". Check the port's name, or plug the tester in, then try again.";
}

std::string missing(const PortOpenFacts& facts)
{
    return facts.portWasFound ? vanished(facts.device) : noSuchDevice(facts.device);
}

std::string busy(const std::string& device)
{
    return "Device or resource busy: another program holds " + device + ". Close it, then try again.";
}

std::string permissionDenied(const PortOpenFacts& facts)
{
    if (facts.ownerGroup.empty())
        return "Permission denied: this user may not use " + facts.device
               + ". Ask for access to it, then log out and in again.";
    // Joining a group helps only when the group may use the device, and
    // joining root would give the user the whole machine.
    if (!facts.groupMayReadWrite || facts.ownerGroup == "root")
        return "Permission denied: only the owner of " + facts.device
               + " may use it. A udev rule that gives it to the distribution's serial group (such as \"dialout\")"
                 " lets this user in; then log out and in again.";
    return "Permission denied: " + facts.device + " belongs to the group \"" + facts.ownerGroup
           + "\", and this user is not in it. Add the user to \"" + facts.ownerGroup + "\" (sudo adduser $USER "
           + facts.ownerGroup + "), then log out and in again.";
}

}   // namespace

std::string portOpenFailureReason(const PortOpenFacts& facts)
{
    if (facts.deviceLookedAt) {
        if (!facts.deviceExists)
            return missing(facts);
        if (!facts.readWriteAllowed)
            return permissionDenied(facts);
        // Open to this user and still refused as a permission: the lock of another program.
        if (facts.reported == PortOpenError::PermissionDenied)
            return busy(facts.device);
        return facts.reportedText;
    }
    // Where devices are not files (COM ports), a refused open means another program has it.
    switch (facts.reported) {
    case PortOpenError::NotFound:
        return missing(facts);
    case PortOpenError::PermissionDenied:
        return busy(facts.device);
    case PortOpenError::Other:
        break;
    }
    return facts.reportedText;
}

}   // namespace zepa
