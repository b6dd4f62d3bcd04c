#pragma once
// The device link's texts for the user, blanks and line breaks included.

#include "device/port_id.h"

#include <string>

namespace zepa {

inline constexpr const char* kConnectionSuccessText = "\n     Device  connection is successful!     \n";
inline constexpr const char* kConnectionFailedText = "\n     Device connection failed!     \n";
inline constexpr const char* kReceiveSuccessText = "\n      Receive  success !      \n";
inline constexpr const char* kReceiveTimeoutText = "\n  Receive timeout, Please refresh device!  \n";
inline constexpr const char* kNoDeviceStatus = " No Device ";
inline constexpr const char* kGetPortStatesFailedText = "\n     Get port states failed!     \n";
inline constexpr const char* kSetPortStatesFailedText = "\n     Set port states failed!     \n";

// Error codes the link sends: no worker, request still being served.
inline constexpr int kNoWorkerCode = 1;
inline constexpr int kBusyCode = 4;

// "ZEPA-k Series  Port:5", or "ZEPA-k Series  Port:ttyUSB0" on Linux.
std::string portStatusText(const PortId& port);
// "\n     PortNO:255  is error!     \n"
std::string portNumberErrorText(const PortId& port);
// "\n     Open COM:7 failed!     \n"; with a reason (port_failure.h), that
// reason follows on a line of its own: "...failed!     \n     <reason>     \n".
std::string openPortFailedText(const PortId& port, const std::string& reason = {});
// The text of an error code of the link.
std::string commErrorText(int code);

}  // namespace zepa
