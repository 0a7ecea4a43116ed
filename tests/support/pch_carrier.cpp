// Compiles the precompiled header that the app-driving test suites share.
