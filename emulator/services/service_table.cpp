// Service lookup by name.
#include "services/service_table.h"

namespace emu {

void *ServiceTable::request(const char *name, int useCode) {
    if (name == nullptr) return nullptr;
    requests_.push_back({name, useCode});
    if (withheld_.count(name) != 0) return nullptr;
    auto refresher = refreshers_.find(name);
    if (refresher != refreshers_.end()) refresher->second();
    auto found = services_.find(name);
    return found == services_.end() ? nullptr : found->second;
}

int ServiceTable::requestCount(const std::string &name) const {
    int count = 0;
    for (const ServiceRequest &request : requests_) count += request.name == name ? 1 : 0;
    return count;
}

} // namespace emu
