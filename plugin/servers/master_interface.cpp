// The "MasterInterface" server: its options entry opens the editor panel.
#include "editor/editor_panel.h"
#include "servers/servers.h"

int activateInterface(int version, GlobalFunc *, void *local, void *) {
    if (version != LWMASTER_VERSION) return AFUNC_BADVERSION;
    auto *ui = static_cast<LWInterface *>(local);
    ui->options = openEditorPanel;
    ui->panel = nullptr;
    ui->command = nullptr;
    return AFUNC_OK;
}
