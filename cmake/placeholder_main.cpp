/*
 * Prints a notice to standard error and exits with status 1.
 */
#include <cstdio>

int main() {
  std::fputs("vumak-ostrel: the desktop shell is not built yet\n", stderr);
  return 1;
}
