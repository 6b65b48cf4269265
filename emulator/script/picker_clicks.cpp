// Playing a picker against the emulated session.
#include "script/picker_clicks.h"

#include "loader/instance_picker.h"
#include "picker/picker_reader.h"

namespace emu {

namespace {

constexpr char kServerName[] = "Tessarune";

} // namespace

bool currentPicker(LayoutHost &host, PickerFile &picker, std::string &error) {
    MasterInstance *first = nullptr;
    for (const std::unique_ptr<MasterInstance> &master : host.instances)
        if (first == nullptr && master->server == kServerName && master->instance != nullptr) first = master.get();
    if (first == nullptr) {
        error = "the scene holds no Tessarune picker";
        return false;
    }
    std::string bytes;
    return exportedPicker(host, *first, bytes, error) && readPicker(bytes, "the export", picker, error);
}

bool clickPickerButton(LayoutHost &host, const PickerFile &picker, const std::string &tab, const std::string &name,
                       bool shift, std::string &error) {
    for (const PickerTab &candidate : picker.tabs) {
        if (candidate.name != tab) continue;
        for (const PickerItem &item : candidate.items) {
            if (item.name != name) continue;
            host.selectByName(item.name, shift);
            return true;
        }
        error = "tab \"" + tab + "\" of the picker has no button for \"" + name + "\"";
        return false;
    }
    error = "the picker has no tab \"" + tab + "\"";
    return false;
}

std::unordered_set<std::string> selectedNames(const Scene &scene) {
    std::unordered_set<std::string> names;
    for (uint32_t id : scene.selection)
        if (const Item *item = scene.find(id)) names.insert(item->name);
    return names;
}

} // namespace emu
