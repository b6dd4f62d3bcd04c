#include "app/zepa_app.h"
#include "app/zepa_arguments.h"
#include "archive_service/background_archive.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Answered before the application object exists: no display is needed.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (zepa::asksForVersion(args)) {
        std::cout << "zepa " ZEPA_VERSION "\n";
        return 0;
    }
    if (zepa::asksForHelp(args)) {
        std::cout << zepa::kZepaUsage;
        return 0;
    }
    const std::optional<zepa::ZepaArguments> parsed = zepa::parseZepaArguments(args);
    if (!parsed && !zepa::mayHoldToolkitOptions(args)) {
        std::cerr << zepa::kZepaUsage;
        return 2;
    }
    if (const std::optional<std::string> problem = parsed ? zepa::zepaArgumentsProblem(*parsed) : std::nullopt) {
        std::cerr << "zepa: " << *problem << '\n';
        return 2;
    }
    CZepaApp app(argc, argv);
    // The arguments the toolkit left, as the bytes they are.
    const int status = app.run(std::vector<std::string>(argv + 1, argv + argc));
    // An archive thread still stuck would meet the toolkit and the SQL driver
    // taken down under it; what it was handed is in the local queue already.
    if (archiveThreadsLeftRunning()) {
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    return status;
}
