// Kept apart from the test sources: Xlib's macros (None, Bool, Status) clash with
// GoogleTest and JUCE names.
#include <X11/Xlib.h>

namespace velto::test
{

namespace
{
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installTolerantXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}

} // namespace velto::test
