// The emulator's global services, registered by name in one table. Tests can
// withhold any service and read back which names were requested.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lwmodule.h"

namespace emu {

struct ServiceRequest {
    std::string name;
    int useCode;
};

class ServiceTable {
  public:
    // A service added under a taken name replaces the one there, with its refresher.
    void add(const std::string &name, void *service) {
        services_[name] = service;
        refreshers_.erase(name);
    }
    void withhold(const std::string &name) { withheld_.insert(name); }
    void restore(const std::string &name) { withheld_.erase(name); }
    // Runs `refresh` on the service of that name before it is handed out, so
    // a record kept per table is rebuilt in place.
    void onRequest(const std::string &name, void (*refresh)(void *service)) { refreshers_[name] = refresh; }

    // What `GlobalFunc` answers: null for an unknown or withheld name.
    void *request(const char *name, int useCode);

    // The last kKeptRequests requests, oldest first: a long session asks for
    // its services again and again, and keeps only the recent ones.
    static constexpr size_t kKeptRequests = 1024;
    const std::deque<ServiceRequest> &requests() const { return requests_; }
    // Every request of that name since the last clearRequests (counted for
    // up to kCountedNames names).
    int requestCount(const std::string &name) const;
    void clearRequests() {
        requests_.clear();
        counts_.clear();
    }

  private:
    std::map<std::string, void *> services_;
    std::set<std::string> withheld_;
    std::map<std::string, void (*)(void *)> refreshers_;
    static constexpr size_t kCountedNames = 4096;
    std::deque<ServiceRequest> requests_;
    std::map<std::string, int> counts_;
};

} // namespace emu
