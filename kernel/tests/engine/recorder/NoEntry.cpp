// A library in the engine's place that lacks the engine's entry.
extern "C" __attribute__((visibility("default"))) int some_other_entry()
{
    return 7;
}
