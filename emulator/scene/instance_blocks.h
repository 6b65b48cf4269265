// The master instances whose blocks a scene file holds, as the scene writer
// sees them; the session that owns the instances supplies them.
#pragma once

#include <string>
#include <vector>

#include "lwio.h"
#include "scene/scene.h"

namespace emu {

class InstanceBlocks {
  public:
    // The living instances, in the order they were added.
    virtual std::vector<const MasterInstance *> blockInstances() const = 0;
    // The server named on the "Plugin MasterHandler N SERVER" line of a new block.
    virtual std::string blockServer(const MasterInstance *master) const = 0;
    // Writes the instance's block through its save function.
    virtual void saveBlock(const MasterInstance *master, const LWSaveState *state) const = 0;

  protected:
    ~InstanceBlocks() = default;
};

} // namespace emu
