// Where the executable finds its own read-only data (the device profiles and the program's
// files seen beneath the device root): share/kestrovan beside it in the build tree, or
// ../share/kestrovan from an installed bin/ folder; and its modules (the window's, the host
// device's, the fonts', the accessibility bus's) by the same rule in folders of lib/kestrovan.
// No source tree and no environment variable is consulted, so an installed or unpacked copy
// runs wherever it is put. A folder (or its parent) that belongs to neither root nor the
// executable's owner, or that others may write in, is not used: a copy in /tmp must not take a
// planted /tmp/share/kestrovan, nor load a planted module.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

// The data folder of the running executable; the installed location when neither exists
// (so a message can name where it was looked for).
std::filesystem::path DataDir();

// The same rule for an executable at exePath; DataDir() applies it to /proc/self/exe.
std::filesystem::path DataDirFor(const std::filesystem::path& exePath);

// The presenter modules' folder of the running executable, found as DataDir() is.
std::filesystem::path PresenterDir();

// The folder of the host device's modules (the storage cards' media module), found as
// DataDir() is: lib/kestrovan/device beside the executable, or ../lib/kestrovan/device.
std::filesystem::path DeviceModuleDir();

// The folder of the fonts' matcher module (fontconfig's answers), found as DataDir() is:
// lib/kestrovan/fonts beside the executable, or ../lib/kestrovan/fonts.
std::filesystem::path FontModuleDir();

// The folder of the accessibility modules (the watch for assistive technology and the bridge
// to the accessibility bus), found as DataDir() is: lib/kestrovan/accessibility beside the
// executable, or ../lib/kestrovan/accessibility. What is loaded from there runs as the program.
std::filesystem::path AccessBridgeDir();
std::filesystem::path AccessBridgeDirFor(const std::filesystem::path& exePath);

// The profile file --device names: a path (it has a '/' or ends in ".json") as it stands, or
// a shipped profile by its name, DataDir()/profiles/NAME.json. Throws std::runtime_error when
// no shipped profile has that name.
std::filesystem::path ProfilePath(std::string_view device);

// For --help: where the shipped profiles are and their names, one line.
std::string ShippedProfilesText();

}  // namespace kv
