// The profile's "storageCards" section, a list of cards in the order they were inserted:
//   {"name": "Storage Card2", "totalBytes": N, "freeBytes": N, "freeToCallerBytes": N}
// A card without a name takes the next of "Storage Card", "Storage Card2", ... by its place;
// a card without its counts cannot be measured (its space query fails), as a card that is
// being removed. freeToCallerBytes defaults to freeBytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "device/profile_fields.h"

namespace kv {
namespace profile {
namespace {

constexpr std::size_t kMaxCards = 16;
constexpr std::size_t kMaxCardNameBytes = 64;

struct CardFields {
  std::optional<std::string> name;
  std::optional<std::uint64_t> totalBytes;
  std::optional<std::uint64_t> freeBytes;
  std::optional<std::uint64_t> freeToCallerBytes;
};

void ReadCardName(const Json& value, const std::string& field, CardFields& card) {
  std::string name = TextIn(value, field, kMaxCardNameBytes);
  // The name is one folder in the root: no separator, no wildcard, no dots alone.
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos || name == "." || name == "..")
    Fail(field, "must be a folder name, not " + value.dump());
  card.name = std::move(name);
}

constexpr Field<CardFields> kCardFields[] = {
    {"name", ReadCardName, WriteText<&CardFields::name>},
    IntegerField<&CardFields::totalBytes>("totalBytes"),
    IntegerField<&CardFields::freeBytes>("freeBytes"),
    IntegerField<&CardFields::freeToCallerBytes>("freeToCallerBytes"),
};

std::string DefaultCardName(std::size_t place) {
  return place == 0 ? std::string("Storage Card") : "Storage Card" + std::to_string(place + 1);
}

ProfileCard CardOf(const CardFields& fields, std::size_t place, const std::string& section) {
  ProfileCard card{fields.name.value_or(DefaultCardName(place)), std::nullopt};
  if (fields.totalBytes.has_value() != fields.freeBytes.has_value())
    Fail(section, "must give both totalBytes and freeBytes, or neither");
  if (fields.totalBytes)
    card.space = DiskSpace{fields.freeToCallerBytes.value_or(*fields.freeBytes), *fields.totalBytes,
                           *fields.freeBytes};
  return card;
}

// Folder names match without regard to (ASCII) case, as the device's file system does.
bool SameFolderName(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void ParseStorageCards(const Json& value, Profile& profile) {
  if (!value.is_array()) Fail("storageCards", "must be a list");
  if (value.size() > kMaxCards)
    Fail("storageCards", "must hold at most " + std::to_string(kMaxCards) + " cards");
  profile.cards.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string section = "storageCards[" + std::to_string(i) + "]";
    CardFields fields;
    ReadFields(value[i], section, kCardFields, fields);
    ProfileCard card = CardOf(fields, i, section);
    for (const ProfileCard& earlier : profile.cards) {
      if (SameFolderName(earlier.name, card.name))
        Fail(section, "has the name of an earlier card, " + earlier.name);
    }
    profile.cards.push_back(std::move(card));
  }
}

void WriteStorageCards(const Profile& profile, OutJson& root) {
  if (profile.cards.empty()) return;
  OutJson cards = OutJson::array();
  for (const ProfileCard& card : profile.cards) {
    CardFields fields;
    fields.name = card.name;
    if (card.space) {
      fields.totalBytes = card.space->total;
      fields.freeBytes = card.space->totalFree;
      fields.freeToCallerBytes = card.space->freeToCaller;
    }
    cards.push_back(WriteFields(fields, kCardFields));
  }
  root["storageCards"] = std::move(cards);
}

}  // namespace profile

std::vector<StorageMedium> ProfileDevice::Media() const {
  std::vector<StorageMedium> media;
  for (std::size_t i = 0; i < profile_.cards.size(); ++i)
    media.push_back({profile_.cards[i].name, std::to_string(i)});
  return media;
}

std::optional<DiskSpace> ProfileDevice::MediumSpace(const StorageMedium& medium) const {
  for (std::size_t i = 0; i < profile_.cards.size(); ++i) {
    if (medium.source == std::to_string(i)) return profile_.cards[i].space;
  }
  return std::nullopt;
}

}  // namespace kv
