// Which of the host's mounts are storage cards: the mount table read with libmount, each mount
// judged by the block device behind it in sysfs. This part lives in the media module
// (kestrovan-media.so, in the device's module folder), loaded at the first query for the
// cards, so that a run that never asks for them maps no libmount, nor the libblkid,
// libselinux and libpcre2 it brings. Internal to the device library and its module.
//
// A mount counts as a card when its disk says it is removable, when its device hangs off a USB
// or MMC bus (card readers and sticks often claim to be fixed), or when the desktop mounted it
// where removable media go (/media, /run/media). The first mount of a source decides; later
// mounts of it (bind mounts, a second mount point) are the same card, or the same non-card.
// A card mounted over is out of reach, and so no longer a card.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::host {

// The cards' mount points in the text of a mountinfo file (read from path, which messages
// name), in mount order, with the block devices looked up in the sysfs tree at sysRoot;
// nullopt when the text cannot be read as a mount table. The text may be changed in place.
std::optional<std::vector<std::string>> CardMountPoints(std::string& mountInfo,
                                                        const std::string& path,
                                                        const std::string& sysRoot);

// The module's one entry is kCardMountPointsSymbol, of the type CardMountPointsFunction.
using CardMountPointsFunction = decltype(CardMountPoints);
inline constexpr char kMediaModuleFile[] = "kestrovan-media.so";
inline constexpr char kCardMountPointsSymbol[] = "kv_card_mount_points";

}  // namespace kv::host
