// One start of the program's single-instance check, for the tests: prints
// "primary" and stays the instance until its standard input ends, or prints
// "secondary" and exits with 1; a start-up error prints "error: <text>" and
// exits with 2.
#include "frontend/app/single_application.h"
#include "tests/frontend/support/qt_lsan_suppressions.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    try {
        SingleApplication app(argc, argv);
        if (!app.isPrimaryInstance()) {
            std::puts("secondary");
            return 1;
        }
        std::puts("primary");
        std::fflush(stdout);
        char byte = 0;
        while (read(STDIN_FILENO, &byte, 1) > 0) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        return 2;
    }
}
