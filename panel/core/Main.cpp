// The program's entry point: the framework's application start with the control
// panel's application object.
#include "QVMControlPanelApplication.h"

START_JUCE_APPLICATION (QVMControlPanelApplication)
