// Playing a picker against the emulated session.
#include "script/picker_clicks.h"

#include "files/quoted_text.h"
#include "picker/picker_reader.h"
#include "session/instance_picker.h"

namespace emu {

bool currentPicker(Session &session, PickerFile &picker, std::string &error) {
    MasterInstance *first = session.firstPicker();
    if (first == nullptr) {
        error = "the scene holds no Tessarune picker";
        return false;
    }
    std::string bytes;
    return exportedPicker(session, *first, bytes, error) && readPicker(bytes, "the export", picker, error);
}

bool clickPickerButton(Session &session, const PickerFile &picker, const std::string &tab, const std::string &name,
                       bool shift, std::string &error) {
    for (const PickerTab &candidate : picker.tabs) {
        if (candidate.name != tab) continue;
        for (const PickerItem &item : candidate.items) {
            if (item.name != name) continue;
            session.selectByName(item.name, shift);
            return true;
        }
        error = "tab " + quotedText(tab) + " of the picker has no button for " + quotedText(name);
        return false;
    }
    error = "the picker has no tab " + quotedText(tab);
    return false;
}

std::unordered_set<std::string> selectedNames(const Scene &scene) {
    std::unordered_set<std::string> names;
    for (uint32_t id : scene.selection)
        if (const Item *item = scene.find(id)) names.insert(item->name);
    return names;
}

} // namespace emu
