/*
 * Hands the command line to lib::run; returning from it means exit status 0.
 */
#include "tv_shell/run.hpp"

int main(int argc, char** argv) {
    lib::run(argc, argv);
}
