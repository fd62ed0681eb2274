// The program's one QApplication: offscreen, in English and one fixed font, as every widget test program has it.
#include <Support/WidgetsApplication.hpp>
