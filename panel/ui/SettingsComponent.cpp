/*
 * Builds and lays out the options page. refreshFromUnit() reads the serial number, the firmware
 * and the driver version into Values, then rebuildProperties() clears the property panel and adds
 * sections whose rows bind to those Values and to properties of the settings and session trees.
 * updateWordClockInput() rewrites only the word-clock Value, which is handed to the clock section
 * when it is built. resized() and paint() place the link and the logo at the bottom right only
 * where they clear the panel's right edge.
 */
#include "SettingsComponent.h"

#include "ClockStatusProperties.h"
#include "FirmwarePropertyComponent.h"
#include "FolderPropertyComponent.h"
#include "IconSet.h"
#include "MakerLink.h"
#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

namespace
{
constexpr juce::uint32 firstSerialNumber = 25000000, lastSerialNumber = 25000000 + 10539999;
constexpr int minimumPanelWidth = 550;
constexpr int margin = 10;
constexpr int noLengthLimit = 0; // the framework's text fields take 0 as no limit

// Returns a raw pointer; the property panel takes ownership once the row is passed to
// addSection().
juce::PropertyComponent* makeToggle (const juce::Value& value, const juce::String& label, const juce::String& buttonText)
{
    return new juce::BooleanPropertyComponent (value, label, buttonText);
}

juce::PropertyComponent* makeReadOnlyText (const juce::Value& value, const juce::String& label)
{
    return new juce::TextPropertyComponent (value, label, 100, false, false);
}
} // namespace

//==============================================================================
SettingsComponent::SettingsComponent (Controller& owner)
    : sessionTree (owner.getSession().getTree()),
      controller (owner),
      logo (createLogoDrawable())
{
    setUpMakerLink (makerLink);
    addAndMakeVisible (propertyPanel);
    addAndMakeVisible (makerLink);
    sessionTree.addListener (this);
}

SettingsComponent::~SettingsComponent()
{
    sessionTree.removeListener (this);
}

//==============================================================================
juce::String SettingsComponent::formatSerialNumber (juce::uint32 serialNumber)
{
    // Both bounds are inclusive, so an unread value of 0 falls below the range and yields the
    // error text.
    if (serialNumber < firstSerialNumber || serialNumber > lastSerialNumber)
        return "Invalid or not set!";

    return "ZTQ " + juce::String (serialNumber);
}

juce::String SettingsComponent::formatWordClockRate (juce::uint32 rate, juce::int64 digitalMode)
{
    // A rate of 0 covers a failed status read; any digital mode other than the word-clock one also
    // gives N/A.
    if (rate == 0 || digitalMode != wordClockDigitalMode)
        return "N/A";

    return juce::String (rate) + " Hz";
}

int SettingsComponent::getPanelWidth (int pageWidth)
{
    // For example, a 1400-pixel page gives 700, while a 900-pixel page gives 450, which is raised
    // to 550.
    return juce::jmax (minimumPanelWidth, juce::roundToInt (pageWidth * 0.5));
}

//==============================================================================
bool SettingsComponent::isUnitPresent() const
{
    return controller.hasUnitWithModules();
}

void SettingsComponent::refreshFromUnit()
{
    const auto present = isUnitPresent();
    // The unit is read separately from the presence check, so it can be null even when a unit with
    // modules was reported.
    const auto unit = controller.getSelectedUnit(); // it may have gone meanwhile

    if (!present)
    {
        setVisible (false);
        return;
    }

    setVisible (true);

    if (unit != nullptr)
        readSerialNumber (*unit);

    // The version is written in hex without a prefix, so version 291 shows as "Version 123"; with
    // no unit the text is "Read error".
    firmwareText = unit != nullptr ? "Version " + juce::String::toHexString ((juce::int64) unit->getFirmwareVersion()) : juce::String ("Read error");
    readDriverVersion();
    rebuildProperties();
}

void SettingsComponent::readSerialNumber (QVMXUInterfaceWindows& unit)
{
    juce::uint32 serialNumber = 0;

    if (unit.getZTQSerialNumber (serialNumber).wasOk())
        serialNumberText = formatSerialNumber (serialNumber);
}

void SettingsComponent::readDriverVersion()
{
    auto& units = controller.getUnitList();
    // The unit list's lock is held while the driver interface is fetched and queried.
    const juce::ScopedLock lock (units.getLock());
    const auto driver = units.getThesycon();

    if (driver == nullptr || driver->TUSBAUDIO_GetDriverInfo == nullptr)
        return;

    DriverInfo info{};

    // Only a return of 0 counts as success. The text then becomes major.minor, so 2 and 5 give
    // "2.5"; on any failure the previous text stays.
    if (driver->TUSBAUDIO_GetDriverInfo (&info) == 0)
        driverVersionText = juce::String ((int) info.driverVersionMajor) + "." + juce::String ((int) info.driverVersionMinor);
}

//==============================================================================
void SettingsComponent::rebuildProperties()
{
    const auto unit = controller.getSelectedUnit();

    // Without a unit the old rows stay in place rather than the panel being emptied.
    if (unit == nullptr)
        return;

    // Clearing deletes the previous rows and their bindings before the new sections are added in a
    // fixed order.
    propertyPanel.clear();
    addSettingsSection (*unit);
    addClockSection();

    if (unit->isZTQ())
        addDeviceSection();

    addDriverSection();
}

void SettingsComponent::addSettingsSection (const QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
    auto settings = controller.getSettingsTree();
    // Each setting row gets a Value bound to one settings-tree property with no undo manager, so
    // editing the row writes straight into the tree.
    const auto setting = [&settings] (const juce::Identifier& key)
    { return settings.getPropertyAsValue (key, nullptr); };

    const auto arrivalText = unit.isZTQ() ? "Show window when ZTQ connects" : "Show window when QVM connects";

    // Rows labelled with a single space show their description as the toggle's button text
    // instead.
    propertyPanel.addSection ("Settings",
                              {new juce::TextPropertyComponent (serialNumberText, "Serial number", noLengthLimit, false, true),
                               new FirmwarePropertyComponent (firmwareText, controller.getCommander().getCommandManager()),
                               makeToggle (setting (ids.AutoFirmwareUpdate), "Auto-update firmware", "Enabled"),
                               makeToggle (setting (ids.DiagnosticLoggingEnabled), "Logging", "Enabled"),
                               new FolderPropertyComponent (setting (ids.DiagnosticLoggingDirectory), "Log directory"),
                               makeToggle (setting (ids.ShowMainWindowOnDeviceArrival), " ", arrivalText),
                               makeToggle (setting (ids.ShowTrayIcon), " ", "Show system tray icon"),
                               makeToggle (setting (ids.HardwareRenderer), " ", "Hardware accelerated rendering")},
                              true);
}

void SettingsComponent::addClockSection()
{
    juce::Array<juce::PropertyComponent*> rows;
    createClockStatusProperties (controller, wordClockText, rows);

    // The section is left out when createClockStatusProperties() adds no rows.
    if (!rows.isEmpty())
        propertyPanel.addSection ("Clock", rows, true);
}

void SettingsComponent::addDeviceSection()
{
    auto& session = controller.getSession();
    juce::Array<juce::PropertyComponent*> rows;

    rows.add (new juce::ChoicePropertyComponent (session.getDigitalIOModeValue(), "Digital Mode", {"S/PDIF", "Word Clock"}, {0, 1}));

    // The mode is read only once here. Switching DigitalIOMode fires the tree listener, whose
    // deferred rebuild adds or drops the termination row.
    if (readWholeNumber (session.getDigitalIOModeValue().getValue()) != 0)
        rows.add (makeToggle (session.getWordClockTerminatedValue(), "Word Clock Termination", juce::String::fromUTF8 ("75\xce\xa9")));

    rows.add (makeToggle (session.getImpedanceModeValue(), "Impedance Measurement", "Enabled"));
    propertyPanel.addSection ("Device", rows, true);
}

void SettingsComponent::addDriverSection()
{
    auto& session = controller.getSession();
    juce::StringArray sizeTexts;
    juce::Array<juce::var> sizes;

    // Labels and stored values are parallel arrays, so a size of 256 shows as "256 samples" and
    // stores 256.
    for (const auto size : session.getASIOBufferSizes())
    {
        sizeTexts.add (juce::String (size) + " samples");
        sizes.add (size);
    }

    propertyPanel.addSection ("Driver",
                              {makeReadOnlyText (driverVersionText, "Version"),
                               makeReadOnlyText (asioNameText, "ASIO name"),
                               new juce::ChoicePropertyComponent (session.getASIOBufferSizeValue(), "Preferred ASIO buffer size", sizeTexts, sizes),
                               makeToggle (session.getASIOSafeModeValue(), "ASIO safe mode", "Enabled"),
                               makeToggle (session.getWASAPIEnabledValue(), "Windows system audio (WASAPI)", "Enabled")},
                              true);
}

//==============================================================================
void SettingsComponent::updateWordClockInput (const QVMXUInterfaceWindows::DeviceStatus* status)
{
    // Only a selected unit whose isZTQ() is true updates the text; otherwise the last text is
    // kept.
    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr || !unit->isZTQ())
        return;

    const auto rate = status != nullptr ? status->wordClockRate : 0u;
    wordClockText = formatWordClockRate (rate, readWholeNumber (controller.getSession().getDigitalIOModeValue().getValue()));
}

void SettingsComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    if (property != ids.ClockSource && property != ids.DigitalIOMode)
        return;

    // Never inside the tree's notification: the row that made the change is deleted.
    juce::MessageManager::callAsync ([page = juce::Component::SafePointer<SettingsComponent> (this)]
                                     {
                                         // The SafePointer becomes null if the page is deleted
                                         // before the posted call runs, and the call then does
                                         // nothing.
                                         if (page != nullptr)
                                             page->rebuildProperties(); });
}

//==============================================================================
int SettingsComponent::getLogoX() const
{
    const auto logoWidth = logo != nullptr ? logo->getDrawableBounds().getWidth() : 0.0f;
    // The logo's right edge sits 20 pixels in from the page's right edge; without a logo the x is
    // the page width minus 20.
    return juce::roundToInt ((float) getWidth() - logoWidth - 20.0f);
}

void SettingsComponent::resized()
{
    propertyPanel.setBounds (margin, margin, getPanelWidth (getWidth()), getHeight() - 2 * margin);

    const auto logoWidth = logo != nullptr ? logo->getDrawableBounds().getWidth() : 0.0f;
    makerLink.setBounds (getLogoX(), getHeight() - 40, juce::roundToInt (logoWidth), 20);
    // The link is hidden when it would overlap the panel. On a 1000-pixel page with a 200-pixel
    // logo the x is 780, right of the panel's edge at 560, so the link shows; on a 700-pixel page
    // the x is 480 and it hides.
    makerLink.setVisible (getLogoX() >= propertyPanel.getRight());
}

void SettingsComponent::paint (juce::Graphics& g)
{
    const auto& ids = getIdentifierTable();
    g.fillAll (getSkinColour (getSkin(), ids.ChannelsTab, ids.BackgroundColor));

    // The logo follows the link's overlap rule and is also skipped while no unit with modules is
    // present.
    if (logo == nullptr || !isUnitPresent() || getLogoX() < propertyPanel.getRight())
        return;

    const auto bounds = logo->getDrawableBounds();
    // Shifts the drawable so that its bounds start at the logo x and its bottom edge sits 40
    // pixels above the page bottom, directly above the link's 20-pixel strip.
    logo->draw (g, 1.0f, juce::AffineTransform::translation ((float) getLogoX() - bounds.getX(), (float) getHeight() - bounds.getHeight() - 40.0f - bounds.getY()));
}
