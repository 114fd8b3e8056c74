/* The floor for a program that prints the report: a static C program that
   makes one write(2) and nothing else. REPORT, the line as a string
   literal, comes from the build (bench/startup.sh). */
#include <unistd.h>

int main(void) {
  static const char line[] = REPORT;
  return write(STDOUT_FILENO, line, sizeof line - 1) ==
                 (ssize_t)(sizeof line - 1)
             ? 0
             : 1;
}
