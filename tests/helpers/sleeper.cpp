// A process for tests to find and end: it runs the number of threads its argument gives (the
// main thread among them) and sleeps until it is killed.
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  std::vector<std::thread> others;
  for (int i = 1; i < threads; ++i)
    others.emplace_back([] {
      for (;;)
        pause();
    });
  for (;;)
    pause();
}
