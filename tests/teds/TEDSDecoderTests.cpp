/*
 * Runs TEDSDecoder over whole memory images and checks the tree it builds: five Basic TEDS values
 * followed by a Transducers list holding one Transducer per microphone template read. Images come
 * from the velto writer helpers, so each test composes Basic TEDS, template headers and template
 * bodies, decodes them with decode, and reads results back through Decoded's accessors. Cases
 * cover absent memory, headers that end the list, images cut short, all-zero and all-one
 * templates, a round trip of MicrophoneTEDS, and calibration dates under several time zones.
 */
#include "TEDSTestHelpers.h"

#include "device/TEDSTemplateTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tedstest;
using velto::TEDSImageWriter;

namespace
{
const auto& ids = getTEDSIdentifiers();

// Result and output tree of one decode; the tree starts as an empty TEDS node so tests can check
// what the decoder added.
struct Decoded
{
    juce::Result result = juce::Result::ok();
    juce::ValueTree tree{getTEDSIdentifiers().TEDS};

    juce::ValueTree transducers() const { return tree.getChildWithName (getTEDSIdentifiers().Transducers); }
    juce::ValueTree transducer (int index = 0) const { return transducers().getChild (index); }
    // Looks up a field of the given transducer by Property, and by Description when one is given,
    // and returns its FriendlyValue; a missing field gives an invalid tree and so a void var.
    juce::var friendly (const juce::String& property, const juce::String& description = {}, int index = 0) const
    {
        return findField (transducer (index), property, description)[getTEDSIdentifiers().FriendlyValue];
    }
};

// A fresh decoder and tree on each call, so tests never share decoder state.
Decoded decode (const std::vector<uint8_t>& image)
{
    Decoded decoded;
    TEDSDecoder decoder (toBlock (image));
    decoded.result = decoder.decode (decoded.tree);
    return decoded;
}

/** Basic TEDS and one template-27 header, then the rest as written by fill. */
template <typename Fill>
std::vector<uint8_t> microphoneImage (size_t bytes, Fill&& fill)
{
    // The image is bytes long; fill writes after the header, and whatever it leaves unwritten
    // stays as the writer's initial content.
    TEDSImageWriter writer (bytes);
    velto::writeBasicTEDS (writer, {});
    velto::writeTemplateHeader (writer, velto::microphoneTemplateId);
    fill (writer);
    return writer.getImage();
}

// Descriptions of the five Basic TEDS values, in the order the decoder adds them.
const juce::StringArray basicTEDSNames{"Manufacturer ID", "Model number", "Version letter", "Version number", "Serial number"};

/** Sets TZ for the life of the object and restores it afterwards. */
struct ScopedTimeZone
{
    // TZ is changed through the environment and tzset makes the C library reread it for local-time
    // conversions.
    explicit ScopedTimeZone (const char* zone)
    {
        if (const auto* old = std::getenv ("TZ"))
            previous = old;

        ::setenv ("TZ", zone, 1);
        ::tzset();
    }

    ~ScopedTimeZone()
    {
        // An empty previous value, whether TZ was unset or set to "", is restored by unsetting TZ.
        if (previous.empty())
            ::unsetenv ("TZ");
        else
            ::setenv ("TZ", previous.c_str(), 1);

        ::tzset();
    }

    std::string previous;
};
} // namespace

TEST (TEDSDecoder, AbsentMemoryFailsAndLeavesTheTreeUnchanged)
{
    // Both the absent image and an empty image must fail with the same message and leave the tree
    // without properties or children.
    for (const auto& image : {velto::makeAbsentTEDSImage(), std::vector<uint8_t>{}})
    {
        const auto decoded = decode (image);
        EXPECT_TRUE (decoded.result.failed());
        EXPECT_EQ (decoded.result.getErrorMessage(), "TEDS device not detected");
        EXPECT_EQ (decoded.tree.getNumChildren(), 0);
        EXPECT_EQ (decoded.tree.getNumProperties(), 0);
    }
}

TEST (TEDSDecoder, BasicTEDSAloneGivesAnEmptyTransducerList)
{
    TEDSImageWriter writer;
    velto::writeBasicTEDS (writer, {4321, 32767, 'Z', 63, 0xfedcba});
    const auto decoded = decode (writer.getImage());

    ASSERT_TRUE (decoded.result.wasOk());
    // Five values plus the Transducers list; the list has no Property, which is why the joined
    // names end with "|".
    ASSERT_EQ (decoded.tree.getNumChildren(), 6);
    EXPECT_EQ (propertiesOf (decoded.tree).joinIntoString ("|"), basicTEDSNames.joinIntoString ("|") + "|");

    const juce::Array<juce::var> expected{4321, 32767, "Z", 63, 0xfedcba};

    for (int i = 0; i < 5; ++i)
    {
        const auto value = decoded.tree.getChild (i);
        EXPECT_EQ (value.getType(), ids.FieldValue);
        EXPECT_EQ (value[ids.Description], juce::var (basicTEDSNames[i]));
        EXPECT_EQ (value[ids.FriendlyValue], expected[i]) << basicTEDSNames[i];
    }

    EXPECT_EQ (decoded.transducers().getType(), ids.Transducers);
    EXPECT_EQ (decoded.transducers().getNumChildren(), 0);

    // All zeros is a present memory: integers 0 and a version letter of one space.
    const auto zeros = decode (std::vector<uint8_t> (128, 0));
    ASSERT_TRUE (zeros.result.wasOk());
    EXPECT_EQ (zeros.tree.getChild (2)[ids.FriendlyValue], juce::var (" "));
    EXPECT_EQ (zeros.tree.getChild (4)[ids.FriendlyValue], juce::var (0));
}

TEST (TEDSDecoder, TemplateWidthsWithCaseBitsClearAndSet)
{
    juce::ValueTree microphone;
    // The template table is a Fields list whose 13 children include the SelectCase nodes, so its
    // decoded width depends on the case bits.
    buildTEDSTemplateTable (microphone);
    EXPECT_EQ (microphone.getType(), ids.Fields);
    EXPECT_EQ (microphone.getNumChildren(), 13);

    // All-zero bits choose every case 0 and use 96 bits; all-one bits choose the other cases and
    // use 186. 64 bytes hold 512 bits, enough for either.
    for (const auto& [fill, bits] : {std::pair{0x00, 96}, {0xff, 186}})
    {
        TEDSBitReader reader (toBlock (std::vector<uint8_t> (64, (uint8_t) fill)));
        juce::ValueTree out (ids.Transducer);
        reader.decodeFields (microphone, out);
        EXPECT_EQ (reader.getPosition(), bits);
    }
}

TEST (TEDSDecoder, TemplateOfAllZeros)
{
    // Everything after the header stays zero, so every case takes its 0 branch and every field
    // decodes raw 0.
    const auto decoded = decode (microphoneImage (128, [] (TEDSImageWriter&) {}));
    ASSERT_TRUE (decoded.result.wasOk());
    ASSERT_EQ (decoded.transducers().getNumChildren(), 1);

    const auto microphone = decoded.transducer();
    EXPECT_EQ (microphone.getType(), ids.Transducer);
    EXPECT_EQ (microphone[ids.TransducerName], juce::var ("Microphone with built-in preamplifier"));
    EXPECT_EQ (propertiesOf (microphone),
               juce::StringArray ({"%Sens@Ref", "%Reffreq", "%Refpol", "%MicType", "%MicSize", "%Equi_Vol", "%Sign", "%CalDate", "%CalInitials", "%CalPeriod", "%MeasID"}));

    const auto sensitivity = microphone.getChild (0);
    // Raw 0 of the relative resolution sensitivity gives its start value, 1e-05 V/Pa, and the
    // reciprocal 100000 Pa/V.
    EXPECT_EQ (sensitivity[ids.FriendlyValue], juce::var ("1e-05"));
    EXPECT_EQ (sensitivity[ids.InverseFriendlyValue], juce::var ("100000"));
    EXPECT_EQ (sensitivity[ids.InverseUnits], juce::var ("Pa/V"));

    const std::vector<std::pair<const char*, juce::var>> expected{
        {"%Reffreq", "0.35"},
        {"%Refpol", "Prepolarized"},
        {"%MicType", "Free"},
        {"%MicSize", "1\""},
        {"%Equi_Vol", "0"},
        {"%Sign", "Positive"},
        {"%CalDate", "1 Jan 1998"},
        {"%CalInitials", "   "},
        {"%CalPeriod", 0},
        {"%MeasID", 0},
    };

    for (const auto& [property, value] : expected)
        EXPECT_EQ (decoded.friendly (property), value) << property;

    EXPECT_EQ (findField (microphone, "%Reffreq")[ids.Units], juce::var ("Hz"));
    EXPECT_EQ (findField (microphone, "%Equi_Vol")[ids.Units], juce::var ("m^3"));
    EXPECT_FALSE (findField (microphone, "%Reffreq").hasProperty (ids.InverseFriendlyValue));
    EXPECT_FALSE (findField (microphone, "%CalPeriod").hasProperty (ids.Units));
}

// fillRest (true) sets every remaining bit, so each case select reads 1 and each field holds its
// largest raw value.
TEST (TEDSDecoder, TemplateWithEveryCaseBitSet)
{
    // Every bit after the header is 1: all three cases chosen, every field at its maximum.
    const auto decoded = decode (microphoneImage (128, [] (TEDSImageWriter& writer)
                                                  { writer.fillRest (true); }));
    ASSERT_TRUE (decoded.result.wasOk());
    ASSERT_EQ (decoded.transducers().getNumChildren(), 1);

    // Property names repeat for paired fields such as "%TF_HP_S" and "%TF_KPr", so findField and
    // friendly need the description to tell them apart.
    EXPECT_EQ (propertiesOf (decoded.transducer()),
               juce::StringArray ({"%DefaultFR", "%Passive", "% Sens@Ref[\"01\"]", "% Sens@Ref[\"10\"]", "%Reffreq", "%Refpol", "%TestGain", "%MicType", "%MicSize", "%Equi_Vol", "%Resp_Type", "%TF_HP_S", "%TF_HP_S", "%TF_SP", "%TF_SZm", "%TF_KPr", "%TF_KPq", "%TF_KPr", "%TF_KPq", "%Sign", "%CalDate", "%CalInitials", "%CalPeriod", "%MeasID"}));

    const std::vector<std::pair<const char*, juce::var>> expected{
        {"%DefaultFR", "3"},
        {"%Passive", "On"},
        {"%Refpol", "3"},
        {"%TestGain", "102.3"},
        {"%MicType", "Other"},
        {"%MicSize", "1/8\""},
        {"%Equi_Vol", "2.55e-07"},
        {"%Resp_Type", "Corrected"},
        {"%Sign", "Negative"},
        {"%CalDate", "6 Jun 2177"},
        {"%CalInitials", "@@@"},
        {"%CalPeriod", 4095},
        {"%MeasID", 2047},
    };

    for (const auto& [property, value] : expected)
        EXPECT_EQ (decoded.friendly (property), value) << property;

    // The expected text is built with juce::String's own double formatting so it matches digit for
    // digit.
    EXPECT_EQ (decoded.friendly ("%TF_HP_S", "High-pass cutoff frequency"), juce::var (juce::String (0.05 * std::pow (1.02, 255.0))));
    EXPECT_EQ (findField (decoded.transducer(), "%TF_KPq", "Quality factor at resonance frequency")[ids.Units], juce::var (""));
    EXPECT_EQ (findField (decoded.transducer(), "%TestGain")[ids.Units], juce::var ("dB"));
}

TEST (TEDSDecoder, HeadersOtherThanTemplate27EndTheList)
{
    struct HeaderCase
    {
        const char* name;
        juce::uint32 selector, templateId;
        int transducers;
    };

    // Only selector 0 with template id 27 yields a transducer; every other header ends the list
    // while the result stays ok and the basic values remain.
    const std::vector<HeaderCase> cases{
        {"template 27", 0, 27, 1},
        {"selector 1", 1, 27, 0},
        {"selector 3 (erased memory)", 3, 27, 0},
        {"unknown template id", 0, 26, 0},
        {"template id 0", 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TEDSImageWriter writer;
        velto::writeBasicTEDS (writer, {});
        velto::writeTemplateHeader (writer, c.templateId, c.selector);
        velto::writeMicrophoneTemplate (writer, {});

        const auto decoded = decode (writer.getImage());
        ASSERT_TRUE (decoded.result.wasOk());
        EXPECT_EQ (decoded.tree.getNumChildren(), 6);
        EXPECT_EQ (decoded.transducers().getNumChildren(), c.transducers);
    }
}

// Each template gets a distinct measurement id, counting from 1, so the test can tell which
// transducer came from which template.
TEST (TEDSDecoder, CutOffTemplatesAreDecodedWithZerosAndKept)
{
    // Templates back to back until one runs past the end of the 1024-bit image.
    TEDSImageWriter writer;
    velto::writeBasicTEDS (writer, {});
    int written = 0;

    // The loop stops once the writer reaches the end of its image, so the last template is written
    // only partly.
    while (writer.getPosition() < writer.totalBits())
    {
        velto::MicrophoneTEDS mic;
        mic.measurementLocationId = (juce::uint32) written + 1;
        velto::writeTemplateHeader (writer, velto::microphoneTemplateId);
        velto::writeMicrophoneTemplate (writer, mic);
        ++written;
    }

    const auto decoded = decode (writer.getImage());
    ASSERT_TRUE (decoded.result.wasOk());
    // Every template that was started appears, including the one cut off.
    ASSERT_EQ (decoded.transducers().getNumChildren(), written);

    for (int i = 0; i < written - 1; ++i)
        EXPECT_EQ (decoded.friendly ("%MeasID", {}, i), juce::var (i + 1));

    // The last one lost its tail: what lies past bit 1023 reads as zeros.
    EXPECT_EQ (decoded.friendly ("%MeasID", {}, written - 1), juce::var (0));

    // An image cut short in the middle of the first template keeps its transducer too.
    const auto full = velto::makeMicrophoneTEDSImage();
    // 14 bytes are 112 bits, ending inside the first template; the rest reads as zero and the
    // calibration date decodes from raw 0.
    const auto shortImage = decode (std::vector<uint8_t> (full.begin(), full.begin() + 14));
    ASSERT_TRUE (shortImage.result.wasOk());
    ASSERT_EQ (shortImage.transducers().getNumChildren(), 1);
    EXPECT_EQ (shortImage.friendly ("%CalDate"), juce::var ("1 Jan 1998"));
}

TEST (TEDSDecoder, MicrophoneImageRoundTrips)
{
    velto::MicrophoneTEDS mic;
    const auto image = velto::makeMicrophoneTEDSImage (mic);
    ASSERT_EQ (image.size(), velto::tedsImageSize);

    const auto decoded = decode (image);
    ASSERT_TRUE (decoded.result.wasOk());

    // The default MicrophoneTEDS values of the Basic TEDS, read back exactly.
    const juce::Array<juce::var> basic{43, 2150, "B", 1, 2081437};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (decoded.tree.getChild (i)[ids.FriendlyValue], basic[i]) << basicTEDSNames[i];

    ASSERT_EQ (decoded.transducers().getNumChildren(), 1);
    EXPECT_EQ (propertiesOf (decoded.transducer()),
               juce::StringArray ({"%Sens@Ref", "%Reffreq", "%Refpol", "%MicType", "%MicSize", "%Equi_Vol", "%Resp_Type", "%TF_HP_S", "%TF_HP_S", "%TF_SP", "%TF_SZm", "%TF_KPr", "%TF_KPq", "%TF_KPr", "%TF_KPq", "%Sign", "%CalDate", "%CalInitials", "%CalPeriod", "%MeasID"}));

    // Scaled values come back within their resolution.
    auto near = [&] (const char* property, const char* description, double expected, double relative)
    {
        const auto text = decoded.friendly (property, description).toString();
        EXPECT_NEAR (text.getDoubleValue(), expected, expected * relative) << property << " " << description << " = " << text;
    };

    near ("%Sens@Ref", {}, mic.sensitivityVoltsPerPascal, 0.0002);
    near ("%Reffreq", {}, mic.referenceFrequencyHz, 0.035);
    near ("%Equi_Vol", {}, mic.equivalentVolumeCubicMetres, 0.05);
    near ("%TF_HP_S", "Lowest high - pass cutoff frequency", mic.transferFunction->lowestHighPassHz, 0.1);
    near ("%TF_KPr", "Resonance frequency", mic.transferFunction->resonanceHz, 0.02);
    near ("%TF_KPr", "Second resonance frequency", mic.transferFunction->secondResonanceHz, 0.06);

    const auto sensitivity = findField (decoded.transducer(), "%Sens@Ref");
    // Checks that the reciprocal, when inverted, agrees with the sensitivity within 0.01%.
    near ("%Sens@Ref", {}, 1.0 / sensitivity[ids.InverseFriendlyValue].toString().getDoubleValue(), 0.0001);

    EXPECT_EQ (decoded.friendly ("%MicSize"), juce::var ("1/2\""));
    EXPECT_EQ (decoded.friendly ("%CalDate"), juce::var ("12 Mar 2026"));
    EXPECT_EQ (decoded.friendly ("%CalInitials"), juce::var ("KLM"));
    EXPECT_EQ (decoded.friendly ("%CalPeriod"), juce::var (365));
    EXPECT_EQ (decoded.friendly ("%MeasID"), juce::var (12));

    // The other cases: two sensitivities and a test gain, no transfer function.
    mic.dual = velto::DualSensitivity{};
    mic.testGainDecibels = 20.0;
    mic.transferFunction.reset();
    mic.polarization = 2;

    const auto dual = decode (velto::makeMicrophoneTEDSImage (mic));
    ASSERT_TRUE (dual.result.wasOk());
    EXPECT_EQ (propertiesOf (dual.transducer()),
               juce::StringArray ({"%DefaultFR", "%Passive", "% Sens@Ref[\"01\"]", "% Sens@Ref[\"10\"]", "%Reffreq", "%Refpol", "%TestGain", "%MicType", "%MicSize", "%Equi_Vol", "%Sign", "%CalDate", "%CalInitials", "%CalPeriod", "%MeasID"}));
    EXPECT_EQ (dual.friendly ("%DefaultFR"), juce::var ("Low sensitivity"));
    EXPECT_EQ (dual.friendly ("%Passive"), juce::var ("Off"));
    EXPECT_EQ (dual.friendly ("%Refpol"), juce::var ("200 V"));
    EXPECT_EQ (dual.friendly ("%TestGain"), juce::var ("20"));
    EXPECT_EQ (dual.friendly ("%CalDate"), juce::var ("12 Mar 2026"));
}

TEST (TEDSDecoder, CalibrationDatesDoNotMoveWithTheTimeZone)
{
    // Southern-hemisphere zones are on summer time on 1 January, so counting 24-hour
    // days from local midnight of 1 January 1998 lands on the evening before in winter.
    const std::vector<std::tuple<int, int, int, const char*>> dates{
        {1998, 1, 1, "1 Jan 1998"},
        {2026, 7, 15, "15 Jul 2026"},
        {2019, 4, 8, "8 Apr 2019"},
        {2024, 10, 6, "6 Oct 2024"},
        {2024, 12, 31, "31 Dec 2024"},
    };

    // Both POSIX rule strings and zone names are tried; each date must decode the same in every
    // zone, UTC included.
    for (const auto* zone : {"AEST-10AEDT,M10.1.0,M4.1.0/3", "BRT3BRST,M10.3.0/0,M2.3.0/0", "Australia/Sydney", "America/Sao_Paulo", "Pacific/Auckland", "UTC"})
    {
        ScopedTimeZone timeZone (zone);

        for (const auto& [year, month, day, text] : dates)
        {
            velto::MicrophoneTEDS mic;
            mic.calibrationDate = {year, month, day};
            const auto decoded = decode (velto::makeMicrophoneTEDSImage (mic));
            EXPECT_EQ (decoded.friendly ("%CalDate"), juce::var (text)) << zone;
        }
    }
}
