// The standalone program's entry point.
#include "StandaloneApplication.h"

START_JUCE_APPLICATION(Norvane::Standalone::StandaloneVST3Application)
