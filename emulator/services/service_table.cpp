// Service lookup by name.
#include "services/service_table.h"

namespace emu {

void *ServiceTable::request(const char *name, int useCode) {
    if (name == nullptr) return nullptr;
    if (requests_.size() >= kKeptRequests) requests_.pop_front();
    requests_.push_back({name, useCode});
    auto counted = counts_.find(requests_.back().name);
    if (counted != counts_.end())
        ++counted->second;
    else if (counts_.size() < kCountedNames)
        counts_.emplace(requests_.back().name, 1);
    if (withheld_.count(name) != 0) return nullptr;
    auto found = services_.find(name);
    if (found == services_.end()) return nullptr;
    auto refresher = refreshers_.find(name);
    if (refresher != refreshers_.end()) refresher->second(found->second);
    return found->second;
}

int ServiceTable::requestCount(const std::string &name) const {
    auto counted = counts_.find(name);
    return counted == counts_.end() ? 0 : counted->second;
}

} // namespace emu
