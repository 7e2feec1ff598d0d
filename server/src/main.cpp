/*
 * Hands the command line to run_cli and returns its exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return velmor::app::run_cli(argc, argv); }
