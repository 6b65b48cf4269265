// Reads a text scene ("LWSC"): its items, its segments, and the checked
// bodies of its Tessarune blocks.
#pragma once

#include <string>
#include <string_view>

#include "scene/scene_contents.h"

namespace emu {

// How the plain segments get their text: copied from the bytes read, or
// left empty with their stretches in `SceneFileContents::plainSpans`, for a
// caller that owns the bytes and hands them over with takePlainText.
enum class PlainText { Copied, Deferred };

// The blocks of `server` ("Plugin MasterHandler N SERVER") are the module's:
// their bodies are checked and handed over. False with `error` as
// "FILE:LINE: reason". The bodies point into `bytes`.
bool readTextScene(std::string_view bytes, const std::string &fileName, std::string_view server,
                   SceneFileContents &contents, std::string &error, PlainText plain = PlainText::Copied);

// Fills in the deferred plain segments from `bytes`, the scene they were
// read from: the largest takes over the buffer itself, so that a big scene
// is not held twice. Whatever pointed into `bytes` (the bodies) is invalid
// afterwards.
void takePlainText(SceneFileLayout &layout, const std::vector<PlainSpan> &spans, std::string &&bytes);

} // namespace emu
