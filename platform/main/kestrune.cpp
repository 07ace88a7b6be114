#include "platform/window/window_application.hpp"

int main(int argc, char** argv) {
  kestrune::run_window_application(argc, argv);
}
