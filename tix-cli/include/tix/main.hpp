#pragma once

namespace tix {

// The process entry: parses, installs logging, dispatches; returns the exit status.
int main(int argc, char** argv);

}  // namespace tix
