#include "ui/TamselHelpWindowClass.h"

#include "resources/AppIcon.h"
#include "ui/TamselHelpWindowContentComp.h"

#include <memory>

TamselHelpWindowClass::TamselHelpWindowClass()
{
    auto content = std::make_unique<TamselHelpWindowContentComp>();

    // Resizable by the border, without a corner resizer.
    setResizable (true, false);

    // The window owns the content; the content is sized to fill the window.
    setContentOwned (content.release(), false);

    // Also the title bar's text.
    setName ("Firmware Update Help");
    setIcon (AppIcon::get());
}

TamselHelpWindowClass::~TamselHelpWindowClass() = default;
