// The emulator's global services, registered by name in one table. Tests can
// withhold any service and read back which names were requested.
#pragma once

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
    void add(const std::string &name, void *service) { services_[name] = service; }
    void withhold(const std::string &name) { withheld_.insert(name); }
    void restore(const std::string &name) { withheld_.erase(name); }
    // Runs `refresh` before the service of that name is handed out.
    void onRequest(const std::string &name, void (*refresh)()) { refreshers_[name] = refresh; }

    // What `GlobalFunc` answers: null for an unknown or withheld name.
    void *request(const char *name, int useCode);

    const std::vector<ServiceRequest> &requests() const { return requests_; }
    int requestCount(const std::string &name) const;
    void clearRequests() { requests_.clear(); }

  private:
    std::map<std::string, void *> services_;
    std::set<std::string> withheld_;
    std::map<std::string, void (*)()> refreshers_;
    std::vector<ServiceRequest> requests_;
};

} // namespace emu
