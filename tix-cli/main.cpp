/*
 * Hands the process arguments to tix::main and returns its exit status.
 */
#include <tix/main.hpp>

int main(int argc, char** argv) {
  return tix::main(argc, argv);
}
