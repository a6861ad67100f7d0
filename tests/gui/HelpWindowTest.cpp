/*
 * Checks the help window on live JUCE components: its starting state, hiding by the close button,
 * the read-only text and its wrapping, and resizing. The fixture builds a hidden window for each
 * test, and the tests that need it on screen call show() first, which runs the message loop until
 * the window is showing. From there they reach the editor through the window's content component
 * and compare its text and bounds. Clicks, keys and drags are made in code, so no real mouse or
 * keyboard takes part.
 */
#include "support/MessageLoop.h"
#include "ui/LightLookAndFeel.h"
#include "ui/TamselHelpWindowClass.h"
#include "ui/TamselHelpWindowContentComp.h"
#include "ui/TamselInstructions.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    class HelpWindow : public ::testing::Test
    {
    protected:
        HelpWindow()
        {
            // The look is installed before the window is built, so the window's constructor
            // already runs under it.
            lookAndFeel.installAsDefault();
            window = std::make_unique<TamselHelpWindowClass>();
        }

        /** Shows the window at the size and place that the panel gives it. */
        void show()
        {
            // The resize test counts on this size: its expected widths and heights are worked out
            // from 550 x 400.
            window->centreWithSize (550, 400);
            window->setVisible (true);
            // A failed ASSERT returns from show() alone, and needs a function that returns void.
            ASSERT_TRUE (MessageLoop::runUntil ([this] { return window->isShowing(); }));
        }

        juce::Component* content() const { return window->getContentComponent(); }

        juce::TextEditor& editor() const
        {
            // Relies on the editor being the content's first child; a child put in front of it
            // would break the cast.
            auto* e = dynamic_cast<juce::TextEditor*> (content()->getChildComponent (0));
            jassert (e != nullptr);
            return *e;
        }

        // Counts direct children only, not deeper ones; a class derived from ComponentType counts
        // too.
        template <typename ComponentType>
        int countChildrenOfType (const juce::Component& parent) const
        {
            int n = 0;
            for (auto* c : parent.getChildren())
                if (dynamic_cast<ComponentType*> (c) != nullptr)
                    ++n;
            return n;
        }

        LightLookAndFeel lookAndFeel;   // declared first: outlives the window
        std::unique_ptr<TamselHelpWindowClass> window;
    };

    /** A mouse event at `position` within `component`, pressed at `downPosition`. */
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        // Positions are relative to the component. The event and press times are the same, the
        // click count is 1, and the last argument says whether the mouse has moved since the
        // press.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &component, &component, now, downPosition, now, 1, dragged);
    }
}

TEST_F (HelpWindow, StartsHiddenOnTheDesktopWithItsTitleColourAndButtons)
{
    EXPECT_EQ (window->getName(), "Firmware Update Help");
    EXPECT_FALSE (window->isVisible());
    // A window can have its desktop peer while still invisible, so this holds alongside the check
    // above.
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffeff2f3));
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_NE (window->getMaximiseButton(), nullptr);
    EXPECT_NE (dynamic_cast<TamselHelpWindowContentComp*> (content()), nullptr);
}

TEST_F (HelpWindow, CloseButtonHidesTheWindowAndKeepsItAlive)
{
    show();
    // A SafePointer turns null when its component is deleted, which a raw pointer would not show,
    // so it tells a kept component from a new one at the same address.
    juce::Component::SafePointer<juce::Component> contentBefore (content());
    juce::Component::SafePointer<juce::TextEditor> editorBefore (&editor());

    // triggerClick() only posts the click; the window hides once the message loop has delivered
    // it, hence the wait.
    window->getCloseButton()->triggerClick();
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return ! window->isVisible(); }));

    ASSERT_NE (contentBefore.getComponent(), nullptr);
    ASSERT_NE (editorBefore.getComponent(), nullptr);
    EXPECT_EQ (content(), contentBefore.getComponent());
    EXPECT_EQ (editorBefore->getText(), TamselInstructions);

    // Showing the window again must bring back the same objects, not rebuilt ones.
    show();
    EXPECT_EQ (content(), contentBefore.getComponent());
    EXPECT_EQ (&editor(), editorBefore.getComponent());
}

TEST_F (HelpWindow, EditorShowsTheInstructionsReadOnlyAndWrapped)
{
    show();
    auto& e = editor();

    EXPECT_EQ (e.getText(), TamselInstructions);
    EXPECT_TRUE (e.isReadOnly());
    EXPECT_TRUE (e.isMultiLine());
    EXPECT_EQ (content()->getNumChildComponents(), 1);

    // The longest line is wider than the window; wrapped, no line is wider
    // than the editor.
    EXPECT_GT (e.getFont().getStringWidth (juce::StringArray::fromLines (TamselInstructions)[1]), e.getWidth());
    EXPECT_LE (e.getTextWidth(), e.getWidth());
}

TEST_F (HelpWindow, UserCannotChangeTheText)
{
    show();
    auto& e = editor();
    e.setCaretPosition (10);

    const auto command = juce::ModifierKeys::commandModifier;
    const juce::KeyPress keys[] = {
        juce::KeyPress ('x', {}, 'x'),
        juce::KeyPress (' ', {}, ' '),
        juce::KeyPress (juce::KeyPress::returnKey),
        juce::KeyPress (juce::KeyPress::backspaceKey),
        juce::KeyPress (juce::KeyPress::deleteKey),
        juce::KeyPress (juce::KeyPress::tabKey, {}, '\t'),
        juce::KeyPress ('x', command, 0),    // cut
        juce::KeyPress ('v', command, 0),    // paste
        juce::KeyPress ('z', command, 0),    // undo
    };

    // With an empty clipboard, a paste would leave even an editable text unchanged and prove
    // nothing.
    juce::SystemClipboard::copyTextToClipboard ("pasted");
    // With the whole text selected, a key that got through as typing, cut or delete would visibly
    // change it.
    e.selectAll();

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.getTextDescription().toStdString());
        e.keyPressed (key);
        EXPECT_EQ (e.getText(), TamselInstructions);
    }
}

TEST_F (HelpWindow, DraggingTheBorderResizesTheEditorWithTheWindow)
{
    show();
    auto& e = editor();

    EXPECT_EQ (countChildrenOfType<juce::ResizableCornerComponent> (*window), 0);
    // An ASSERT, because the drags below dereference the border that the loop finds.
    ASSERT_EQ (countChildrenOfType<juce::ResizableBorderComponent> (*window), 1);

    juce::ResizableBorderComponent* border = nullptr;
    for (auto* c : window->getChildren())
        if (auto* b = dynamic_cast<juce::ResizableBorderComponent*> (c))
            border = b;

    EXPECT_EQ (e.getBounds(), content()->getLocalBounds());
    const auto contentBefore = content()->getBounds();
    const auto textHeightBefore = e.getTextHeight();

    // Drag the bottom right corner of the border by (dx, dy), as the mouse
    // would (the border's handlers are public only through Component).
    const auto drag = [border] (float dx, float dy)
    {
        juce::Component& target = *border;
        // Two pixels in from the corner, where the border moves the right and bottom edges
        // together. The size is read on each call, so a second drag starts at the corner's new
        // place.
        const juce::Point<float> down ((float) border->getWidth() - 2.0f, (float) border->getHeight() - 2.0f);
        const auto up = down + juce::Point<float> (dx, dy);
        // The press fixes the starting size and the edges to move; the drag then applies the
        // offset from the press.
        target.mouseDown (mouseEvent (target, down, down, false));
        target.mouseDrag (mouseEvent (target, up, down, true));
        target.mouseUp (mouseEvent (target, up, down, true));
    };

    drag (150.0f, 100.0f);
    // 550 + 150 = 700 wide and 400 + 100 = 500 high.
    EXPECT_EQ (window->getWidth(), 700);
    EXPECT_EQ (window->getHeight(), 500);
    // The title bar and border keep their thickness, so the content grows by the full drag.
    EXPECT_EQ (content()->getWidth(), contentBefore.getWidth() + 150);
    EXPECT_EQ (content()->getHeight(), contentBefore.getHeight() + 100);
    EXPECT_EQ (e.getBounds(), content()->getLocalBounds());
    EXPECT_LT (e.getTextHeight(), textHeightBefore);    // wider: fewer wrapped lines

    drag (-400.0f, 0.0f);
    // 700 - 400 = 300, counted from the size the first drag left.
    EXPECT_EQ (window->getWidth(), 300);
    EXPECT_EQ (e.getBounds(), content()->getLocalBounds());
    // Compared with the height at the original 550 width, not at 700.
    EXPECT_GT (e.getTextHeight(), textHeightBefore);    // narrower: more wrapped lines
    EXPECT_LE (e.getTextWidth(), e.getWidth());
}
