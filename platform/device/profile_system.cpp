// The profile's "system", "memory" and "store" sections. Every field is optional and keeps the
// record's default; a text or time-out left out makes its query fail, as on a device that
// does not know it. A profile without "store" has an object store that cannot be measured.
#include "device/profile_fields.h"

namespace kv::profile {
namespace {

using S = SystemFacts;
constexpr Field<S> kSystemFields[] = {
    IntegerField<&S::processorArchitecture>("processorArchitecture"),
    IntegerField<&S::processorType>("processorType"),
    IntegerField<&S::processorLevel>("processorLevel"),
    IntegerField<&S::processorRevision>("processorRevision"),
    IntegerField<&S::numberOfProcessors>("numberOfProcessors"),
    IntegerField<&S::pageSize>("pageSize"),
    IntegerField<&S::minimumApplicationAddress>("minimumApplicationAddress"),
    IntegerField<&S::maximumApplicationAddress>("maximumApplicationAddress"),
    IntegerField<&S::majorVersion>("majorVersion"),
    IntegerField<&S::minorVersion>("minorVersion"),
    IntegerField<&S::buildNumber>("buildNumber"),
    TextField<&S::oemInfo>("oemInfo"),
    TextField<&S::platformType>("platformType"),
    IntegerField<&S::batteryIdleTimeout>("batteryIdleTimeout"),
};

using M = MemoryFacts;
constexpr Field<M> kMemoryFields[] = {
    IntegerField<&M::totalPhys>("totalPhys"),
    IntegerField<&M::availPhys>("availPhys"),
    IntegerField<&M::totalVirtual>("totalVirtual"),
    IntegerField<&M::availVirtual>("availVirtual"),
};

using T = StoreFacts;
constexpr Field<T> kStoreFields[] = {
    IntegerField<&T::storeSize>("storeSize"),
    IntegerField<&T::freeSize>("freeSize"),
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

void WriteSystem(const Profile& profile, OutJson& root) {
  root["system"] = WriteFields(profile.system, kSystemFields);
}

void WriteMemory(const Profile& profile, OutJson& root) {
  root["memory"] = WriteFields(profile.memory, kMemoryFields);
}

void WriteStore(const Profile& profile, OutJson& root) {
  if (profile.store) root["store"] = WriteFields(*profile.store, kStoreFields);
}

}  // namespace kv::profile
