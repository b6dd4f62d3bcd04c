#include "app/zepa_app.h"

int main(int argc, char* argv[])
{
    CZepaApp app(argc, argv);
    return app.run();
}
