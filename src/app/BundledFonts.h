#pragma once

// Registers the Tahoma (regular and bold) and MS Sans Serif files of Debian's fonts-wine package
// when they are installed; without them fontconfig picks its nearest sans-serif face for those
// names. Needs a GUI application; registers once per process.
void RegisterBundledFonts();
