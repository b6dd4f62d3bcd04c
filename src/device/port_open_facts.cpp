/*
 * Collects the facts from which the reason for a failed open is worded. The Qt error is first
 * reduced to three kinds, with its text kept beside it. On Unix the name is then made a path, and
 * the device file is examined after the failure, so the facts show its state at that later moment.
 * Elsewhere the file fields keep their defaults.
 */
#include "device/port_open_facts.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace {

zepa::PortOpenError reportedError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return zepa::PortOpenError::NotFound;
    case QSerialPort::PermissionError:
        return zepa::PortOpenError::PermissionDenied;
    default:
        return zepa::PortOpenError::Other;
    }
}

#ifdef Q_OS_UNIX
std::string groupName(gid_t group)
{
    // ERANGE means the entry did not fit, so the buffer doubles from 4096 bytes up to 1 MiB; past
    // that, the name stays empty.
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    // The reentrant form: the link's worker thread asks this.
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1 << 20)
        buffer.resize(buffer.size() * 2);
    return found != nullptr ? std::string(found->gr_name) : std::string();
}

void lookAtDeviceFile(zepa::PortOpenFacts& facts)
{
    facts.deviceLookedAt = true;
    struct stat status {};
    facts.deviceExists = ::stat(facts.device.c_str(), &status) == 0;
    // Without a device the permission and group facts keep their defaults, false and empty.
    if (!facts.deviceExists)
        return;
    facts.readWriteAllowed = ::access(facts.device.c_str(), R_OK | W_OK) == 0;
    facts.ownerGroup = groupName(status.st_gid);
    // Both bits are required: mode 0660 passes, 0640 does not.
    facts.groupMayReadWrite = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}
#endif

}   // namespace

zepa::PortOpenFacts gatherPortOpenFacts(const QString& portName, QSerialPort::SerialPortError error,
                                        const QString& errorText, bool portWasFound)
{
    zepa::PortOpenFacts facts;
    facts.portWasFound = portWasFound;
    facts.reported = reportedError(error);
    facts.reportedText = errorText.toStdString();
#ifdef Q_OS_UNIX
    // The device as the serial port opened it: a bare name lives in /dev.
    facts.device =
        (portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName).toStdString();
    lookAtDeviceFile(facts);
#else
    facts.device = portName.toStdString();
#endif
    return facts;
}
