// Brisa: the app, with its tray item, popover and dashboard window.
#include <AppRuntime/BrisaMain.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>

int main(int argc, char** argv) {
    orvella::posix::openMissingStandardDescriptors();
    return orvella::BrisaMain::run(argc, argv);
}
