/*
 * Turns ports and error codes into the texts shown to the user. Upload errors that match a code in
 * the numbered table are passed on to it, so both routes show the same wording, while the timeout
 * and the lost port have texts of their own.
 */
#include "device/device_texts.h"

namespace zepa {

std::string portStatusText(const PortId& port)
{
    return "ZEPA-k Series  Port:" + portLabel(port);
}

std::string openingStatusText(const PortId& port)
{
    return "Opening port " + portLabel(port) + "...";
}

std::string portNumberErrorText(const PortId& port)
{
    return "\n     PortNO:" + portLabel(port) + "  is error!     \n";
}

std::string openPortFailedText(const PortId& port, const std::string& reason)
{
    const std::string text = "\n     Open COM:" + portLabel(port) + " failed!     \n";
    // The first text already ends in a line break, so the reason needs only its indent to stand on
    // its own line.
    return reason.empty() ? text : text + "     " + reason + "     \n";
}

std::string noTesterFoundText()
{
    return std::string(kConnectionFailedText)
           + "     No tester found. Plug it in, check its USB cable and that its port is in the system's port list, "
             "then refresh the device.     \n";
}

std::string commErrorText(int code)
{
    switch (code) {
    case 0:
        return "\n     Device start error!     \n";
    case 1:
        return "\n     Please refresh device!     \n";
    case 2:
        return "\n     Device send error!     \n";
    case 3:
        return "\n     Device receive error!     \n";
    case 4:
        return "\n     Device is busying...    \n";
    // The code is printed as it came, so -1 reads "Other error:-1!".
    default:
        return "\n     Other error:" + std::to_string(code) + "!     \n";
    }
}

std::string uploadErrorText(UploadError error, const PortId& port)
{
    switch (error) {
    case UploadError::NoWorker:
        return commErrorText(1);
    case UploadError::ReceiveError:
        return commErrorText(3);
    case UploadError::Busy:
        return commErrorText(4);
    case UploadError::Timeout:
        return kReceiveTimeoutText;
    // A port without a device name is shown by its label behind "COM", one with a name by that
    // name alone.
    case UploadError::PortGone:
        return std::string(kReceiveTimeoutText) + "  The tester's port "
               + (port.deviceName.empty() ? "COM" + portLabel(port) : port.deviceName)
               + " went away. Plug the tester in again, then refresh the device.  \n";
    }
    // Reached only by a value that no case above handles.
    return commErrorText(-1);
}

}   // namespace zepa
