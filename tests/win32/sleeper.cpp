// A Windows process for the walk to find and end: it sleeps until it is ended.
#include <windows.h>

int main() {
  for (;;)
    Sleep(INFINITE);
}
