// An engine library for launcher tests that lacks the engine's entry point.
extern "C" __declspec(dllexport) int NotTheEngineEntry() { return 0; }
