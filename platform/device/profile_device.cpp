#include "device/profile_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <utility>

#include <unicode/utf16.h>

#include "base/text.h"
#include "base/unique_fd.h"
#include "device/profile_fields.h"

namespace kv {
namespace profile {

[[noreturn]] void Fail(const std::string& field, const std::string& problem) {
  throw std::runtime_error("profile field '" + field + "' " + problem);
}

void RequireObject(const Json& value, const std::string& field) {
  if (!value.is_object()) Fail(field, "must be an object");
}

std::string FieldName(const std::string& section, std::string_view key) {
  return section + "." + std::string(key);
}

void RejectUnknownFields(const Json& object, const std::string& section,
                         std::initializer_list<std::string_view> known) {
  for (const auto& field : object.items()) {
    if (std::find(known.begin(), known.end(), field.key()) == known.end())
      Fail(FieldName(section, field.key()), "is not a field of '" + section + "'");
  }
}

std::int64_t IntegerIn(const Json& value, const std::string& field, std::int64_t min,
                       std::int64_t max) {
  if (!value.is_number_integer()) Fail(field, "must be a whole number");
  // Large unsigned values would wrap when read as signed; compare them before converting.
  const bool tooLarge =
      value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max);
  if (tooLarge || value.get<std::int64_t>() < min || value.get<std::int64_t>() > max) {
    Fail(field, "must be from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                    value.dump());
  }
  return value.get<std::int64_t>();
}

std::string StorableText(std::string_view text, std::size_t maxBytes) {
  const auto fits = [](unsigned char c) { return c >= 0x20 && c < 0x7F; };
  if (!text.empty() && text.size() <= maxBytes && std::all_of(text.begin(), text.end(), fits))
    return std::string(text);
  const std::u16string wide = ToUtf16(text);
  std::string out;
  for (std::size_t at = 0; at < wide.size();) {
    const std::size_t from = at++;
    if (U16_IS_LEAD(wide[from]) && at < wide.size() && U16_IS_TRAIL(wide[at])) ++at;
    const bool control = wide[from] < 0x20 || wide[from] == 0x7F;
    const std::string piece =
        control ? "?" : ToUtf8(std::u16string_view(wide).substr(from, at - from));
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
  }
  return out.empty() ? "?" : out;
}

std::string TextIn(const Json& value, const std::string& field, std::size_t maxBytes) {
  if (!value.is_string()) Fail(field, "must be a string");
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > maxBytes)
    Fail(field, "must be 1 to " + std::to_string(maxBytes) + " bytes long");
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
    Fail(field, "must not hold control characters");
  return text;
}

}  // namespace profile

namespace {

using profile::Fail;
using profile::FieldName;
using profile::Json;
using profile::OutJson;
using profile::RejectUnknownFields;
using profile::RequireObject;

constexpr int kMinScreenSide = 64;
constexpr int kMaxScreenSide = 4096;
constexpr int kBitsPerPixel[] = {1, 2, 4, 8, 16, 24, 32};

// Replaces target with the object's field, if it has one, checked against the range.
void ReadIntegerIn(const Json& object, const std::string& section, const char* key, int min,
                   int max, int& target) {
  if (const auto it = object.find(key); it != object.end())
    target = static_cast<int>(profile::IntegerIn(*it, FieldName(section, key), min, max));
}

void ParseName(const Json& value, Profile& profile) {
  profile.name = profile::TextIn(value, "name", profile::kMaxNameBytes);
}

void WriteName(const Profile& profile, OutJson& root) {
  root["name"] = profile.name;
}

void ParseScreen(const Json& value, Profile& profile) {
  RequireObject(value, "screen");
  RejectUnknownFields(value, "screen", {"width", "height", "bitsPerPixel"});
  ScreenInfo& screen = profile.screen;
  ReadIntegerIn(value, "screen", "width", kMinScreenSide, kMaxScreenSide, screen.width);
  ReadIntegerIn(value, "screen", "height", kMinScreenSide, kMaxScreenSide, screen.height);
  int bitsPerPixel = screen.bitsPerPixel;
  ReadIntegerIn(value, "screen", "bitsPerPixel", 1, 32, bitsPerPixel);
  if (std::find(std::begin(kBitsPerPixel), std::end(kBitsPerPixel), bitsPerPixel) ==
      std::end(kBitsPerPixel)) {
    Fail("screen.bitsPerPixel",
         "must be 1, 2, 4, 8, 16, 24 or 32, not " + std::to_string(bitsPerPixel));
  }
  screen.bitsPerPixel = bitsPerPixel;
}

void WriteScreen(const Profile& profile, OutJson& root) {
  root["screen"] = {{"width", profile.screen.width},
                    {"height", profile.screen.height},
                    {"bitsPerPixel", profile.screen.bitsPerPixel}};
}

struct Section {
  std::string_view key;
  void (*parse)(const Json& value, Profile& profile);
  void (*write)(const Profile& profile, OutJson& root);
};
constexpr Section kSections[] = {
    {"name", ParseName, WriteName},
    {"screen", ParseScreen, WriteScreen},
    {"power", profile::ParsePower, profile::WritePower},
    {"system", profile::ParseSystem, profile::WriteSystem},
    {"memory", profile::ParseMemory, profile::WriteMemory},
    {"store", profile::ParseStore, profile::WriteStore},
    {"storageCards", profile::ParseStorageCards, profile::WriteStorageCards},
    {"locale", profile::ParseLocale, profile::WriteLocale},
    {"processes", profile::ParseProcesses, profile::WriteProcesses},
};

// No field of a profile lies deeper than a process's or a card's field (depth 3).
constexpr int kMaxDepth = 3;

// The parsed text, with the processes of its "processes" list read into the profile as the
// parser finishes each one, and let go; no value may lie deeper than a profile's fields.
template <typename Input>
Json ParseJson(Input&& input, Profile& profile) {
  using Event = Json::parse_event_t;
  profile::ProcessListReader processes(profile);
  std::string field;  // the top-level field being read
  bool inProcessList = false;
  const auto see = [&](int depth, Event event, const Json& parsed) {
    if (depth > kMaxDepth) throw std::runtime_error("profile holds values nested too deeply");
    if (depth == 1 && event == Event::key) {
      field = parsed.get<std::string>();
    } else if (depth == 1 && (event == Event::array_start || event == Event::array_end)) {
      inProcessList = event == Event::array_start && field == "processes";
      if (inProcessList) processes.Start();
    } else if (inProcessList && depth == 2 &&
               (event == Event::object_end || event == Event::array_end || event == Event::value)) {
      processes.Add(parsed);
      return false;
    }
    return true;
  };
  try {
    return Json::parse(std::forward<Input>(input), see);
  } catch (const Json::exception& e) {  // a syntax error, or a number beyond a double's range
    throw std::runtime_error(std::string("profile is not valid JSON: ") + e.what());
  }
}

constexpr char kTooLarge[] = " is too large to be a device profile";

// A profile file's bytes, read as the parser asks for them so that a file never stands in
// memory whole, up to the largest profile: a longer file (or an endless one, like a device)
// is refused. Throws std::runtime_error when it cannot be opened or read: naming the file
// when it is made, and as "the file" while it is read, for the parser's caller to name it.
class ProfileBytes final : public std::streambuf {
 public:
  explicit ProfileBytes(const std::string& path) {
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0)
      throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(path + " is a folder, not a device profile");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxProfileBytes)
      throw std::runtime_error(path + kTooLarge);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t room = std::min(sizeof buffer_, kMaxProfileBytes - read_);
    // One byte past the limit tells a longer file from one of exactly the largest size.
    const std::size_t want = room == 0 ? 1 : room;
    ssize_t got;
    do {
      got = ::read(fd_.get(), buffer_, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
      throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
    if (got == 0) return traits_type::eof();
    if (room == 0) throw std::runtime_error(std::string("the file") + kTooLarge);
    read_ += static_cast<std::size_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  UniqueFd fd_;
  char buffer_[64 * 1024];
  std::size_t read_ = 0;
};

}  // namespace

namespace {

// The profile of a text or a stream.
template <typename Input>
Profile ParseProfileFrom(Input&& input) {
  Profile profile;
  const Json root = ParseJson(std::forward<Input>(input), profile);
  if (!root.is_object()) throw std::runtime_error("a profile must be a JSON object");
  for (const auto& field : root.items()) {
    const std::string& key = field.key();
    const auto section = std::find_if(std::begin(kSections), std::end(kSections),
                                      [&key](const Section& s) { return s.key == key; });
    if (section == std::end(kSections)) Fail(key, "is not a profile field");
    section->parse(field.value(), profile);
  }
  return profile;
}

}  // namespace

Profile ParseProfile(const std::string& json) {
  return ParseProfileFrom(json);
}

std::string ProfileJson(const Profile& profile) {
  OutJson root = OutJson::object();
  for (const Section& section : kSections)
    section.write(profile, root);
  // A host text that is not UTF-8 is written with U+FFFD for its stray bytes.
  return root.dump(2, ' ', false, OutJson::error_handler_t::replace) + "\n";
}

namespace {

// The device's optional text as a profile can hold it.
void Store(std::optional<std::string>& text) {
  if (text) text = profile::StorableText(*text, profile::kMaxTextBytes);
}

}  // namespace

Profile CaptureProfile(const Device& device, const std::string& rootHostPath) {
  Profile profile;
  profile.name = profile::StorableText(device.Name(), profile::kMaxNameBytes);
  profile.screen = device.Screen();
  profile.power = device.Power();
  profile.system = device.System();
  Store(profile.system.oemInfo);
  Store(profile.system.platformType);
  profile.memory = device.Memory();
  if (!profile.memory.physicalKnown)
    throw std::runtime_error("cannot read the device's physical memory");
  profile.store = device.ObjectStore(rootHostPath);
  for (const StorageMedium& medium : device.Media())
    profile.cards.push_back({medium.name, device.MediumSpace(medium)});
  profile.locale = device.Locale();
  for (std::optional<std::string>* text :
       {&profile.locale.languageId, &profile.locale.languageNameLocal,
        &profile.locale.languageNameEnglish, &profile.locale.countryCode,
        &profile.locale.countryNameLocal, &profile.locale.countryNameEnglish,
        &profile.locale.currencySymbol})
    Store(*text);
  const ProcessList list = device.Processes();
  if (!list.complete) throw std::runtime_error("cannot read all of the device's processes");
  const std::vector<ProcessInfo>& processes = list.processes;
  for (std::size_t place = 0; place < processes.size(); ++place) {
    // A profile's place in the list stands for the identity, and it can tell nothing of
    // whether the device would refuse to end a process.
    ProcessInfo info = processes[place];
    info.identity = {.startTime = place};
    info.name = profile::StorableText(info.name, profile::kMaxProcessNameBytes);
    const bool shell = info.id == device.ShellProcess();
    profile.processes.push_back({std::move(info), false, shell});
  }
  return profile;
}

std::unique_ptr<Device> MakeProfileDeviceFromJson(const std::string& json) {
  return std::make_unique<ProfileDevice>(ParseProfile(json));
}

std::unique_ptr<Device> MakeProfileDeviceFromFile(const std::string& path,
                                                  const std::optional<ScreenInfo>& screen) {
  ProfileBytes bytes(path);
  std::istream in(&bytes);
  try {
    Profile profile = ParseProfileFrom(in);
    if (screen) {
      profile.screen.width = screen->width;
      profile.screen.height = screen->height;
    }
    return std::make_unique<ProfileDevice>(std::move(profile));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace kv
