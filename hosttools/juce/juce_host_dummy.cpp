// JUCE modules of the test host are compiled into this library.
