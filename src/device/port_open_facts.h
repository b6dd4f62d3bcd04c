#pragma once
// Gathers what the system shows about a serial device that would not open, for
// the reason rule in port_failure.h: the serial port's error, and where devices
// are files, whether the device is still there, whether this process may read
// and write it, and the group that owns it.

#include "device/port_failure.h"

#include <QSerialPort>
#include <QString>

// `portName` as given to the serial port ("ttyUSB0", "/dev/pts/3", "COM7");
// `portWasFound`: discovery found it, rather than the user naming it.
zepa::PortOpenFacts gatherPortOpenFacts(const QString& portName, QSerialPort::SerialPortError error,
                                        const QString& errorText, bool portWasFound);
