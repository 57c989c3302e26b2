/*
 * Hands the command line to RunNerrik and returns its result as the exit code.
 */
#include "app/fEntry.h"

int main(int argc, char** argv)
{
    return nerrik::RunNerrik(argc, argv);
}
