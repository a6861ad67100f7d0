#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The help window's content: the update procedure in a read-only,
    multi-line, word-wrapping text editor that fills the component.
    Owns its tooltip window and its editor; the editor goes first.
    Message thread only.
*/
class TamselHelpWindowContentComp : public juce::Component
{
public:
    TamselHelpWindowContentComp();
    ~TamselHelpWindowContentComp() override;

    void resized() override;

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    std::unique_ptr<juce::TextEditor> textEditor;   // a child of this component

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamselHelpWindowContentComp)
};
