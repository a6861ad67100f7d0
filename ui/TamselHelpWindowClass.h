#pragma once

#include "ui/HelpWindowbaseClass.h"

/**
    The pedal's help window, "Firmware Update Help": the update procedure as
    read-only text that fills the window. Resizable by its border. It owns its
    content component, which goes with it. Message thread only.
*/
class TamselHelpWindowClass : public HelpWindowbaseClass
{
public:
    TamselHelpWindowClass();
    ~TamselHelpWindowClass() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamselHelpWindowClass)
};
