/*
 * Hands the command line to run_tool and exits with its result.
 */
#include "app/run.h"

int main(int argc, char** argv) { return edgecut::run_tool(argc, argv); }
