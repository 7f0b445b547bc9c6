// Our side of the comparison: the walk on our platform, booted in-process on this Linux machine
// (the same host facts Wine reads), with a child process to end; the readings go to OUT as
// NAME.json, and the walk's outcome to OUT/walk.result. With KV_WALK_PICTURES set, a picture
// of the screen (NAME.png) goes beside each reading.
//   kv_walk_ours OUT SLEEPER
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gdi/gdi.h"
#include "harness/program_harness.h"
#include "win32/walk.h"

extern char** environ;

namespace {

// How long a step may take on the virtual clock before its answer counts as never coming.
constexpr std::uint64_t StepMs = 20;
constexpr int StepsPatience = 500;

std::string KeyName(UINT vk) {
  struct Name {
    UINT vk;
    const char* name;
  };
  constexpr Name names[] = {{VK_RETURN, "enter"}, {VK_ESCAPE, "esc"}, {VK_LEFT, "left"},
                            {VK_RIGHT, "right"},  {VK_DOWN, "down"},  {VK_UP, "up"},
                            {VK_F10, "f10"},      {VK_TAB, "tab"},    {VK_SPACE, "space"}};
  for (const Name& n : names) {
    if (n.vk == vk) return n.name;
  }
  return std::string(1, static_cast<char>(std::tolower(static_cast<int>(vk))));
}

class OurHands final : public kv::walk::Hands {
 public:
  OurHands(kv::test::ProgramHarness& h, std::string out, bool pictures)
      : h_(h), driver_(h.driver()), out_(std::move(out)), pictures_(pictures) {}
  void Tap(POINT p) override { driver_.Tap(p.x, p.y); }
  void Key(UINT vk, bool alt) override { driver_.Key((alt ? "alt+" : "") + KeyName(vk)); }
  bool Until(const std::function<bool()>& done) override {
    for (int i = 0; i < StepsPatience; ++i) {
      if (done()) return true;
      driver_.Wait(StepMs);
    }
    return done();
  }
  void Keep(const std::string& name, const nlohmann::json& reading) override {
    std::ofstream(out_ + "/" + name + ".json") << reading.dump(1) << '\n';
    if (pictures_) h_.platform().gdi->screen().WritePng(out_ + "/" + name + ".png");
  }

 private:
  kv::test::ProgramHarness& h_;
  kv::Driver& driver_;
  std::string out_;
  bool pictures_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_walk_ours OUT SLEEPER\n");
    return 2;
  }
  const std::string out = argv[1];
  pid_t sleeper = 0;
  char* childArgv[] = {argv[2], nullptr};
  if (posix_spawn(&sleeper, argv[2], nullptr, nullptr, childArgv, environ) != 0) {
    std::fprintf(stderr, "kv_walk_ours: cannot start %s\n", argv[2]);
    return 2;
  }
  std::string result;
  {
    kv::test::ProgramHarness h;
    kv::test::StartOptions options;
    options.hostDevice = true;
    h.Start(options);
    OurHands hands(h, out, std::getenv("KV_WALK_PICTURES") != nullptr);
    kv::walk::Options walk;
    const std::string name = argv[2];
    const std::string base = name.substr(name.find_last_of('/') + 1);
    walk.process.assign(base.begin(), base.end());
    // Other runs on this machine may have a process of the same name.
    walk.processId = static_cast<DWORD>(sleeper);
    result = kv::walk::Walk(hands, walk);
    kv::walk::Leave(hands);
    h.Finish();
  }
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  std::ofstream(out + "/walk.result") << (result.empty() ? "done" : result) << '\n';
  return result.empty() ? 0 : 1;
}
