#pragma once
// How an upload can end without results, one value per message the user sees.

namespace zepa {

enum class UploadError {
    NoWorker,       // no connection to send the request on: refresh the device
    Busy,           // a request is still being served
    ReceiveError,   // the reply cannot be a result set (a count over 100, a line that never falls silent)
    Timeout,        // the tester fell silent, or its reply outran its bound
    PortGone,       // the tester's port went away (unplugged) during the exchange
};

}   // namespace zepa
