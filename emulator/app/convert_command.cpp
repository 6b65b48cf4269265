// Loads a scene with its Tessarune instances and saves it in the other form
// (or the one asked for): plain lines unchanged, each picker written through
// its instance's save function.
#include "app/convert_command.h"

#include <cstdio>

#include "app/command_guard.h"
#include "app/session_setup.h"

namespace emu {

namespace {

struct ConvertOptions {
    std::string in;
    std::string out;
    bool binary = false;
    bool text = false;
};

} // namespace

void addConvertCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand("convert", "Rewrite a scene in the other form: text (LWSC) to binary "
                                                  "(LWSB) or back. Everything but the pickers is kept as it was.");
    static ConvertOptions options;
    command->add_option("IN", options.in, "scene to read, either form")->required();
    command->add_option("OUT", options.out, "scene to write; replaced only once it is written in full")->required();
    auto *binary = command->add_flag("--binary", options.binary, "write the binary form");
    command->add_flag("--text", options.text, "write the text form")->excludes(binary);
    command->callback([&exitCode] {
        runCommand("convert", options.in, exitCode, [](std::string &error) {
            Session session;
            if (!startSession(session, "", error) || !session.loadSceneFile(options.in, error)) return false;
            SceneForm form = options.binary                                 ? SceneForm::Binary
                             : options.text                                 ? SceneForm::Text
                             : session.scene.file.form == SceneForm::Binary ? SceneForm::Text
                                                                            : SceneForm::Binary;
            return session.saveSceneFile(options.out, error, form);
        });
    });
}

} // namespace emu
