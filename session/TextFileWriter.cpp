#include "TextFileWriter.h"

namespace velto::session
{

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // Every line feed that does not follow a carriage return becomes CR LF.
    const auto withLineEnds = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto size = withLineEnds.getNumBytesAsUTF8();
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (out.failedToOpen())
            return false;

        const auto written = out.write (withLineEnds.toRawUTF8(), size);
        out.flush();

        if (!written || out.getStatus().failed())
            return false;
    }

    // The stream drops a short write of its buffer without a word (a full disk, a file
    // size limit), so the size on disk is what says the text arrived whole.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace velto::session
