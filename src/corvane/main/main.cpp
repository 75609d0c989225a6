/*
 * Program entry: hands the arguments to ProgramMain and returns its result as the exit status.
 */
#include "corvane/main/ProgramMain.h"

int main(int argc, char** argv) {
    return Corvane::ProgramMain::Run(argc, argv);
}
