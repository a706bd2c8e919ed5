#include "app/messages.h"
#include "app/run.h"

int main(int argc, char** argv) {
  return edgecut::report(edgecut::run_tool(argc, argv));
}
