#pragma once

#include "TaskTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velto::test
{

/** The folder that keeps the pictures tests take for review by eye:
    $VELTO_TEST_ARTIFACTS/screenshots (set by CTest), else a folder in the temporary folder.
*/
inline juce::File getScreenshotFolder()
{
    const auto base = juce::SystemStats::getEnvironmentVariable ("VELTO_TEST_ARTIFACTS", {});
    const auto root = base.isNotEmpty() ? juce::File (base)
                                        : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velto-test-artifacts");
    return root.getChildFile ("screenshots");
}

/** True when every pixel of the image has the colour of the first (or it has none). */
inline bool isOneColour (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    if (pixels.width == 0 || pixels.height == 0)
        return true;

    const auto first = pixels.getPixelColour (0, 0);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y) != first)
                return false;

    return true;
}

/** True when a component and its parents up to (not including) an ancestor are visible. */
inline bool isVisibleWithin (const juce::Component& component, const juce::Component& ancestor)
{
    for (auto* c = &component; c != nullptr && c != &ancestor; c = c->getParentComponent())
        if (!c->isVisible())
            return false;

    return true;
}

/** Paints a component (on the desktop or not) into a PNG file named relativePath below
    the screenshot folder, replacing an older one, and returns the file. A picture that
    cannot be written fails the test that takes it, and so does one in which nothing was
    drawn: a picture of one colour, or one where the area of a shown subject (a
    component inside it that the picture is about) is of one colour. Name the subjects
    when the component is a sheet with a title or frame of its own, which would hide a
    subject that drew nothing. The file is then none.
*/
inline juce::File writeSnapshot (juce::Component& component, const juce::String& relativePath, const juce::Array<juce::Component*>& subjects = {})
{
    const auto file = getScreenshotFolder().getChildFile (relativePath);
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

    if (isOneColour (image))
    {
        ADD_FAILURE() << "the picture " << relativePath << " is of one colour";
        return {};
    }

    for (auto* subject : subjects)
    {
        const auto area = component.getLocalArea (subject, subject->getLocalBounds()).getIntersection (image.getBounds());

        if (isVisibleWithin (*subject, component) && !area.isEmpty() && isOneColour (image.getClippedImage (area)))
        {
            ADD_FAILURE() << "in the picture " << relativePath << " the area of subject '" << subject->getName() << "' at " << area.toString() << " is of one colour";
            return {};
        }
    }

    juce::PNGImageFormat png;
    const auto written = [&]
    {
        if (!file.getParentDirectory().createDirectory() || !file.deleteFile())
            return false;
        juce::FileOutputStream out (file);
        return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
    }();

    if (!written)
    {
        ADD_FAILURE() << "the picture " << relativePath << " cannot be written to " << file.getFullPathName();
        return {};
    }

    return file;
}

/** Runs the message loop for a while so posted calls, repaints and window events arrive. */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Clicks a component that is on the desktop through its window's peer, as a user's
    mouse would: press and release at the component's centre (or a given local point).
*/
inline void clickOn (juce::Component& component, std::optional<juce::Point<int>> localPoint = {}, bool rightButton = false)
{
    auto* peer = component.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;

    const auto local = localPoint.value_or (component.getLocalBounds().getCentre());
    const auto inPeer = peer->getComponent().getLocalPoint (&component, local).toFloat();
    const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const auto now = juce::Time::getMillisecondCounter();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

    peer->handleMouseEvent (mouse, inPeer, {}, juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent (mouse, inPeer, juce::ModifierKeys (button), juce::MouseInputSource::defaultPressure, 0.0f, now + 1);
    peer->handleMouseEvent (mouse, inPeer, {}, juce::MouseInputSource::defaultPressure, 0.0f, now + 2);
    juce::ModifierKeys::currentModifiers = {};
}

/** The box (alert window) the user is being asked now, if any: the foremost modal component. */
inline juce::AlertWindow* currentBox()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** Clicks a button of the box shown now, as a user's click would, and runs the message
    loop until that box has gone (or a generous limit has passed). False without a box.
*/
inline bool answerShownBox (const juce::String& button)
{
    auto* box = currentBox();
    if (box == nullptr)
        return false;

    const juce::Component::SafePointer<juce::Component> shown (box);
    box->triggerButtonClick (button);

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
         shown != nullptr && currentBox() == shown.getComponent() && juce::Time::getMillisecondCounter() < giveUpAt;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return true;
}

/** A text button of a box (or any component) by its text; nullptr when there is none. */
inline juce::TextButton* findButton (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

/** True while a box is shown whose message contains the text. */
inline bool boxSays (const juce::String& text)
{
    auto* box = currentBox();
    return box != nullptr && box->isShowing() && box->getDescription().contains (text);
}

/** Waits for a box saying the text, then presses its button; false when no such box
    came or it has no such button.
*/
inline bool answerBox (const juce::String& text, const juce::String& button)
{
    if (!pumpUntil ([&text]
                    { return boxSays (text); }))
        return false;

    auto* pressed = findButton (*currentBox(), button);

    if (pressed == nullptr)
        return false;

    pressed->triggerClick();
    pumpPending();
    return true;
}

/** Sends a key press to whatever has the keyboard focus in a component's window. */
inline bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    auto* peer = component.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

} // namespace velto::test
