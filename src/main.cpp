#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("stentor %s\n", STENTOR_VERSION);
    return 0;
  }
  std::printf("Stentor for dos\n");
  return 0;
}
