// Loads a scene with its Tessarune instances and saves it in the other form
// (or the one asked for): plain lines unchanged, each picker written through
// its instance's save function.
#include "app/convert_command.h"

#include <cstdio>

#include "app/command_guard.h"
#include "app/command_output.h"
#include "app/session_setup.h"

namespace emu {

namespace {

struct ConvertOptions {
    std::string in;
    std::string out;
    bool binary = false;
    bool text = false;
    bool quiet = false;
};

bool convert(const ConvertOptions &options, std::string &error) {
    Session session;
    if (!startSession(session, "", error, false) || !session.loadSceneFile(options.in, error)) return false;
    SceneForm form = options.binary                                 ? SceneForm::Binary
                     : options.text                                 ? SceneForm::Text
                     : session.scene.file.form == SceneForm::Binary ? SceneForm::Text
                                                                    : SceneForm::Binary;
    if (isStandardOutput(options.out)) {
        std::string bytes = session.saveScene(form);
        if (!writeStandardOutput(bytes, form == SceneForm::Binary, "scene", error)) return false;
    } else if (!session.saveSceneFile(options.out, error, form)) {
        return false;
    }
    printSuccess(options.quiet, std::string("scene saved: ") + outputName(options.out) +
                                    (form == SceneForm::Binary ? " (binary)" : " (text)"));
    return true;
}

} // namespace

void addConvertCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand("convert", "Rewrite a scene in the other form: text (LWSC) to binary "
                                                  "(LWSB) or back. Everything but the pickers is kept as it was. "
                                                  "Prints \"scene saved: OUT (FORM)\" on stderr when done.");
    static ConvertOptions options;
    command->add_option("IN", options.in, "scene to read, either form")->required();
    command
        ->add_option("OUT", options.out,
                     "scene to write; replaced only once it is written in full; - for standard output (the "
                     "binary form only when it is not a terminal)")
        ->required();
    auto *binary = command->add_flag("--binary", options.binary, "write the binary form");
    command->add_flag("--text", options.text, "write the text form")->excludes(binary);
    addQuietFlag(command, options.quiet);
    command->callback([&exitCode] {
        runCommand("convert", options.in, exitCode, [](std::string &error) { return convert(options, error); });
    });
}

} // namespace emu
