#pragma once
// The device link's texts for the user, blanks and line breaks included.

#include "device/port_id.h"
#include "device/upload_error.h"

#include <string>

namespace zepa {

inline constexpr const char* kConnectionSuccessText = "\n     Device  connection is successful!     \n";
inline constexpr const char* kConnectionFailedText = "\n     Device connection failed!     \n";
inline constexpr const char* kReceiveSuccessText = "\n      Receive  success !      \n";
inline constexpr const char* kReceiveTimeoutText = "\n  Receive timeout, Please refresh device!  \n";
inline constexpr const char* kNoDeviceStatus = " No Device ";
inline constexpr const char* kGetPortStatesFailedText = "\n     Get port states failed!     \n";
inline constexpr const char* kSetPortStatesFailedText = "\n     Set port states failed!     \n";

// "ZEPA-k Series  Port:5", or "ZEPA-k Series  Port:ttyUSB0" on Linux.
std::string portStatusText(const PortId& port);
// The status line while the port opens: "Opening port ttyUSB0..."
std::string openingStatusText(const PortId& port);
// "\n     PortNO:255  is error!     \n"
std::string portNumberErrorText(const PortId& port);
// "\n     Open COM:7 failed!     \n"; with a reason (port_failure.h), that
// reason follows on a line of its own: "...failed!     \n     <reason>     \n".
std::string openPortFailedText(const PortId& port, const std::string& reason = {});
// No tester found: kConnectionFailedText, then what to do on a line of its own.
std::string noTesterFoundText();
// The dialog's table of error codes: 0 start, 1 no worker, 2 send, 3 receive,
// 4 busy, any other "Other error".
std::string commErrorText(int code);
// What an upload that ended without results shows; a port that went away
// adds a line that says so under the timeout's.
std::string uploadErrorText(UploadError error, const PortId& port);

}   // namespace zepa
