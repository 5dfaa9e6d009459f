#pragma once

// What only the Qt side of kivviewer-cli can do.
#include "CellPainter.h"
#include "Verbs.h"

#include <memory>

namespace kiv::cli {

// The grid's font (Tahoma at 13 pixels), measured by Qt as the viewer's grid measures it. Starts
// the GUI application font metrics need (offscreen without a display) and keeps it while it lives.
std::unique_ptr<TextMeasurer> MakeGridFontMeasurer();

int RunRender(const Args& args);

} // namespace kiv::cli
