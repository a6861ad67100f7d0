#include "ui/TamselHelpWindowContentComp.h"

#include "ui/TamselInstructions.h"

TamselHelpWindowContentComp::TamselHelpWindowContentComp()
    : textEditor (std::make_unique<juce::TextEditor> (juce::String(), 0))
{
    addAndMakeVisible (*textEditor);
    textEditor->setMultiLine (true, true);
    textEditor->setReadOnly (true);
    textEditor->setText (TamselInstructions, true);
}

// The members go in reverse order: the editor first, then the tooltip window.
TamselHelpWindowContentComp::~TamselHelpWindowContentComp() = default;

void TamselHelpWindowContentComp::resized()
{
    textEditor->setBounds (0, 0, getWidth(), getHeight());
}
