// JUCE modules are compiled into this library through the linked module targets.
