/* A library with one exported symbol, loaded by the tests through the platform layer. */
__attribute__((visibility("default"))) int PvTestSymbolAnswer(void) { return 42; }
