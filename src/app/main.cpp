#include "app/zepa_app.h"
#include "app/zepa_arguments.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Answered before the application object exists: no display is needed.
    if (zepa::asksForVersion(std::vector<std::string>(argv + 1, argv + argc))) {
        std::cout << "zepa " ZEPA_VERSION "\n";
        return 0;
    }
    CZepaApp app(argc, argv);
    return app.run();
}
