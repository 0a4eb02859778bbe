/*
 * Hands the command line to run and returns its exit status.
 */
#include "run.h"

int main(int argc, char** argv) { return zpos::desktop::run(argc, argv); }
