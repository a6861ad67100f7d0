#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Answers the modal message boxes that code under test shows synchronously:
    a timer on the message thread (which keeps running inside the box's modal
    loop) notes what each box says and dismisses it with its first button.
*/
class ModalBoxes : private juce::Timer
{
public:
    struct Box
    {
        juce::String title;
        juce::String message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::StringArray buttons;
        bool mainWindowWasShowing = false;
    };

    ModalBoxes()  { startTimer (20); }
    ~ModalBoxes() override { stopTimer(); }

    const std::vector<Box>& seen() const noexcept { return boxes; }

    /** Whether any top-level window titled with a name starting with prefix
        was on screen when a box came up is recorded in mainWindowWasShowing. */
    juce::String windowToWatch;

private:
    void timerCallback() override
    {
        auto* mcm = juce::ModalComponentManager::getInstance();

        if (mcm->getNumModalComponents() == 0)
            return;

        auto* alert = dynamic_cast<juce::AlertWindow*> (mcm->getModalComponent (0));

        if (alert == nullptr)
            return;

        Box b;
        b.title = alert->getName();
        b.icon = alert->getAlertType();

        for (auto* child : alert->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
                b.message = label->getText().substring (b.title.length() + 2);  // JUCE labels it "title. message"
            else if (auto* button = dynamic_cast<juce::TextButton*> (child))
                b.buttons.add (button->getButtonText());
        }

        if (windowToWatch.isNotEmpty())
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i))
                    if (c != alert && c->isShowing() && c->getName().startsWith (windowToWatch))
                        b.mainWindowWasShowing = true;

        boxes.push_back (b);
        alert->exitModalState (0);
    }

    std::vector<Box> boxes;
};
