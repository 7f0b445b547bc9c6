// The profile's "system", "memory" and "store" sections. Every field is optional and keeps the
// record's default; a text or time-out left out makes its query fail, as on a device that
// does not know it. A profile without "store" has an object store that cannot be measured.
#include "device/profile_fields.h"

namespace kv::profile {
namespace {

using S = SystemFacts;
constexpr Field<S> kSystemFields[] = {
    {"processorArchitecture", ReadInteger<&S::processorArchitecture>},
    {"processorType", ReadInteger<&S::processorType>},
    {"processorLevel", ReadInteger<&S::processorLevel>},
    {"processorRevision", ReadInteger<&S::processorRevision>},
    {"numberOfProcessors", ReadInteger<&S::numberOfProcessors>},
    {"pageSize", ReadInteger<&S::pageSize>},
    {"minimumApplicationAddress", ReadInteger<&S::minimumApplicationAddress>},
    {"maximumApplicationAddress", ReadInteger<&S::maximumApplicationAddress>},
    {"majorVersion", ReadInteger<&S::majorVersion>},
    {"minorVersion", ReadInteger<&S::minorVersion>},
    {"buildNumber", ReadInteger<&S::buildNumber>},
    {"oemInfo", ReadText<&S::oemInfo>},
    {"platformType", ReadText<&S::platformType>},
    {"batteryIdleTimeout", ReadInteger<&S::batteryIdleTimeout>},
};

using M = MemoryFacts;
constexpr Field<M> kMemoryFields[] = {
    {"totalPhys", ReadInteger<&M::totalPhys>},
    {"availPhys", ReadInteger<&M::availPhys>},
    {"totalVirtual", ReadInteger<&M::totalVirtual>},
    {"availVirtual", ReadInteger<&M::availVirtual>},
};

using T = StoreFacts;
constexpr Field<T> kStoreFields[] = {
    {"storeSize", ReadInteger<&T::storeSize>},
    {"freeSize", ReadInteger<&T::freeSize>},
};

}  // namespace

void ParseSystem(const Json& value, Profile& profile) {
  ReadFields(value, "system", kSystemFields, profile.system);
}

void ParseMemory(const Json& value, Profile& profile) {
  ReadFields(value, "memory", kMemoryFields, profile.memory);
}

void ParseStore(const Json& value, Profile& profile) {
  StoreFacts store;
  ReadFields(value, "store", kStoreFields, store);
  profile.store = store;
}

}  // namespace kv::profile
