#include "App/Startup.h"
#include "Devices/PortProbeRoute.h"

#include <string_view>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--gps-scan-probe") {
        return pole::runPortProbeRoute(argc, argv);
    }
    return pole::startApplication(argc, argv);
}
