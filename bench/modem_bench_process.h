#pragma once

#include <string>
#include <vector>

namespace stentor::bench {

struct ProcessResult {
  bool ran = false;
  std::string output;       // what it wrote on standard output
  double cpuSeconds = 0.0;  // user and system time of the process
};

// Runs the program with the arguments, standard input from `input`, and waits for it.
ProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& input);

bool HaveProgram(const std::string& name);

}  // namespace stentor::bench
